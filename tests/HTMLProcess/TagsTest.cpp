/*
 * Tests for the HTML text helpers. They cover the tag and attribute name tables, whitespace
 * collapsing and trimming, and SplitHtmlBody, which cuts a page into the parts before, inside and
 * after its body. They also cover GetHtmlTitle, GetAttributeValue, and the THtmlTags list with its
 * shrink-only SetCount. Name lookups ignore ASCII letter case, and the helpers that search page
 * text look only for exact tag spellings.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "HTMLProcess/HTMLProcess.h"

namespace qm {
namespace {

// Every odd-indexed capital becomes small, so "HREF" becomes "HrEf". The names passed in are all
// upper case, so each letter position gets both cases across the three forms tried.
String Mixed(const char* ascii) {
  // Alternating letter case, so the tests see that case does not matter.
  String s = U(ascii);
  for (size_t i = 0; i < s.size(); ++i)
    if (i % 2 && s[i] >= u'A' && s[i] <= u'Z') s[i] = char16_t(s[i] + 32);
  return s;
}

// One predicate together with the names it must accept, plus a label for failure messages.
struct TableCase {
  const char* what;
  std::function<bool(const String&)> test;
  std::vector<const char*> members;
};

// Each listed name must pass in upper, lower and mixed case.
TEST(TagTables, EveryListedNameIsAMemberInAnyCase) {
  const std::vector<const char*> blocks = {
      "ADDRESS", "BLOCKQUOTE", "CENTER", "DIR",   "DIV",      "DL",       "FIELDSET", "FORM",  "H1",
      "H2",      "H3",         "H4",     "H5",    "H6",       "HR",       "ISINDEX",  "MENU",  "NOFRAMES",
      "NOSCRIPT", "OL",        "PRE",    "TABLE", "UL",       "DD",       "DT",       "FRAMESET", "LI",
      "TBODY",   "TD",         "TFOOT",  "TH",    "THEAD",    "TR"};
  // IsBlockOrBrTag accepts the block names plus BR, so its list is built from the block list
  // rather than written out twice.
  std::vector<const char*> blocksAndBr = blocks;
  blocksAndBr.push_back("BR");
  const std::vector<TableCase> tables = {
      {"block or br", IsBlockOrBrTag, blocksAndBr},
      {"block", IsBlockTag, blocks},
      {"non-document", IsNonDocTag,
       {"COMMENT", "EMBED", "FRAMESET", "HEAD", "IFRAME", "LABEL", "LEGEND", "MAP", "NOFRAMES", "NOSCRIPT",
        "OBJECT", "SCRIPT", "SELECT", "STYLE", "TEXTAREA", "TITLE"}},
      {"empty", IsEmptyTag,
       {"APPLET", "AREA", "BASE", "BASEFONT", "BGSOUND", "BR", "BUTTON", "COL", "COLGROUP", "FRAME", "HR",
        "IMG", "INPUT", "ISINDEX", "LI", "LINK", "META", "OPTION", "PARAM", "WBR"}},
      {"url attribute", IsUrlAttribute, {"HREF", "SRC", "BACKGROUND"}},
      {"html extension", IsHtmlExt, {".HTML", ".HTM", ".SHTML", ".SHT"}},
  };
  for (const auto& t : tables) {
    for (const char* m : t.members) {
      EXPECT_TRUE(t.test(U(m))) << t.what << ": " << m;
      EXPECT_TRUE(t.test(LowerAscii(U(m)))) << t.what << ": " << m;
      EXPECT_TRUE(t.test(Mixed(m))) << t.what << ": " << m;
    }
  }
}

// Empty names, unlisted tags, near misses such as "H7" and "IMGX", and names with a space are
// rejected by all six predicates. So a name must match a table entry whole, without trimming.
TEST(TagTables, OtherNamesAreNotMembers) {
  const std::vector<std::function<bool(const String&)>> tests = {IsBlockOrBrTag, IsBlockTag, IsNonDocTag,
                                                                IsEmptyTag,     IsUrlAttribute, IsHtmlExt};
  for (const char* name : {"", "P", "SPAN", "A", "BODY", "HTML", "FONT", "H7", "TD ", " BR", "IMGX", "HREFS"})
    for (size_t k = 0; k < tests.size(); ++k) EXPECT_FALSE(tests[k](U(name))) << k << ": '" << name << "'";

  EXPECT_TRUE(IsBlockOrBrTag(u"br"));
  EXPECT_FALSE(IsBlockTag(u"br"));
  EXPECT_TRUE(IsEmptyTag(u"li"));
  EXPECT_TRUE(IsHtmlExt(u".Htm"));
  EXPECT_FALSE(IsHtmlExt(u"htm"));
  EXPECT_FALSE(IsHtmlExt(u".txt"));
  // Only ASCII letters are folded: a dotless i does not make "LINK".
  EXPECT_FALSE(IsEmptyTag(u"l\u0131nk"));
}

// CollapseWhitespace turns each run of space, tab, CR and LF into one space and drops such runs at
// both ends. TrimWhitespace only drops them at the ends. Every other character is kept, control
// characters included.
TEST(Whitespace, CollapseAndTrim) {
  struct Case {
    String in, collapsed, trimmed;
  };
  const std::vector<Case> cases = {
      {u"\ta\r\n b ", u"a b", u"a\r\n b"},
      {u" \t\r\n", u"", u""},
      {u"", u"", u""},
      {u"one  two\tthree", u"one two three", u"one  two\tthree"},
      // Form feed and non-breaking space are not whitespace here.
      {u"\f x", u"\f x", u"\f x"},
      {u"\u00A0a \u00A0", u"\u00A0a \u00A0", u"\u00A0a \u00A0"},
      {u"\x01\tb\x0B", u"\x01 b\x0B", u"\x01\tb\x0B"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CollapseWhitespace(c.in), c.collapsed) << ToUtf8(c.in);
    EXPECT_EQ(TrimWhitespace(c.in), c.trimmed) << ToUtf8(c.in);
  }
}

// Each page is built from its three expected parts, so the split must give them back exactly.
// BeforeBody ends with the full start tag and its attributes, and AfterBody begins at "</body>".
TEST(SplitHtmlBody, CutsAtBodyTags) {
  struct Case {
    String before, body, after;
  };
  const std::vector<Case> cases = {
      {u"<HTML><HEAD><TITLE>t</TITLE></HEAD><BODY bgcolor=\"#fff\">", u"\r\n<p>Hi</p>\r\n", u"</BODY></HTML>"},
      {u"<html><body>", u"", u"</body></html>"},
      // Name ended by a line break; a '>' inside the start tag's attribute ends the tag.
      {u"<body\nclass=x>", u"text", u"</Body>"},
      {u"<body title=\"a>", u"b\">text", u"</body>"},
      // A further '<' restarts the tag name.
      {u"<x <body>", u"text", u"</body>"},
  };
  for (const auto& c : cases) {
    const auto p = SplitHtmlBody(c.before + c.body + c.after);
    EXPECT_EQ(p.BeforeBody, c.before);
    EXPECT_EQ(p.Body, c.body);
    EXPECT_EQ(p.AfterBody, c.after);
  }
}

// The body ends at the first closing tag after its start; the later "</BODY>" begins AfterBody.
TEST(SplitHtmlBody, TwoClosingBodyTags) {
  const auto p = SplitHtmlBody(u"<body>a</body>b</BODY>c");
  EXPECT_EQ(p.BeforeBody, u"<body>");
  EXPECT_EQ(p.Body, u"a");
  EXPECT_EQ(p.AfterBody, u"</BODY>c");
}

// With no body start tag, BeforeBody is empty and the body runs from the page's first character.
// With no closing tag after the body start, AfterBody is empty.
TEST(SplitHtmlBody, MissingSideIsEmptyAndPartsJoinToThePage) {
  struct Case {
    String page, before, body, after;
  };
  const std::vector<Case> cases = {
      // No body start: the self-closing form, a longer name, a start tag never closed.
      {u"<html><body/>x</body></html>", u"", u"<html><body/>x", u"</body></html>"},
      {u"<bodyx>y</body>", u"", u"<bodyx>y", u"</body>"},
      {u"<p>z</body><body", u"", u"<p>z", u"</body><body"},
      // No body end.
      {u"<html><body>text", u"<html><body>", u"text", u""},
      // Neither.
      {u"<p>plain</p>", u"", u"<p>plain</p>", u""},
      {u"", u"", u"", u""},
      // The only closing body tag comes before the body's start.
      {u"a</body>b<body>c", u"a</body>b<body>", u"c", u""},
  };
  for (const auto& c : cases) {
    const auto p = SplitHtmlBody(c.page);
    EXPECT_EQ(p.BeforeBody, c.before) << ToUtf8(c.page);
    EXPECT_EQ(p.Body, c.body) << ToUtf8(c.page);
    EXPECT_EQ(p.AfterBody, c.after) << ToUtf8(c.page);
    // For every case the three parts joined give back the page, so nothing is lost or doubled.
    EXPECT_EQ(p.BeforeBody + p.Body + p.AfterBody, c.page);
  }
}

// Only a bare "<title>" opens the title, in any case and with no attributes or space, and it runs
// to the next "</title>". CR and LF are removed, while tabs, spaces and entities stay as written.
// The first title wins, and an unclosed title gives an empty result.
TEST(GetHtmlTitle, ExactTitleTagsOnly) {
  const std::vector<std::pair<String, String>> cases = {
      {u"<head><TITLE>Intro\r\nPart</TITLE></head>", u"IntroPart"},
      {u"<TiTlE> A\tB </tItLe><title>second</title>", u" A\tB "},
      {u"<title lang=en>x</title>", u""},
      {u"<title >x</title>", u""},
      {u"</title><title>x", u""},
      {u"<title>x", u""},
      {u"<title></title>", u""},
      {u"<title>a&amp;b</title>", u"a&amp;b"},
  };
  for (const auto& [html, title] : cases) EXPECT_EQ(GetHtmlTitle(html), title) << ToUtf8(html);
}

// The value must follow '=' directly and may be double-quoted, single-quoted or bare; a bare value
// ends at whitespace or '>'. The attribute name is matched ignoring case, and the first occurrence
// wins.
TEST(GetAttributeValue, Cases) {
  struct Case {
    String tag, attr, value;
  };
  const std::vector<Case> cases = {
      {u"<img src=\"a b.gif\">", u"SRC", u"a b.gif"},
      {u"<img alt=x>", u"alt", u"x"},
      {u"<a href = \"x.htm\">", u"HREF", u""},
      {u"<a href='x y.htm'>", u"href", u"x y.htm"},
      {u"<A HREF=x.htm>", u"href", u"x.htm"},
      {u"<a\thref=x\n>", u"href", u"x"},
      {u"<a href=1 href=2>", u"href", u"1"},
      {u"<a name=top href=\"p.htm#top\">", u"href", u"p.htm#top"},
      // A '>' inside a quoted value ends it only for the attribute asked for.
      {u"<a title=\"a>b\" href=c.htm>", u"title", u"a"},
      {u"<a title=\"a>b\" href=c.htm>", u"href", u"c.htm"},
      // After a quoted value the next attribute needs whitespace before it.
      {u"<a href=\"x.htm\"target=y>", u"target", u""},
      // The tag's own name is never an attribute.
      {u"<href=x>", u"href", u""},
      // Values that never end are not found.
      {u"<a href=\"x.htm", u"href", u""},
      {u"<a href=x.htm", u"href", u""},
      {u"<a id=x>", u"href", u""},
      {u"", u"href", u""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(GetAttributeValue(c.tag, c.attr), c.value) << ToUtf8(c.tag) << " / " << ToUtf8(c.attr);
}

// The tag added first, here "Root", reads NotCut and InTop true and Block false.
TEST(THtmlTags, CountWriteOnlyShrinks) {
  THtmlTags tags;
  for (const char* n : {"Root", "TABLE", "TR", "TD"}) {
    auto t = std::make_unique<THtmlTag>();
    t->Name = U(n);
    tags.Add(std::move(t));
  }
  EXPECT_TRUE(tags.Items(0)->NotCut);
  EXPECT_TRUE(tags.Items(0)->InTop);
  EXPECT_FALSE(tags.Items(0)->Block);
  // SetCount only shrinks: 9 on a list of 4 leaves 4, and 2 drops the last two tags.
  tags.SetCount(9);
  EXPECT_EQ(tags.Count(), 4);
  tags.SetCount(2);
  ASSERT_EQ(tags.Count(), 2);
  EXPECT_EQ(tags.Items(1)->Name, u"TABLE");
  // Items checks its index and throws std::out_of_range past the end.
  EXPECT_THROW(tags.Items(2), std::out_of_range);
}

}  // namespace
}  // namespace qm
