// The command line speaks the user's language: QUILLMERE_LANG, else LC_ALL, LC_MESSAGES, LANG.
// Everything it prints in one run is in that one language.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/Docx.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using qm::test::RunResult;
using qm::test::TempDir;

namespace {

// Runs the program with the language variables given ("" leaves one unset).
RunResult RunIn(const std::vector<std::pair<const char*, std::string>>& env,
                const std::vector<std::string>& args) {
  const char* names[] = {"QUILLMERE_LANG", "LC_ALL", "LC_MESSAGES", "LANG"};
  // All four are cleared first, so no variable from the test's own environment sways the choice.
  for (const char* n : names) unsetenv(n);
  for (const auto& [n, v] : env)
    if (!v.empty()) setenv(n, v.c_str(), 1);
  RunResult r = qm::test::RunProgram(qm::test::QuillmereProgram(), args);
  for (const char* n : names) unsetenv(n);
  // Afterwards QUILLMERE_LANG is set to en rather than to its former value, so whatever runs next
  // in this process speaks English.
  setenv("QUILLMERE_LANG", "en", 1);
  return r;
}

bool HasChinese(const std::string& s) {
  // UTF-8 lead bytes of U+3000..U+9FFF and U+FF00..U+FFEF.
  for (size_t i = 0; i + 2 < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0xE3 && c <= 0xE9) return true;
    // Masking with 0xFC accepts second bytes 0xBC to 0xBF: the full-width comma U+FF0C is EF BC
    // 8C, and 0xBC & 0xFC = 0xBC, so it counts.
    if (c == 0xEF && (static_cast<unsigned char>(s[i + 1]) & 0xFC) == 0xBC) return true;
  }
  return false;
}

// English words in a text: paths, options and the words of the command syntax aside (the names
// of commands, option values, placeholders, products and the help file's own data).
std::string EnglishWords(const std::string& text) {
  static const std::set<std::string> allowed = {
      "quillmere",   "info",     "analyze",   "convert",     "help",    "version", "json",       "toc",
      "chm",         "docx",     "doc",       "htm",         "HELP",    "OUT",     "DIR",        "TEXT",
      "MM",          "WHEN",     "WHAT",      "HOW",         "link",    "full",    "SIZE",       "ARGS",
      "Word",        "XML",      "HTML",      "LibreOffice", "letter",  "tabloid", "legal",      "custom",
      "none",        "chapter",  "topic",     "discard",     "append",  "en",      "zh",         "LANG",
      "LC",          "MESSAGES", "QUILLMERE", "Title",       "No",      "Addenda", "NNNN",       "xNNNN",
      "Job",         "Fixture",  "English",   "United",      "States",  "http",    "www",        "example",
      "com",         "sub",      "mm",        "frobnicate",  "odt",     "pdf",     "pages",      "bookmarks",
      "thumbnails",  "default",  "window",    "width",       "visible", "single",  "continuous", "facing",
      "libreoffice", "writer",   "nogui"};
  std::istringstream in(text);
  std::string token;
  // A word is a run of two or more ASCII letters, so single letters such as short option letters
  // never count.
  static const std::regex word("[A-Za-z]{2,}");
  while (in >> token) {
    // Tokens with a slash or a backslash are taken as paths, and those starting with a dash or
    // holding -- as options; each is skipped whole.
    if (token.find('/') != std::string::npos || token.find('\\') != std::string::npos || token[0] == '-' ||
        token.find("--") != std::string::npos)
      continue;
    // Returns the first word outside the allowed set together with its token, so "Usage:" gives
    // "Usage (in Usage:)"; an empty result means none was found.
    for (std::sregex_iterator it(token.begin(), token.end(), word), end; it != end; ++it)
      if (!allowed.count(it->str())) return it->str() + " (in " + token + ")";
  }
  return {};
}

}  // namespace

