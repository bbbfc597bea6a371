// The block scanners that find a page's shared header and footer, and the distiller that keeps
// the page's main content.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ChmTo/ChmTo.h"

namespace qm {
namespace {

// A page held in memory, its content window covering the whole body.
std::unique_ptr<TChmTopicFile> MemPage(const std::string& body, const std::string& title1 = "",
                                       const std::string& title2 = "") {
  auto p = std::make_unique<TChmTopicFile>();
  p->Body = FromUtf8(body);
  p->h = int(p->Body.size());
  p->SamePointL = 0;
  p->SamePointH = p->h + 1;
  p->Title1 = FromUtf8(title1);
  p->Title2 = FromUtf8(title2);
  return p;
}

// 1-based position of the n-th (0-based) occurrence of what in s.
int Pos(const std::string& s, const std::string& what, int n = 0) {
  size_t p = s.find(what);
  while (n-- > 0 && p != std::string::npos) p = s.find(what, p + 1);
  EXPECT_NE(p, std::string::npos) << what;
  return int(p) + 1;
}

std::string Down(TChmTopicFile& p) {
  p.SearchDown();
  return ToUtf8(p.Text);
}

std::string Up(TChmTopicFile& p) {
  p.SearchUp();
  return ToUtf8(p.Text);
}

void StartDown(TChmTopicFile& p) {
  p.IniticalizeTags();
  p.i = 1;
}

void StartUp(TChmTopicFile& p) {
  p.IniticalizeTags();
  p.i = p.h;
}

std::string Distill(TChmTopicFile& p) { return ToUtf8(p.Distiller()); }

TEST(SearchDown, ReportsOneBlockPerCallAndLeavesTheRestRaw) {
  const std::string body = "a<br>b<br>c \r\n";
  auto p = MemPage(body);
  StartDown(*p);
  EXPECT_EQ(Down(*p), "a");
  EXPECT_TRUE(p->FindText);
  EXPECT_EQ(p->SamePointL, 0);  // a block is only passed when the next call is made
  EXPECT_EQ(Down(*p), "b");
  EXPECT_EQ(p->SamePointL, Pos(body, "<br>", 0));
  EXPECT_EQ(Down(*p), "c \r\n");
  EXPECT_FALSE(p->FindText);
  EXPECT_EQ(p->SamePointL, Pos(body, "<br>", 1));
  // The end of the body: nothing further to report, and the window stays.
  EXPECT_EQ(Down(*p), "");
  EXPECT_EQ(p->SamePointL, Pos(body, "<br>", 1));
}

TEST(SearchDown, BlockTextRules) {
  struct Case {
    std::string body;
    std::string block;
  } cases[] = {
      // Paragraphs are not block boundaries.
      {"<p>First</p>\n<p>Second</p><div>x</div>", "First Second"},
      // Whitespace collapses, references decode.
      {"<td>\r\n  Fish&nbsp;&amp;\tChips  </td>", "Fish & Chips"},
      // Script text does not count; image file names do, except the buttons to neighbours.
      {"<div><script>var a = 1;</script><img src=\"../art/Logo.gif\"><img src='btnNext.gif'>"
       "<img src=\"Prev_arrow.png\">Home</div>",
       "Logo.gifHome"},
      // Tags without text before them are passed silently.
      {"<div>\r\n</div><table><tr><td>Cell</td></tr></table>", "Cell"},
  };
  for (const auto& c : cases) {
    auto p = MemPage(c.body);
    StartDown(*p);
    EXPECT_EQ(Down(*p), c.block) << c.body;
  }
}

TEST(SearchDown, WindowTopFollowsEmptyBlockTags) {
  const std::string body = "<div>\r\n</div><div>Text</div><p>after</p>";
  auto p = MemPage(body);
  StartDown(*p);
  EXPECT_EQ(Down(*p), "Text");
  EXPECT_EQ(p->SamePointL, Pos(body, "<div>", 1));
  EXPECT_EQ(Down(*p), "after");
  EXPECT_EQ(p->SamePointL, Pos(body, "</div>", 1));
}

TEST(SearchUp, ReportsBlocksFromTheBottomAndMovesTheWindowEnd) {
  const std::string body = "<div>Main</div><div>Footer  line</div>\r\n";
  auto p = MemPage(body);
  StartUp(*p);
  EXPECT_EQ(Up(*p), "Footer line");
  // The empty run after the last block tag is already outside the window.
  EXPECT_EQ(p->SamePointH, Pos(body, "</div>", 1));
  EXPECT_EQ(Up(*p), "Main");
  EXPECT_EQ(p->SamePointH, Pos(body, "</div>", 0));
  EXPECT_EQ(Up(*p), "");
  EXPECT_EQ(p->SamePointH, 1);
  // Even the (empty) text before the first block tag can go: the whole page was shared.
  Up(*p);
  EXPECT_EQ(p->SamePointH, 0);
  Up(*p);
  EXPECT_EQ(p->SamePointH, 0);
}

TEST(SearchUp, CountsImagesButNotNavigationButtons) {
  auto p = MemPage("<p>Body</p><div><img src=\"img/next.gif\"> <img src=\"img/copy.gif\">(c) Acme</div>");
  StartUp(*p);
  EXPECT_EQ(Up(*p), "copy.gif(c) Acme");
}

TEST(IsTitle, ComparesWithCaptionThenTitleElement) {
  auto p = MemPage("", "Installing the Program", "Setup");
  EXPECT_TRUE(p->IsTitle(u"Installing the program"));
  EXPECT_TRUE(p->IsTitle(u"SETUP"));
  EXPECT_FALSE(p->IsTitle(u"Removal"));
  EXPECT_FALSE(p->IsTitle(u""));
}

// 150 and 20 non-space characters of text.
const std::string kLong(150, 'x');
const std::string kShort(20, 'y');

TEST(Distiller, KeepsTheElementWithTheMostText) {
  struct Case {
    std::string body;
    std::string title1;
    std::string expected;
  } cases[] = {
      // The caption heading goes; the paragraph is captured and the division adds no text.
      {"<h1>Caption</h1><div><p>" + kLong + "</p></div>", "Caption", "<p>" + kLong + "</p>"},
      // A second paragraph makes the division beat the raised threshold.
      {"<h1>Caption</h1><div><p>" + kLong + "</p><p>" + kShort + "</p></div>", "Caption",
       "<div><p>" + kLong + "</p><p>" + kShort + "</p></div>"},
      // Nothing beats 100 counted characters: the window's markup as merged.
      {"<div>Hello <b>world</b></div>\n<p>Bye<br>now</p>", "", "<div>Hello <b>world</b></div>\n<p>Bye<br>now</p>"},
      // A picture weighs 150 characters; a button to the next topic nothing.
      {"<div><img src=\"pic.gif\"></div><p>tiny</p>", "", "<div><img src=\"pic.gif\"></div>"},
      {"<div><img src=\"Next.gif\"></div><p>tiny</p>", "", "<div><img src=\"Next.gif\"></div><p>tiny</p>"},
      // Script text is not counted, so the paragraph wins.
      {"<div><script>" + kLong + "</script></div><p>" + kLong + "</p>", "", "<p>" + kLong + "</p>"},
      // A page that is only its caption keeps it rather than becoming empty.
      {"<h1>Caption</h1>", "Caption", "<h1>Caption</h1>"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    auto p = MemPage(c.body, c.title1);
    EXPECT_EQ(Distill(*p), c.expected) << c.body;
  }
}

TEST(Distiller, TitleBlockGoesWithWhatPrecedesItOnly) {
  struct Case {
    std::string body;
    bool titleFound;  // the shared-block search already removed the title
    std::string expected;
  } cases[] = {
      {"<p>Path &gt; Here</p><h2>Caption</h2><p>Body text.</p>", false, "<p>Body text.</p>"},
      {"<p>Path &gt; Here</p><h2>Caption</h2><p>Body text.</p>", true,
       "<p>Path &gt; Here</p><h2>Caption</h2><p>Body text.</p>"},
      // Title and text in one wrapper: the text after the title stays.
      {"<div><h1>Caption</h1><p>Short text.</p></div><p>Closing line.</p>", false,
       "<div><p>Short text.</p></div><p>Closing line.</p>"},
      {"<table><tr><td><div>Caption</div><p>In the cell.</p></td></tr></table>", false,
       "<table><tr><td><p>In the cell.</p></td></tr></table>"},
      // Past 200 counted characters a block equal to the caption is ordinary text.
      {"<p>" + std::string(201, 'z') + "</p><h2>Caption</h2><p>more</p>", false,
       "<p>" + std::string(201, 'z') + "</p><h2>Caption</h2><p>more</p>"},
  };
  for (const auto& c : cases) {
    auto p = MemPage(c.body, "Caption");
    p->TitleFound = c.titleFound;
    EXPECT_EQ(Distill(*p), c.expected) << c.body;
    const bool removed = c.expected.find("Caption") == std::string::npos;
    EXPECT_EQ(p->TitleFound, c.titleFound || removed) << c.body;
  }
}

TEST(Distiller, DropsWhatLiesOutsideTheContentWindow) {
  const std::string header = "<div class=\"nav\"><a href=\"a.htm\">Home</a> <img src=\"logo.gif\"></div>\n";
  const std::string content = "<div><p>Topic <i>text</i></p><ul><li>one<li>two</ul></div>\n";
  const std::string footer = "<div>Copyright</div>\n<p>Unclosed";
  const std::string body = header + content + footer;
  auto p = MemPage(body);
  p->SamePointL = Pos(body, content);
  p->SamePointH = Pos(body, footer);
  EXPECT_EQ(Distill(*p), content);
}

TEST(Distiller, ElementsOpenedBeforeTheWindow) {
  // The caption block was taken off by the shared-block search: the window starts at its end tag.
  const std::string body = "<h1>Caption</h1>\n<p>Text.</p><div class=\"wrap\">Lead<p>More.</p></div>";
  auto p = MemPage(body);
  p->SamePointL = Pos(body, "</h1>");
  EXPECT_EQ(Distill(*p), "\n<p>Text.</p><div class=\"wrap\">Lead<p>More.</p></div>");
  // A wrapper that opens before the window and closes inside it keeps its tags around what it holds.
  p = MemPage(body);
  p->SamePointL = Pos(body, "Lead");
  EXPECT_EQ(Distill(*p), "<div class=\"wrap\">Lead<p>More.</p></div>");
}

TEST(Distiller, UnclosedElementsCloseAtTheEnd) {
  // The division never closes; it is captured with an end tag added.
  auto p = MemPage("<div><p>" + kLong + "<p>" + kShort);
  EXPECT_EQ(Distill(*p), "<div><p>" + kLong + "<p>" + kShort + "</div>");
}

}  // namespace
}  // namespace qm
