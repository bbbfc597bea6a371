// Hidden content shown and justified text left-aligned, in style sheets and pages.
#include <gtest/gtest.h>

#include <string>

#include "ChmTo/ChmTo.h"
#include "support/TestSupport.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// One input given to UnhideAndLeftAlign and the exact text it must return.
struct CssCase {
  std::string text;
  std::string rewritten;
};

class Unhide : public ::testing::TestWithParam<CssCase> {};

// The text goes through UTF-16 and back, so the comparison is byte for byte on UTF-8.
TEST_P(Unhide, ReplacesTheListedFormsOnly) {
  EXPECT_EQ(ToUtf8(UnhideAndLeftAlign(FromUtf8(GetParam().text))), GetParam().rewritten);
}

// Matching ignores letter case and allows one space on either side of the colon, but not two
// spaces or a tab. The result always uses the fixed spellings "display:block" and "Align=", and
// quotes around justify are kept. For example, "Display : none" becomes "display:block".
INSTANTIATE_TEST_SUITE_P(
    Forms, Unhide,
    ::testing::Values(
        CssCase{".a{display:none}", ".a{display:block}"}, CssCase{".a{DISPLAY:NONE}", ".a{display:block}"},
        CssCase{"display: none;display :None;Display : none", "display:block;display:block;display:block"},
        CssCase{"<p align=JUSTIFY><p ALIGN=\"Justify\"><p align='justify'>",
                "<p Align=left><p Align=\"left\"><p Align='left'>"},
        // Forms outside the list stay.
        CssCase{"display:  none; display:\tnone; visibility:hidden; text-align: justify; align = justify",
                "display:  none; display:\tnone; visibility:hidden; text-align: justify; align = justify"},
        // Every occurrence, and nothing made by a replacement is replaced again.
        CssCase{"display:nonedisplay:none", "display:blockdisplay:block"},
        CssCase{"x display:none y display:none", "x display:block y display:block"}, CssCase{"", ""}));

// Each path in CSSFiles is read and written back. A sheet holding none of the forms keeps its
// bytes.
TEST(ChangeCSS, RewritesEveryCollectedStyleSheetInPlace) {
  test::TempDir root;
  test::WriteFile(root.path() / "a.css", ".x { display:none }\n");
  test::WriteFile(root.path() / "sub" / "b.css", "p { color: red }\n");
  Tchm2word conv;
  conv.rootFolder = root.internal();
  conv.CSSFiles.Add(root.internal() + u"a.css");
  conv.CSSFiles.Add(root.internal() + u"sub\\b.css");
  conv.CSSFiles.Add(root.internal() + u"gone.css");  // a sheet that vanished is skipped
  conv.ChangeCSS();
  EXPECT_EQ(test::ReadFile(root.path() / "a.css"), ".x { display:block }\n");
  EXPECT_EQ(test::ReadFile(root.path() / "sub" / "b.css"), "p { color: red }\n");
  // A missing sheet is not created by the rewrite.
  EXPECT_FALSE(fs::exists(root.path() / "gone.css"));
}

}  // namespace
}  // namespace qm
