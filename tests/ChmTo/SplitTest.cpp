// Anchors of a distilled page, where each contents fragment begins, and the section files of a
// page that several entries point into.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ChmTo/ChmTo.h"
#include "platform/Files.h"
#include "support/TestSupport.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

int Pos(const std::string& s, const std::string& what) {
  const size_t p = s.find(what);
  EXPECT_NE(p, std::string::npos) << what;
  return int(p) + 1;
}

TBookmark* AddBookmark(TChmTopicFile& page, const std::string& name, const std::string& title = "") {
  auto b = std::make_unique<TBookmark>();
  b->Name = FromUtf8(name);
  b->Title = FromUtf8(title);
  return page.Bookmarks.Add(std::move(b));
}

std::vector<std::string> AnchorsOf(const std::string& body) {
  TChmTopicFile p;
  p.Body = FromUtf8(body);
  p.Anchors.Add(u"stale");
  p.FindAnchors();
  std::vector<std::string> r;
  for (int k = 0; k < p.Anchors.Count(); ++k) r.push_back(ToUtf8(p.Anchors[k]));
  return r;
}

using Lines = std::vector<std::string>;

TEST(FindAnchors, NamesOfAElements) {
  EXPECT_EQ(AnchorsOf("<a name=\"Usage\"></a><A NAME='Intro'>x</A><p><a href=\"#x\" name=\"#usage\">"), (Lines{"Intro", "Usage", "usage"}));
  // Unquoted, ended by the tag's '>'; an empty name is ignored; other tags' names are not anchors;
  // whitespace may stand around "=".
  EXPECT_EQ(AnchorsOf("<a\nname=top>T</a><a name=\"\"></a><img name=\"pic\"><a\thref=x.htm name = y>"), (Lines{"top", "y"}));
  EXPECT_EQ(AnchorsOf(""), Lines{});
  // An A element's id names an anchor too (pages written for later browsers); other elements'
  // ids do not.
  EXPECT_EQ(AnchorsOf("<a class=\"anchor\" id=\"intro\"></a><h2 id=\"h\">x</h2><a id=intro name=n>"),
            (Lines{"intro", "n"}));
}

TEST(ProcessBookmarks, PositionIsWhereTheHoldingBlockBegins) {
  const std::string body =
      "<p><a name=\"first\"></a>Lead</p>"
      "<h2><a name=\"head\">Heading</a></h2>"
      "<div>x</div> <a name=\"after\"></a>"
      "<div>Text<br><p>Para <a name=\"para\"></a></p></div>"
      "<a name=\"twice\"></a><td><a name=\"twice\"></a>"
      "<dd><a class=\"anchor\" id=\"byid\"></a>";
  TChmTopicFile p;
  p.Body = FromUtf8(body);
  TBookmark* first = AddBookmark(p, "first");
  TBookmark* head = AddBookmark(p, "Head");
  TBookmark* after = AddBookmark(p, "after");
  TBookmark* para = AddBookmark(p, "para");
  TBookmark* twice = AddBookmark(p, "twice");
  TBookmark* missing = AddBookmark(p, "missing");
  TBookmark* byid = AddBookmark(p, "byid");
  p.ProcessBookmarks();
  EXPECT_EQ(first->Position, 1);  // before any block tag
  EXPECT_EQ(head->Position, Pos(body, "<h2>"));
  EXPECT_EQ(after->Position, Pos(body, "</div> <a") + 6);  // right after the division's end tag
  EXPECT_EQ(para->Position, Pos(body, "<br>"));
  EXPECT_EQ(twice->Position, Pos(body, "<td>"));  // the last anchor of a name wins
  EXPECT_EQ(missing->Position, 0);
  EXPECT_EQ(byid->Position, Pos(body, "<dd>"));
}

TEST(IsSimilarTitle, ContainmentWithinFortyPercent) {
  struct Case {
    const char16_t* block;
    const char16_t* title;
    bool similar;
  } cases[] = {
      {u"Setup", u"SETUP", true},
      {u"Setup of the widget", u"setup of the", true},     // 7 of 19 longer: 37 %
      {u"Setup", u"Setup of the widget", false},           // 14 of 19 shorter: 74 %
      {u"Installing", u"Installing it", true},
      {u"Installing", u"Installation", false},               // not contained
      {u"", u"Title", false},
      {u"", u"", true},
  };
  for (const auto& c : cases) EXPECT_EQ(IsSimilarTitle(c.block, c.title), c.similar) << ToUtf8(c.block);
}

TEST(RepairTableEdges, AddsTheTableTagsASectionLacks) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"<tr><td>a</td>", "<table><tr><td>a</td></tr></table>"},
      {"<TD class=x>a</td></TR>\n", "<table><tr><TD class=x>a</td></TR>\n</table>"},
      {"text <tr >", "<table>text <tr ></table>"},
      {"a > b <td>x", "a > b <td>x</tr></table>"},  // a '>' before the first '<' leaves the start alone
      {"<p>x</p>", "<p>x</p>"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ToUtf8(RepairTableEdges(FromUtf8(c.in))), c.out) << c.in;
}

