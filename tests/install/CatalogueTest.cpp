// The catalogues hold every text of the sources, each translated, in both languages.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

struct Catalogue {
  std::set<std::string> sources;  // context + "\x1f" + source
  // Keys in the same form as sources, whose translation is marked unfinished or is empty.
  std::set<std::string> untranslated;
};

Catalogue Read(const fs::path& ts) {
  Catalogue c;
  const std::string xml = qm::test::ReadFile(ts);
  // Each context's name and body are taken first, so equal source texts in different contexts stay
  // apart as keys.
  static const std::regex context(R"(<context>\s*<name>([^<]*)</name>([\s\S]*?)</context>)");
  static const std::regex message(
      R"(<source>([\s\S]*?)</source>\s*<translation([^>]*)>([\s\S]*?)</translation>)");
  for (std::sregex_iterator i(xml.begin(), xml.end(), context), end; i != end; ++i) {
    const std::string name = (*i)[1], body = (*i)[2];
    for (std::sregex_iterator m(body.begin(), body.end(), message); m != end; ++m) {
      // A separator byte joins the context name and the source into one key: context Main with
      // source Open gives "Main\x1fOpen".
      const std::string key = name + "\x1f" + (*m)[1].str();
      c.sources.insert(key);
      if ((*m)[2].str().find("unfinished") != std::string::npos || (*m)[3].str().empty())
        c.untranslated.insert(key);
    }
  }
  return c;
}

}  // namespace

TEST(Catalogues, HoldEveryTextOfTheSourcesTranslated) {
  // What lupdate finds in the sources now, with the same options as update_translations.
  qm::test::TempDir tmp;
  const fs::path fresh = tmp.path() / "fresh.ts";
  const auto r =
      qm::test::RunProgram(QM_LUPDATE, {"-silent", "-locations", "none", "-tr-function-alias",
                                        "translate+=Tr,QT_TRANSLATE_NOOP+=QM_TR_NOOP,tr+=Text",
                                        std::string(QM_SOURCE_DIR) + "/src", "-ts", fresh.string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const Catalogue sources = Read(fresh);
  // Over 100 texts are required, so a run of lupdate that finds almost nothing cannot let the
  // two-way comparison pass trivially.
  ASSERT_GT(sources.sources.size(), 100u);
  for (const char* name : {"quillmere_en.ts", "quillmere_zh_CN.ts"}) {
    SCOPED_TRACE(name);
    const Catalogue c = Read(fs::path(QM_SOURCE_DIR) / "translations" / name);
    // Both directions are checked: every text of the sources must be in the catalogue, and every
    // catalogue text must still be in the sources.
    for (const std::string& s : sources.sources) EXPECT_TRUE(c.sources.count(s)) << "missing: " << s;
    for (const std::string& s : c.sources)
      EXPECT_TRUE(sources.sources.count(s)) << "no longer in the sources: " << s;
    // Each untranslated text is reported as its own failure, with its key.
    for (const std::string& s : c.untranslated) ADD_FAILURE() << "not translated: " << s;
  }
}
