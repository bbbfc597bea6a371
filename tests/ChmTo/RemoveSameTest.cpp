// Shared header and footer removal, the caption test, fragments and cut pages, and the pages
// that only links reach.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ChmTo/ChmTo.h"
#include "platform/Files.h"
#include "support/TestSupport.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

bool Has(const std::string& hay, const std::string& needle) { return hay.find(needle) != std::string::npos; }

// "p3.htm" and the like.
std::string Numbered(const char* prefix, int k, const char* suffix = ".htm") {
  std::string s = prefix;
  s += std::to_string(k);
  s += suffix;
  return s;
}

// A decompiled folder written by hand, with the page lists as collection would leave them.
struct Site {
  TempDir dir;
  Tchm2word conv;
  Site() { conv.rootFolder = dir.internal(); }

  // A path below the work folder in the analysis code's form.
  String Internal(const std::string& rel) const {
    String p = conv.rootFolder + FromUtf8(rel);
    for (auto& c : p)
      if (c == u'/') c = u'\\';
    return p;
  }

  void Page(const std::string& rel, const std::string& title, const std::string& body) {
    const std::string t = title.empty() ? "" : "<title>" + title + "</title>";
    WriteFile(dir.path() / rel, "<html><head>" + t + "</head><body>" + body + "</body></html>");
  }
  TTitleList* Entry(const std::string& topic, const std::string& url, int status = 0) {
    auto e = std::make_unique<TTitleList>();
    e->Topic = FromUtf8(topic);
    e->Url = FromUtf8(url);
    e->Status = status;
    TTitleList* entry = conv.List.Add(std::move(e));
    if (status == 0) {
      conv.Files.Add(Internal(url.substr(0, url.find('#'))), entry);
    }
    return entry;
  }
  void Linked(const std::string& rel) { conv.NonTocicFiles.Add(Internal(rel)); }
  TChmTopicFile* Topic(const std::string& rel) const { return conv.TopicList.GetItemByFilename(Internal(rel)); }
  std::string Text(const std::string& rel) const { return ReadFile(dir.path() / rel); }
  // What the page's body holds now.
  std::string Body(const std::string& rel) const {
    const std::string t = Text(rel);
    const size_t a = t.find("<body>"), b = t.rfind("</body>");
    return a == std::string::npos || b == std::string::npos ? t : t.substr(a + 6, b - a - 6);
  }
};

const std::string kHeader =
    "<div class=\"logo\"><img src=\"art/logo.gif\"></div>\n"
    "<table><tr><td><a href=\"a.htm\">Home</a> | <a href=\"b.htm\">Back</a></td></tr></table>\n";
const std::string kFooter = "\n<div class=\"foot\">Copyright 2024 Acme Widgets</div>\n";

// Topic texts that share nothing with each other.
const std::vector<std::string> kTexts = {
    "<p>Alpha: the first topic explains the lamp.</p>", "<p>Bravo, in which buttons are pressed twice.</p>",
    "<p>Charlie covers cleaning with a dry cloth.</p>", "<p>Delta is about ordering spare parts by mail.</p>",
    "<p>Echo lists the noises one may hear.</p>",       "<p>Foxtrot: how to carry the box safely.</p>"};

TEST(RemoveSame, SharedHeaderAndFooterLeaveEveryPage) {
  Site s;
  for (int k = 0; k < 3; ++k) {
    const std::string rel = std::string(1, char('a' + k)) + ".htm";
    s.Page(rel, "", kHeader + kTexts[size_t(k)] + kFooter);
    s.Entry(Numbered("Topic ", k, ""), rel);
  }
  // A page reached only through links is narrowed too.
  s.Page("linked.htm", "", kHeader + kTexts[3] + kFooter);
  s.Linked("linked.htm");
  s.conv.RemoveSame();

  ASSERT_EQ(s.conv.TopicList.Count(), 4);
  for (int k = 0; k < 4; ++k) {
    const std::string rel = k < 3 ? std::string(1, char('a' + k)) + ".htm" : "linked.htm";
    const std::string text = s.Text(rel);
    EXPECT_TRUE(Has(text, kTexts[size_t(k)])) << text;
    EXPECT_FALSE(Has(text, "logo.gif") || Has(text, "Home") || Has(text, "Copyright")) << text;
    EXPECT_TRUE(Has(text, "<html><head></head><body>") && Has(text, "</body></html>")) << text;
  }
}