TEST(ExtractBookmarkSection, DropsALeadingTitleAndKeepsTheText) {
  struct Case {
    std::string section, title, out;
  } cases[] = {
      // A short heading without a full stop is a title even when it differs from the caption.
      {"<a name=\"use\"></a><h3>Everyday use</h3><p>Press the button.</p>", "Using it", "<p>Press the button.</p>"},
      // A first block that reads like a sentence stays.
      {"<h3>Press the large button once to start a run.</h3><p>Twice stops it.</p>", "Using it",
       "<h3>Press the large button once to start a run.</h3><p>Twice stops it.</p>"},
      // The caption itself, however long, is a title.
      {"<h3>A caption that is rather long and ends with a stop.</h3><p>Body</p>",
       "A caption that is rather long and ends with a stop.", "<p>Body</p>"},
      // A title lying directly in the section (no element around it) stays.
      {"Usage<div>Body</div>", "Usage", "Usage<div>Body</div>"},
      // A short text after the heading is the content, not the heading.
      {"<h3>Everyday use</h3><p>Press it.</p>", "Using it", "<p>Press it.</p>"},
      // A cut through a table: the cell's text without its heading, table tags repaired.
      {"<td><a name=\"s\"></a><h2>Setup</h2>Place the widget.</td></tr>\n<tr>", "Setting up",
       "<table><tr><td>Place the widget.</td></tr></table>"},
      // Title and text in one element: the text stays.
      {"<div><h2>Setup</h2>Place it.</div>", "Setup", "<div>Place it.</div>"},
      // A permalink inside the caption is part of the caption, not the section's text.
      {"<a id=\"x\"></a><h2><span><a href=\"#x\">&#9670;&nbsp;</a></span>length</h2>"
       "<div><table><tr><td>int hash_t::length</td></tr></table></div>",
       "length", "<table><tr><td>int hash_t::length</td></tr></table>"},
      // A row of a member table: the type is no caption, and the name beside it stays too.
      {"<td class=\"left\"><a id=\"m\"></a>long&#160;</td><td class=\"right\"><b>szz</b></td></tr>\n",
       "szz", "<table><tr><td class=\"left\"><a id=\"m\"></a>long&#160;</td><td class=\"right\"><b>szz</b></td>\n</tr></table>"},
      {"", "x", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ToUtf8(ExtractBookmarkSection(FromUtf8(c.section), FromUtf8(c.title))), c.out) << c.section;
}

TEST(SectionFileName, IndexBeforeTheExtension) {
  EXPECT_EQ(SectionFileName(u"\\w\\dir\\topic.htm", 2), u"\\w\\dir\\topic_2.htm");
  EXPECT_EQ(SectionFileName(u"\\w\\v1.0\\readme", 0), u"\\w\\v1.0\\readme_0");
}

TEST(SplitFileByBookmark, OneFilePerBookmarkInPositionOrder) {
  test::TempDir dir;
  const std::string before = "<html><head><title>T</title></head><body>";
  const std::string after = "</body></html>";
  const std::string body =
      "<p>Lead text that belongs to no section.</p>\n"
      "<table>\n"
      "<tr><td><a name=\"one\"></a><h2>One</h2>First section text.</td></tr>\n"
      "<tr><td><a name=\"two\"></a><h2>Two</h2>Second section text.</td></tr>\n"
      "</table>\n"
      "<h2><a name=\"three\"></a>Three</h2><p>Third section text.</p>\n";
  const fs::path file = dir.path() / "page.htm";
  test::WriteFile(file, before + body + after);
  TChmTopicFile page(FromNativePath(file), u"", nullptr);
  ASSERT_EQ(ToUtf8(page.Body), body);
  // Contents order differs from position order.
  AddBookmark(page, "three", "Third");
  AddBookmark(page, "one", "First");
  AddBookmark(page, "two", "Second");
  page.ProcessBookmarks();
  page.Bookmarks.Sort();
  page.SplitFileByBookmark();

  const Lines names = {ToUtf8(page.Bookmarks.Items(0)->Name), ToUtf8(page.Bookmarks.Items(1)->Name),
                       ToUtf8(page.Bookmarks.Items(2)->Name)};
  EXPECT_EQ(names, (Lines{"one", "two", "three"}));
  const std::string s0 = test::ReadFile(dir.path() / "page_0.htm");
  const std::string s1 = test::ReadFile(dir.path() / "page_1.htm");
  const std::string s2 = test::ReadFile(dir.path() / "page_2.htm");
  EXPECT_EQ(s0, before + "<table><tr><td>First section text.</td></tr></table>" + after);
  EXPECT_EQ(s1, before + "<table><tr><td>Second section text.</td></tr></table>" + after);
  EXPECT_EQ(s2, before + "<p>Third section text.</p>" + after);
  EXPECT_FALSE(fs::exists(dir.path() / "page_3.htm"));
  EXPECT_EQ(test::ReadFile(file), before + body + after);  // the page itself is written by its caller
}

TEST(SplitFileByBookmark, MissingAndSharedPositions) {
  test::TempDir dir;
  const fs::path file = dir.path() / "p.htm";
  const std::string body = "<div>Start text here.</div><div><a name=\"a\"></a><a name=\"b\"></a>Shared text.</div>";
  test::WriteFile(file, "<body>" + body + "</body>");
  TChmTopicFile page(FromNativePath(file), u"", nullptr);
  AddBookmark(page, "a", "A");
  AddBookmark(page, "gone", "Gone");
  AddBookmark(page, "b", "B");
  page.ProcessBookmarks();
  page.Bookmarks.Sort();
  page.SplitFileByBookmark();
  // A bookmark without its anchor starts at the top; of two at one place the first is empty.
  EXPECT_EQ(ToUtf8(page.Bookmarks.Items(0)->Name), "gone");
  EXPECT_EQ(test::ReadFile(dir.path() / "p_0.htm"), "<body><div>Start text here.</div></body>");
  EXPECT_EQ(test::ReadFile(dir.path() / "p_1.htm"), "<body></body>");
  EXPECT_EQ(test::ReadFile(dir.path() / "p_2.htm"), "<body>" + body.substr(body.find("<div><a")) + "</body>");
}

}  // namespace
}  // namespace qm
