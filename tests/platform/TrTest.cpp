// Texts through the installed translator, and their arguments.
#include <gtest/gtest.h>

#include <cerrno>

#include "platform/Tr.h"

using qm::Arg;
using qm::String;
using qm::Tr;

namespace {

String Upper(const char* context, const char* source) {
  if (std::string(context) != "Job") return {};  // no translation: the source stands
  errno = EBADF;                                 // a translator may touch errno
  String s = qm::FromUtf8(source);
  for (auto& c : s) c = (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
  return s;
}

}  // namespace

TEST(Tr, TheInstalledTranslatorAnswersAndTheSourceStandsWithoutOne) {
  EXPECT_EQ(Tr("Job", "Decompiling..."), u"Decompiling...");
  qm::SetTranslator(Upper);
  EXPECT_EQ(Tr("Job", "Decompiling..."), u"DECOMPILING...");
  EXPECT_EQ(Tr("Files", "Cannot open %1"), u"Cannot open %1");
  errno = ENOENT;
  Tr("Job", "x");
  EXPECT_EQ(errno, ENOENT);  // so strerror(errno) may follow Tr in one expression
  qm::SetTranslator(nullptr);
  EXPECT_EQ(Tr("Job", "Done."), u"Done.");
}

TEST(Tr, ArgumentsAreReplacedInOnePass) {
  const struct {
    const char16_t* pattern;
    std::vector<std::u16string_view> args;
    const char16_t* expected;
  } cases[] = {
      {u"Processing (%1 of %2) %3...", {u"3", u"16", u"a.htm"}, u"Processing (3 of 16) a.htm..."},
      {u"%2 before %1", {u"one", u"two"}, u"two before one"},
      {u"%1", {u"%2"}, u"%2"},                      // an argument is not read again
      {u"100% of %1 %3", {u"x"}, u"100% of x %3"},  // no such argument: left as it is
      {u"“%1”拒绝访问", {u"C:\\a.docx"}, u"“C:\\a.docx”拒绝访问"},
  };
  for (const auto& c : cases) EXPECT_EQ(Arg(c.pattern, c.args), c.expected) << qm::ToUtf8(c.pattern);
}

TEST(Tr, TheLanguageFollowsQuillmereLangThenTheLocale) {
  const struct {
    const char* quillmere;
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    const char* expected;
  } cases[] = {
      {nullptr, nullptr, nullptr, nullptr, "en"},
      {nullptr, nullptr, nullptr, "zh_CN.UTF-8", "zh"},
      {nullptr, nullptr, nullptr, "zh_TW.UTF-8", "zh"},
      {nullptr, nullptr, nullptr, "fr_FR.UTF-8", "en"},
      {nullptr, nullptr, "zh_CN.UTF-8", "en_US.UTF-8", "zh"},
      {nullptr, "C", "zh_CN.UTF-8", "zh_CN.UTF-8", "en"},
      {nullptr, "", "", "zh_CN", "zh"},  // empty means unset
      {"en", "zh_CN.UTF-8", nullptr, nullptr, "en"},
      {"zh", nullptr, nullptr, "C", "zh"},
      {"fr", nullptr, nullptr, "zh_CN.UTF-8", "zh"},  // not a language of ours: the locale decides
  };
  for (const auto& c : cases)
    EXPECT_EQ(qm::UserLanguage(c.quillmere, c.lcAll, c.lcMessages, c.lang), c.expected)
        << (c.quillmere ? c.quillmere : "-") << " " << (c.lcAll ? c.lcAll : "-") << " "
        << (c.lcMessages ? c.lcMessages : "-") << " " << (c.lang ? c.lang : "-");
}