TEST(RemoveSame, SharingNeedsEnoughContentsPages) {
  struct Case {
    int contentsPages;
    int linkedPages;
    bool removed;
  } cases[] = {
      {2, 0, false},  // the other page alone is not enough
      {1, 1, true},   // one contents page: a linked page sharing its block is enough
      {3, 0, true},
  };
  for (const auto& c : cases) {
    Site s;
    for (int k = 0; k < c.contentsPages + c.linkedPages; ++k) {
      const std::string rel = Numbered("p", k);
      s.Page(rel, "", kHeader + kTexts[size_t(k)] + kFooter);
      if (k < c.contentsPages)
        s.Entry("T", rel);
      else
        s.Linked(rel);
    }
    s.conv.RemoveSame();
    for (int k = 0; k < c.contentsPages + c.linkedPages; ++k) {
      const std::string text = s.Text(Numbered("p", k));
      EXPECT_TRUE(Has(text, kTexts[size_t(k)]));
      EXPECT_EQ(Has(text, "Copyright"), !c.removed) << c.contentsPages << "+" << c.linkedPages;
      EXPECT_EQ(Has(text, "logo.gif"), !c.removed) << c.contentsPages << "+" << c.linkedPages;
    }
  }
}

TEST(RemoveSame, PagesThatOpenWithTheirCaptionLoseIt) {
  // Six contents pages; the first block is the caption (or the title element) on five or on
  // four of them. Five of six is more than 80 %: every page that opens with its caption loses
  // it; a page opening otherwise keeps its first block, which is text of its own.
  for (int matching : {5, 4}) {
    Site s;
    for (int k = 0; k < 6; ++k) {
      const std::string rel = Numbered("t", k);
      const std::string caption = Numbered("Caption number ", k, "");
      const std::string first = k < matching ? (k == 0 ? "Title element zero" : caption) : "Unrelated opening words";
      s.Page(rel, k == 0 ? "Title element zero" : "", kHeader + "<h1>" + first + "</h1>\n" + kTexts[size_t(k)] + kFooter);
      s.Entry(caption, rel);
    }
    s.conv.RemoveSame();
    const bool applies = matching == 5;
    for (int k = 0; k < 6; ++k) {
      const std::string rel = Numbered("t", k);
      const std::string text = s.Body(rel);
      const TChmTopicFile* page = s.Topic(rel);
      ASSERT_NE(page, nullptr);
      EXPECT_TRUE(Has(text, kTexts[size_t(k)])) << text;
      EXPECT_FALSE(Has(text, "Copyright")) << text;
      // Not applied: the distiller still drops a first block that matches the page's own caption.
      const bool blockGone = k < matching;
      EXPECT_EQ(Has(text, "Caption number") || Has(text, "Title element") || Has(text, "Unrelated"), !blockGone)
          << matching << ": " << text;
      if (applies) {
        EXPECT_EQ(page->TitleFound, k < matching) << k;
        EXPECT_FALSE(page->Title3.empty());
        EXPECT_TRUE(Has(ToUtf8(page->Title3), k < matching ? (k == 0 ? "Title element" : "Caption") : "Unrelated"));
      } else {
        EXPECT_TRUE(page->Title3.empty());
      }
    }
  }
}

TEST(RemoveSame, FragmentsBecomeBookmarksAndCutPages) {
  Site s;
  s.Page("a.htm", "", "<div><a name=\"x\"></a>Xylophones are loud.</div>");
  s.Page("b.htm", "", "<div><a name=\"y\"></a>Yaks live high up.</div>");
  s.Page("c.htm", "", "<div>Lead.</div><div><a name=\"z\"></a>Zebras have stripes.</div>");
  TTitleList* a = s.Entry("A", "a.htm");
  TTitleList* ax = s.Entry("A, part X", "a.htm#x");
  TTitleList* by = s.Entry("B", "b.htm#y");
  TTitleList* cz = s.Entry("C", "c.htm#z");
  TTitleList* cz2 = s.Entry("C again", "c.htm#z");
  TTitleList* web = s.Entry("Web", "http://example.com/a.htm#x", 3);
  TTitleList* heading = s.Entry("Heading", "", 2);
  s.conv.RemoveSame();

  EXPECT_EQ(a->Url, u"a.htm");
  EXPECT_EQ(ax->Url, u"a.htm#x");
  EXPECT_EQ(by->Url, u"b.htm");  // the only entry for b shows the whole page
  EXPECT_EQ(cz->Url, u"c.htm#z");
  EXPECT_EQ(cz2->Url, u"c.htm#z");
  EXPECT_EQ(web->Url, u"http://example.com/a.htm#x");
  EXPECT_EQ(heading->Url, u"");

  const TChmTopicFile* pa = s.Topic("a.htm");
  const TChmTopicFile* pb = s.Topic("b.htm");
  const TChmTopicFile* pc = s.Topic("c.htm");
  ASSERT_TRUE(pa && pb && pc);
  EXPECT_EQ(pa->QuoteCount, 2);
  EXPECT_EQ(pb->QuoteCount, 1);
  EXPECT_EQ(pc->QuoteCount, 2);
  ASSERT_EQ(pc->Bookmarks.Count(), 1);
  EXPECT_EQ(pc->Bookmarks.Items(0)->Title, u"C");
  EXPECT_EQ(pa->Bookmarks.Count(), 1);
  EXPECT_EQ(pb->Bookmarks.Count(), 1);
  EXPECT_EQ(pa->Anchors.IndexOf(u"x"), 0);

  // Pages named more than once are cut; the others are not.
  EXPECT_TRUE(fs::exists(s.dir.path() / "a_0.htm"));
  EXPECT_TRUE(Has(s.Text("c_0.htm"), "Zebras have stripes."));
  EXPECT_FALSE(Has(s.Text("c_0.htm"), "Lead."));
  EXPECT_FALSE(fs::exists(s.dir.path() / "b_0.htm"));
}