TEST(CommandLineLanguage, TheLocaleChoosesAndQuillmereLangOverrides) {
  const struct {
    std::vector<std::pair<const char*, std::string>> env;
    bool chinese;
  } cases[] = {
      {{{"LANG", "zh_CN.UTF-8"}}, true},
      {{{"LANG", "zh_TW.UTF-8"}}, true},
      {{{"LANG", "en_US.UTF-8"}}, false},
      {{{"LANG", "de_DE.UTF-8"}}, false},
      {{}, false},
      {{{"LANG", "en_US.UTF-8"}, {"LC_MESSAGES", "zh_CN.UTF-8"}}, true},
      {{{"LANG", "zh_CN.UTF-8"}, {"LC_ALL", "C"}}, false},
      {{{"LANG", "zh_CN.UTF-8"}, {"QUILLMERE_LANG", "en"}}, false},
      {{{"LANG", "C"}, {"QUILLMERE_LANG", "zh"}}, true},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const auto& [n, v] : c.env) shown += std::string(n) + "=" + v + " ";
    SCOPED_TRACE(shown);
    // The cases show the order of precedence: LC_MESSAGES=zh_CN wins over LANG=en_US, LC_ALL=C
    // wins over LANG=zh_CN, QUILLMERE_LANG wins over both, and de_DE or no variable at all gives
    // English.
    RunResult r = RunIn(c.env, {"--help"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(HasChinese(r.out), c.chinese) << r.out;
  }
}

TEST(CommandLineLanguage, AConversionSpeaksOneLanguageFromStartToEnd) {
  TempDir dir;
  fs::copy_file(qm::test::FixtureChm("job-site"), dir.path() / "guide.chm");
  for (const char* lang : {"en", "zh"}) {
    SCOPED_TRACE(lang);
    const bool zh = std::string(lang) == "zh";
    // Six runs cover a success, a batch with a help file that does not exist, help, a usage error,
    // info and an unknown command, so every kind of message is checked.
    const std::vector<std::vector<std::string>> runs = {
        {"convert", (dir.path() / "guide.chm").string(), "-o",
         (dir.path() / (std::string(lang) + ".docx")).string()},
        {"convert", (dir.path() / "guide.chm").string(), "--output-dir", (dir.path() / lang).string(),
         (dir.path() / "missing.chm").string()},
        {"convert", "--help"},
        {"convert", "--paper", "a9", "x.chm"},
        {"info", (dir.path() / "guide.chm").string()},
        {"frobnicate"},
    };
    for (const auto& args : runs) {
      RunResult r = RunIn({{"QUILLMERE_LANG", lang}}, args);
      // Both streams are joined, since progress and errors go to standard error.
      const std::string all = r.out + r.err;
      SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[1] : std::string()));
      if (zh) {
        EXPECT_TRUE(HasChinese(all)) << all;
        // In Chinese, no English word outside the allowed set may appear anywhere in the output.
        EXPECT_EQ(EnglishWords(all), "") << all;
      } else {
        // In English only the absence of Chinese is checked.
        EXPECT_FALSE(HasChinese(all)) << all;
      }
    }
    // The default caption of the contents is the language's too.
    const fs::path doc = dir.path() / (std::string(lang) + ".docx");
    ASSERT_TRUE(fs::exists(doc));
    qm::test::DocxPackage pkg(doc);
    auto xml = pkg.Xml("word/document.xml");
    const std::string text = qm::test::TextOf(xml->child("w:document"));
    EXPECT_NE(text.find(zh ? "目录" : "Contents"), std::string::npos);
    EXPECT_EQ(text.find(zh ? "Contents" : "目录"), std::string::npos);
  }
  // The stage texts and the ending, as the job reports them.
  RunResult en = RunIn({{"QUILLMERE_LANG", "en"}}, {"convert", (dir.path() / "guide.chm").string()});
  EXPECT_NE(en.err.find("Processing (1 of 5)"), std::string::npos) << en.err;
  EXPECT_NE(en.err.find("Done."), std::string::npos) << en.err;
  RunResult zh = RunIn({{"QUILLMERE_LANG", "zh"}}, {"convert", (dir.path() / "guide.chm").string()});
  EXPECT_NE(zh.err.find("正在处理（第 1 个，共 5 个）"), std::string::npos) << zh.err;
  EXPECT_NE(zh.err.find("保存文档..."), std::string::npos) << zh.err;
  EXPECT_NE(zh.err.find("确定"), std::string::npos) << zh.err;
}
