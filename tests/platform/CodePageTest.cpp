#include "platform/CodePage.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace qm {
namespace {

// Restores the system default code page whatever a test sets.
class CodePageTest : public ::testing::Test {
 protected:
  void TearDown() override { SetSystemAnsiCodePage(1252); }
};

struct Vector {
  int codePage;
  const char16_t* text;
  const char* bytes;
};

// Known encodings of short texts, from the code pages' published tables.
const Vector kVectors[] = {
    {936, u"你好，世界", "\xC4\xE3\xBA\xC3\xA3\xAC\xCA\xC0\xBD\xE7"},
    {932, u"日本語のテキスト", "\x93\xFA\x96\x7B\x8C\xEA\x82\xCC\x83\x65\x83\x4C\x83\x58\x83\x67"},
    {949, u"한국어", "\xC7\xD1\xB1\xB9\xBE\xEE"},
    {950, u"中文測試", "\xA4\xA4\xA4\xE5\xB4\xFA\xB8\xD5"},
    {1251, u"Привет", "\xCF\xF0\xE8\xE2\xE5\xF2"},
    {1253, u"Ελληνικά", "\xC5\xEB\xEB\xE7\xED\xE9\xEA\xDC"},
    {1255, u"שלום", "\xF9\xEC\xE5\xED"},
    {20866, u"Привет", "\xF0\xD2\xC9\xD7\xC5\xD4"},
    {28595, u"Привет", "\xBF\xE0\xD8\xD2\xD5\xE2"},
    {866, u"Привет", "\x8F\xE0\xA8\xA2\xA5\xE2"},
    {874, u"ภาษาไทย", "\xC0\xD2\xC9\xD2\xE4\xB7\xC2"},
    {720, u"عربي", "\xE3\xA9\xA0\xEF"},
    {1252, u"€‰é", "\x80\x89\xE9"},
    {28591, u"é¿", "\xE9\xBF"},
    {37, u"Hello", "\xC8\x85\x93\x93\x96"},
    {20932, u"日本語", "\xC6\xFC\xCB\xDC\xB8\xEC"},
    {50220, u"a日本b", "a\x1B\x24\x42\x46\x7C\x4B\x5C\x1B\x28\x42" "b"},
    {50225, u"한국어", "\x1B\x24\x29\x43\x0E\x47\x51\x31\x39\x3E\x6E\x0F"},
    {52936, u"你好~", "\x7E\x7B\x44\x63\x3A\x43\x7E\x7D\x7E\x7E"},
    {65001, u"é€𝄞", "\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E"},
};

TEST_F(CodePageTest, KnownTextsEncodeAndDecode) {
  for (const auto& v : kVectors) {
    SCOPED_TRACE(v.codePage);
    bool lossy = true;
    EXPECT_EQ(EncodeCodePage(v.text, v.codePage, &lossy), std::string(v.bytes));
    EXPECT_FALSE(lossy);
    EXPECT_EQ(DecodeCodePage(v.bytes, v.codePage), std::u16string(v.text));
  }
}

TEST_F(CodePageTest, SingleBytePagesWriteEveryDefinedByteBack) {
  for (int cp : {437, 708, 720, 850, 852, 862, 866, 874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257,
                 1258, 20866, 21866, 28591, 28592, 28593, 28594, 28595, 28596, 28597, 28598, 28599,
                 38598}) {
    SCOPED_TRACE(cp);
    for (int b = 0; b < 256; ++b) {
      const std::string byte(1, static_cast<char>(b));
      const std::u16string text = DecodeCodePage(byte, cp);
      ASSERT_EQ(text.size(), 1u) << b;
      if (text[0] == 0xFFFD) {
        // Only bytes from A0 up may be undefined: 80-9F always survive as C1 controls.
        EXPECT_GE(b, 0xA0);
        continue;
      }
      EXPECT_EQ(EncodeCodePage(text, cp), byte) << b;
    }
  }
}

TEST_F(CodePageTest, UndefinedBytes) {
  // Windows 1252 leaves 81, 8D, 8F, 90 and 9D undefined: they read as the C1 controls.
  EXPECT_EQ(DecodeCodePage("a\x81\x9D", 1252), u"a\u0081\u009D");
  // A broken double-byte sequence becomes one replacement character; the rest still reads.
  EXPECT_EQ(DecodeCodePage("\xC4\xE3\xFF\x41", 936), u"你\uFFFD\x41");
  // A lead byte cut off at the end.
  EXPECT_EQ(DecodeCodePage("\x41\xC4", 936), u"A\uFFFD");
}

TEST_F(CodePageTest, MissingCharactersBecomeQuestionMarks) {
  struct Case {
    int codePage;
    const char16_t* text;
    const char* bytes;
  } cases[] = {
      {28591, u"a\u0101€", "a??"},
      {1252, u"x𝄞y", "x?y"},  // a surrogate pair is one character
      {37, u"\u4E2D", "\x6F"},     // EBCDIC has its own question mark
      {936, u"a\u0E01b", "a?b"},
      // A stateful encoding shifts back to ASCII before the question mark.
      {50220, u"日€本", "\x1B\x24\x42\x46\x7C\x1B\x28\x42?\x1B\x24\x42\x4B\x5C\x1B\x28\x42"},
      {52936, u"你\u0E01好", "~{Dc~}?~{:C~}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.codePage);
    bool lossy = false;
    EXPECT_EQ(EncodeCodePage(c.text, c.codePage, &lossy), std::string(c.bytes));
    EXPECT_TRUE(lossy);
    EXPECT_FALSE(CanEncodeCodePage(c.text, c.codePage));
  }
}

TEST_F(CodePageTest, OutputGrowsWithEscapeSequences) {
  // Every switch between ASCII and kanji costs three bytes of escape: far more than two bytes
  // a character.
  std::u16string text;
  for (int i = 0; i < 2000; ++i) text += u"a日";
  for (int cp : {50220, 50221, 65000, 52936}) {
    SCOPED_TRACE(cp);
    const std::string bytes = EncodeCodePage(text, cp);
    EXPECT_GT(bytes.size(), 2 * text.size() + 1);
    EXPECT_EQ(DecodeCodePage(bytes, cp), text);
  }
}

TEST_F(CodePageTest, CodePagesWithoutConverter) {
  for (int cp : {50000, 50001, 50932, 50949, 12345, -5}) {
    SCOPED_TRACE(cp);
    EXPECT_FALSE(IsCodePageSupported(cp));
    EXPECT_EQ(DecodeCodePage("abc", cp), u"");
    bool lossy = false;
    EXPECT_EQ(EncodeCodePage(u"abc", cp, &lossy), "");
    EXPECT_TRUE(lossy);
  }
}

TEST_F(CodePageTest, SystemDefaultCodePage) {
  EXPECT_EQ(SystemAnsiCodePage(), 1252);
  EXPECT_EQ(DecodeCodePage("\xE9", 0), u"é");
  SetSystemAnsiCodePage(1251);
  EXPECT_EQ(SystemAnsiCodePage(), 1251);
  EXPECT_EQ(DecodeCodePage("\xE9", 0), u"й");
  EXPECT_EQ(EncodeCodePage(u"й", 0), "\xE9");
  EXPECT_EQ(CodePageConverterName(0), CodePageConverterName(1251));
  for (int bad : {0, 50000, 4242}) EXPECT_THROW(SetSystemAnsiCodePage(bad), std::invalid_argument);
  EXPECT_EQ(SystemAnsiCodePage(), 1251);
}

}  // namespace
}  // namespace qm
