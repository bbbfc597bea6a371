/*
 * Checks three helpers of the Word output with table-driven cases. The first feeds R values that
 * sit at or just off a half. OutputFileName keeps a .docx, .doc, .pdf or .odt extension in any
 * case and gives every other name .doc, ignoring dots in folder names. The message filter's
 * RetryRejectedCall and Call are checked for retrying busy calls, failing rejected ones after a
 * single attempt, and giving up within the filter's time limit.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "OutputWord/OLEMessageFilter.h"
#include "OutputWord/OutputWord.h"

namespace qm {
namespace {

TEST(RoundHalfEven, MillimetresAndGauge) {
  struct Case {
    double x;
    int want;
  } cases[] = {
      {25 * 2.85, 71},  // 71.25
      {10 * 2.85, 28},  // 28.5 -> even
      {30 * 2.85, 86},  // 85.5 -> even
      {20 + 2 * 60.0 / 48, 22},  // 22.5 -> 22
      {0.5, 0},
      {1.5, 2},
      {-2.5, -2},
  };
  for (const auto& c : cases) EXPECT_EQ(R(c.x), c.want) << c.x;
}

TEST(OutputFileName, DocxKeptOtherwiseDoc) {
  struct Case {
    const char16_t* in;
    const char16_t* want;
  } cases[] = {
      {u"\\out\\a.docx", u"\\out\\a.docx"},
      {u"\\out\\A.DOCX", u"\\out\\A.DOCX"},
      {u"\\out\\a.rtf", u"\\out\\a.doc"},
      {u"\\out\\a", u"\\out\\a.doc"},
      {u"\\out.d\\a", u"\\out.d\\a.doc"},
      {u"\\out\\a.doc", u"\\out\\a.doc"},
      {u"\\out\\a.Pdf", u"\\out\\a.Pdf"},
      {u"\\out\\a.odt", u"\\out\\a.odt"},
      {u"\\out\\a.pdf.txt", u"\\out\\a.pdf.doc"},
  };
  for (const auto& c : cases) EXPECT_EQ(OutputFileName(c.in), c.want);
}

TEST(BusyRetry, RetriesBusyCallsAndFailsOthersAtOnce) {
  IOleMessageFilter f(std::chrono::milliseconds(2000));
  // With nothing elapsed, a second argument of 2 gives 99 and 1 gives -1. Once the elapsed time
  // reaches the filter's 2000 ms, 2 also gives -1.
  EXPECT_EQ(f.RetryRejectedCall(std::chrono::milliseconds(0), 2), 99);
  EXPECT_EQ(f.RetryRejectedCall(std::chrono::milliseconds(0), 1), -1);
  EXPECT_EQ(f.RetryRejectedCall(std::chrono::milliseconds(2000), 2), -1);

  int calls = 0;
  // The lambda answers RetryLater twice and then Done, so Call must keep calling until Done: three
  // calls.
  f.Call("busy twice", [&] { return ++calls < 3 ? CallOutcome::RetryLater : CallOutcome::Done; });
  EXPECT_EQ(calls, 3);

  calls = 0;
  // A Rejected outcome must throw at once with no retry, so calls stays at 1.
  EXPECT_THROW(f.Call("refused", [&] {
    ++calls;
    return CallOutcome::Rejected;
  }),
               std::runtime_error);
  EXPECT_EQ(calls, 1);
}

TEST(BusyRetry, WaitIsBounded) {
  IOleMessageFilter f(std::chrono::milliseconds(300));
  int calls = 0;
  EXPECT_THROW(f.Call("always busy", [&] {
    ++calls;
    return CallOutcome::RetryLater;
  }),
               std::runtime_error);
  // With a 300 ms limit and a callee that is always busy, Call must give up by throwing. The 2 to
  // 10 calls bound the retry pace from both sides.
  EXPECT_GE(calls, 2);
  EXPECT_LE(calls, 10);
}

}  // namespace
}  // namespace qm