TEST(RemoveSame, NoContentsPagesNoWork) {
  Site s;
  s.Entry("Heading", "", 2);
  s.conv.RemoveSame();
  EXPECT_EQ(s.conv.TopicList.Count(), 0);
}

TEST(NonTocFileToToc, AppendsLinkedPagesUnderTheAddendaCaption) {
  Site s;
  s.Page("a.htm", "A", "<p>Contents page.</p>");
  s.Page("sub/notes.htm", "Notes &amp; Tips\r\n", "<p>Notes.</p>");
  s.Page("Extra.htm", "", "<p>Extra.</p>");
  s.Entry("A", "a.htm");
  s.Linked("sub/notes.htm");
  s.Linked("Extra.htm");
  s.conv.Addenda = u"Appendix";
  s.conv.RemoveSame();
  s.Topic("Extra.htm")->Title3 = u"Extra caption";
  s.conv.NonTocFileToToc();

  ASSERT_EQ(s.conv.List.Count(), 4);
  const TTitleList* caption = s.conv.List.Items(1);
  EXPECT_EQ(caption->Topic, u"Appendix");
  EXPECT_EQ(caption->Level, 0);
  EXPECT_EQ(caption->Status, 2);
  EXPECT_TRUE(caption->Url.empty());
  // In the order of the page list: sorted by path, letter case ignored.
  const TTitleList* extra = s.conv.List.Items(2);
  const TTitleList* notes = s.conv.List.Items(3);
  EXPECT_EQ(extra->Topic, u"Extra caption");  // no title element
  EXPECT_EQ(extra->Url, u"Extra.htm");
  EXPECT_EQ(notes->Topic, u"Notes & Tips");
  EXPECT_EQ(notes->Url, u"sub\\notes.htm");
  for (const TTitleList* e : {extra, notes}) {
    EXPECT_EQ(e->Level, 1);
    EXPECT_EQ(e->Status, 0);
  }
  EXPECT_EQ(s.conv.NonTocicFiles.Objects(0), extra);
  EXPECT_EQ(s.conv.NonTocicFiles.Objects(1), notes);
}

TEST(NonTocFileToToc, DiscardOrNothingLinkedLeavesTheContents) {
  for (bool discard : {true, false}) {
    Site s;
    s.Page("a.htm", "A", "<p>Contents page.</p>");
    s.Page("b.htm", "B", "<p>Linked page.</p>");
    s.Entry("A", "a.htm");
    if (discard) s.Linked("b.htm");
    s.conv.Discard = discard;
    s.conv.RemoveSame();
    s.conv.NonTocFileToToc();
    EXPECT_EQ(s.conv.List.Count(), 1);
    if (discard) {
      EXPECT_EQ(s.conv.NonTocicFiles.Objects(0), nullptr);
      EXPECT_TRUE(Has(s.Text("b.htm"), "Linked page."));  // still distilled and written
    }
  }
}


