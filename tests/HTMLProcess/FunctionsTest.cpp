/*
 * Tests for the path and URL helpers used when pages are converted. UrlToPath only swaps slashes.
 * NormalizePath also resolves "." and ".." and decodes spaces. GetRelativeUrl builds a
 * forward-slash link from one file to another, and SplitUrlAnchor separates a file name from its
 * anchor. IsSimilarText compares two titles by shared runs of characters, and each pair is checked
 * in both orders.
 */
#include <gtest/gtest.h>

#include <vector>

#include "HTMLProcess/functions.h"

namespace qm {
namespace {

TEST(UrlToPath, TurnsEverySlash) {
  // The swap is blind to URL structure: the slash inside the anchor "x/y" also becomes a
  // backslash.
  EXPECT_EQ(UrlToPath(u"a/b/c.htm#x/y"), u"a\\b\\c.htm#x\\y");
  EXPECT_EQ(UrlToPath(u"a\\b"), u"a\\b");
}

// Slashes become backslashes, doubled separators and a leading separator go, and "." or ".." after
// a folder are resolved; "a/./b/c/../../d.htm" gives "a\d.htm". A ".." with no folder to climb is
// dropped. A trailing "." or ".." stays as written. Only %20 is decoded, so "%2e%41" is kept.
TEST(NormalizePath, Cases) {
  const std::vector<std::pair<String, String>> cases = {
      {u"a/b/../c.htm", u"a\\c.htm"},
      {u"./x%20y.htm", u"x y.htm"},
      {u"../../a.htm", u"a.htm"},
      {u"a/b/..", u"a\\b\\.."},
      {u"a/b/.", u"a\\b\\."},
      {u"/a/b.htm", u"a\\b.htm"},
      {u"a\\\\b.htm", u"a\\b.htm"},
      {u"a/./b/c/../../d.htm", u"a\\d.htm"},
      {u"../x/../y.htm", u"y.htm"},
      {u"a/b/", u"a\\b\\"},
      {u"C:/x/../y.htm", u"C:\\y.htm"},
      {u"a%20b/%2e%41.htm", u"a b\\%2e%41.htm"},
      {u"%20%20.htm", u"  .htm"},
      {u"", u""},
      {u"..", u".."},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(NormalizePath(in), out) << ToUtf8(in);
}

// The link is measured from the folder of base, with folder names compared ignoring case. From
// "a\b\page.htm" to "a\c\pic.gif" the shared folder is "a", so one level up gives "../c/pic.gif".
// A different drive or share yields the target as an absolute forward-slash path.
TEST(GetRelativeUrl, Cases) {
  struct Case {
    String base, target, result;
  };
  const std::vector<Case> cases = {
      {u"a\\b\\page.htm", u"a\\c\\pic.gif", u"../c/pic.gif"},
      {u"a\\b\\page.htm", u"a\\b\\pic.gif", u"pic.gif"},
      {u"a\\page.htm", u"a\\b\\c\\pic.gif", u"b/c/pic.gif"},
      {u"a\\b\\c\\page.htm", u"pic.gif", u"../../../pic.gif"},
      {u"page.htm", u"img/pic.gif", u"img/pic.gif"},
      {u"A\\B\\page.htm", u"a\\b\\c\\q.htm", u"c/q.htm"},
      {u"a/b/page.htm", u"a/c/pic.gif", u"../c/pic.gif"},
      {u"C:\\a\\x.htm", u"c:\\b\\y.htm", u"../b/y.htm"},
      {u"C:\\a\\x.htm", u"D:\\a\\c\\pic.gif", u"D:/a/c/pic.gif"},
      {u"\\\\srv\\one\\a\\x.htm", u"\\\\srv\\two\\a\\y.htm", u"//srv/two/a/y.htm"},
      {u"\\\\srv\\one\\a\\x.htm", u"\\\\SRV\\ONE\\b\\y.htm", u"../b/y.htm"},
      {u"x.htm", u"C:\\y.htm", u"C:/y.htm"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(GetRelativeUrl(c.base, c.target), c.result) << ToUtf8(c.base) << " -> " << ToUtf8(c.target);
}

// Only the first '#' can split, so "x#y#z" gives anchor "y". As the cases show, a '#' stays in the
// file name in paths like "a.txt#b.htm" or "notes#1/intro.htm". "page.htm#a.htm" does split,
// because its part before the '#' already ends in a page extension.
TEST(SplitUrlAnchor, Cases) {
  struct Case {
    String url, file, anchor;
  };
  const std::vector<Case> cases = {
      {u"page.htm#intro", u"page.htm", u"intro"},
      {u"page.htm", u"page.htm", u""},
      {u"#top", u"", u"top"},
      {u"page.htm#", u"page.htm", u""},
      {u"x#y#z", u"x", u"y"},
      // A '#' inside a folder or file name.
      {u"notes#1/intro.htm", u"notes#1/intro.htm", u""},
      {u"c#\\intro.HTML", u"c#\\intro.HTML", u""},
      {u"a.txt#b.htm", u"a.txt#b.htm", u""},
      {u"dir.v2\\notes#1.htm", u"dir.v2\\notes#1.htm", u""},
      // The file part already has a page extension.
      {u"page.htm#a.htm", u"page.htm", u"a.htm"},
      {u"PAGE.HTML#a.Htm", u"PAGE.HTML", u"a.Htm"},
      {u"page.htm#a.gif", u"page.htm", u"a.gif"},
      {u"x#y.htm#z", u"x#y.htm#z", u""},
  };
  for (const auto& c : cases) {
    const auto p = SplitUrlAnchor(c.url);
    EXPECT_EQ(p.FileName, c.file) << ToUtf8(c.url);
    EXPECT_EQ(p.Anchor, c.anchor) << ToUtf8(c.url);
  }
}

// Each pair is tried both ways, so the result must not depend on argument order. Letter case is
// ignored. Two empty texts count as not similar. With a five-letter text, the other may be 50
// characters longer but not 51.
TEST(IsSimilarText, Cases) {
  struct Case {
    String a, b;
    bool similar;
  };
  const String five = u"abcde";
  const std::vector<Case> cases = {
      {u"Introduction", u"INTRODUCTION TO X", true},
      {u"Abcd", u"aBCD", true},  // equality comes before the length limit
      {u"abcd", u"abce", false},
      {u"", u"", false},
      {u"", u"abcdef", false},
      {five, five + String(50, u'x'), true},
      {five, five + String(51, u'x'), false},
      {five + String(51, u'x'), five, false},
      // The end of both texts reads as a match.
      {u"abcdx", u"zzabcd", true},
      // Exactly 80 % is not enough; 90 % is.
      {u"abcdq", u"abcdzzzz", false},
      {u"abcdefghiq", u"abcdefghizzz", true},
      // Runs shorter than three characters do not count.
      {u"ab-cd-ef", u"abXcdXef", false},
      {u"hello world", u"hello-world", true},
      {u"Getting started", u"Reference manual", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsSimilarText(c.a, c.b), c.similar) << ToUtf8(c.a) << " / " << ToUtf8(c.b);
    EXPECT_EQ(IsSimilarText(c.b, c.a), c.similar) << ToUtf8(c.b) << " / " << ToUtf8(c.a);
  }
}

}  // namespace
}  // namespace qm