// A compiled help project: a logo and a navigation bar on top of every page, a copyright line
// below, pages that open with their caption, one page that three entries cut into, and pages
// that only links reach.
struct CompiledSite {
  TempDir work;
  Tchm2word conv;
  explicit CompiledSite(bool discard) {
    conv.LoadFromCHM(FromNativePath(test::FixtureChm("distill-site")));
    conv.rootFolder = work.internal();
    conv.Discard = discard;
    conv.Addenda = u"Appendix";
    conv.decompile();
    conv.ProcessTocLink();
    conv.FillFileList();
    conv.ChangeCSS();
    conv.RemoveSame();
    conv.NonTocFileToToc();
  }
  std::string Body(const std::string& rel) const {
    const std::string t = ReadFile(work.path() / rel);
    const size_t a = t.find("<body>"), b = t.rfind("</body>");
    EXPECT_TRUE(a != std::string::npos && b != std::string::npos) << rel;
    return a == std::string::npos || b == std::string::npos ? t : t.substr(a + 6, b - a - 6);
  }
};

TEST(CompiledHelpFile, NavigationGoesAndTheTopicStays) {
  CompiledSite site(false);
  struct Page {
    std::string file, caption;
    std::vector<std::string> text;
  } pages[] = {
      {"intro.htm", "Introduction", {"Acme Widgets turns a heap of parts", "how to remove it again", "notes</a>"}},
      {"install.htm", "Installing", {"Run the setup program."}},
      {"faq.htm", "Questions", {"Why does the lamp blink?", "extra material"}},
      {"notes.htm", "Notes", {"Keep the widget dry."}},
      {"extra.htm", "Extra material", {"Spare parts can be ordered from the maker."}},
  };
  for (const auto& p : pages) {
    const std::string body = site.Body(p.file);
    for (const auto& t : p.text) EXPECT_TRUE(Has(body, t)) << p.file << ": " << t << "\n" << body;
    for (const char* nav : {"logo.gif", "Home", "Previous", "Next", "Copyright", p.caption.c_str()})
      EXPECT_FALSE(Has(body, nav)) << p.file << ": " << nav << "\n" << body;
  }
}

TEST(CompiledHelpFile, ThreeFragmentsCutOnePageIntoSections) {
  CompiledSite site(false);
  // The single entry with a fragment shows the whole page; the three keep theirs.
  std::vector<std::string> urls;
  for (int k = 0; k < site.conv.List.Count(); ++k) urls.push_back(ToUtf8(site.conv.List.Items(k)->Url));
  const std::vector<std::string> expected = {"intro.htm", "install.htm", "", "guide.htm#setup", "guide.htm#use",
                                             "guide.htm#remove", "faq.htm", "", "extra.htm", "notes.htm"};
  EXPECT_EQ(urls, expected);

  struct Section {
    std::string file, text, heading;
  } sections[] = {
      {"guide_0.htm", "Place the widget on a flat surface", "Setup"},
      {"guide_1.htm", "Press the large button once", "Everyday use"},
      {"guide_2.htm", "Switch the widget off", "Removal"},
  };
  for (const auto& s : sections) {
    const std::string body = site.Body(s.file);
    EXPECT_TRUE(Has(body, s.text)) << body;
    EXPECT_FALSE(Has(body, s.heading)) << body;
    EXPECT_FALSE(Has(body, "Copyright") || Has(body, "logo.gif")) << body;
    // A row cut out of its table is a table again.
    EXPECT_EQ(body.rfind("<table><tr><td>", 0), 0u) << body;
    EXPECT_NE(body.find("</td></tr></table>"), std::string::npos) << body;
  }
  EXPECT_FALSE(fs::exists(site.work.path() / "guide_3.htm"));
  // The page itself keeps all three sections.
  const std::string whole = site.Body("guide.htm");
  for (const auto& s : sections) EXPECT_TRUE(Has(whole, s.text)) << whole;
}

TEST(CompiledHelpFile, LinkedPagesJoinUnderTheAddendaOrStayOut) {
  {
    CompiledSite site(false);
    ASSERT_EQ(site.conv.List.Count(), 10);
    const TTitleList* caption = site.conv.List.Items(7);
    EXPECT_EQ(caption->Topic, u"Appendix");
    EXPECT_EQ(caption->Status, 2);
    // No title element: the block the caption test took off the page names it.
    EXPECT_EQ(site.conv.List.Items(8)->Topic, u"Extra material");
    EXPECT_EQ(site.conv.List.Items(9)->Topic, u"Notes & Tips");
  }
  {
    CompiledSite site(true);
    EXPECT_EQ(site.conv.List.Count(), 7);
    EXPECT_TRUE(Has(site.Body("notes.htm"), "Keep the widget dry."));
  }
}

}  // namespace
}  // namespace qm
