// The whole analysis of small compiled help projects, each showing one thing real help files
// do: how they declare their encodings, how they write their links.
#include "ChmTo/Analysis.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "ChmTo/ChmTo.h"
#include "HTMLProcess/HTMLProcess.h"
#include "platform/Files.h"
#include "support/TestSupport.h"

using namespace qm;

namespace {

// A fixture help file analysed as a first conversion would (hints on, pages outside the
// contents appended).
struct Analyzed {
  test::TempDir work;
  Tchm2word conv;

  explicit Analyzed(const std::string& fixture, bool fullRepeats = false) {
    RunAnalysis(
        conv, FromNativePath(test::FixtureChm(fixture)),
        [&](Tchm2word& c) {
          c.rootFolder = work.internal();
          c.AddHint = true;
          c.HintFormat = u"see [Title No.]";
          c.Addenda = u"Addenda";
          c.FullRepeats = fullRepeats;
        },
        [](int, const String&) {});
  }

  // A rewritten page of the work folder, decoded as pages are.
  std::string Page(const std::string& rel) const {
    return ToUtf8(ReadTextFile(conv.rootFolder + FromUtf8(rel), String()));
  }

  std::vector<std::string> Topics() const {
    std::vector<std::string> t;
    for (int i = 0; i < conv.List.Count(); ++i) t.push_back(ToUtf8(conv.List.Items(i)->Topic));
    return t;
  }
};

bool Has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

}  // namespace

TEST(AnalysisOfHelpFiles, ReadsEveryFileInTheEncodingItDeclares) {
  Analyzed a("mend-encoding");
  // The contents declare UTF-8 in a help file of the Cyrillic code page.
  EXPECT_EQ(a.Topics(), (std::vector<std::string>{"Содержание", "Панорама"}));
  // The index carries a byte-order mark.
  EXPECT_EQ(ToUtf8(a.conv.List.Items(0)->Keywords), "Ключ");
  // <meta charset="UTF-8">, the short form, beside a page declaring its code page.
  EXPECT_TRUE(Has(a.Page("a.htm"), "на 90° и нажмите «Снимок»")) << a.Page("a.htm");
  EXPECT_TRUE(Has(a.Page("b.htm"), "Панорама из трёх снимков.")) << a.Page("b.htm");
}

TEST(AnalysisOfHelpFiles, ReadsLinksAsBrowsersDoAndHintsOnlyInText) {
  Analyzed a("mend-links");
  // extra.htm is reached only through "href=" and a line break.
  EXPECT_EQ(a.Topics(), (std::vector<std::string>{"Start", "Guide", "Addenda", "Extra notes"}));
  const std::string start = a.Page("index.htm");
  struct Case {
    const char* what;
    const char* text;
  } cases[] = {
      {"value after a line break", "<a href=\n\"#Bookmark1\">guide</a>(see 2.)"},
      {"spaces around =, anchor in another letter case", "<a href = '#Bookmark1_setup'>set-up</a>(see 2.)"},
      {"a fragment naming no anchor lands on the topic", "<a href=\"#Bookmark1\">the lost part</a>(see 2.)"},
      {"no hint in a listing", "<pre>call(<a href=\"#Bookmark1\">guide</a>);</pre>"},
      {"no hint in code", "<code><a href=\"#Bookmark1_setup\">setup</a></code> or"},
      {"no hint in teletype", "<tt><a href=\"#Bookmark1\">guide</a></tt>."},
      {"no hint to its own topic, named with the page", "<a href=\"#Bookmark0_top\">the top</a> or"},
      {"no hint to its own topic, fragment only", "<a href=\"#Bookmark0_top\">up</a>."},
  };
  for (const auto& c : cases) EXPECT_TRUE(Has(start, c.text)) << c.what << "\n" << start;
  EXPECT_TRUE(Has(a.Page("guide.htm"), "<a name=\"Bookmark1_setup\">")) << a.Page("guide.htm");
  EXPECT_TRUE(Has(a.Page("guide.htm"), "href=\"#Bookmark3\">extra notes</a>(see 3.1)")) << a.Page("guide.htm");
}

TEST(AnalysisOfHelpFiles, AppendsPagesOnlyTheIndexReachesUnderTheirOwnTitles) {
  Analyzed a("mend-append");
  // Reached by a link, by the index alone, by a link of that page; the site's name every title
  // repeats is dropped; a page without a title takes its index keyword.
  EXPECT_EQ(a.Topics(), (std::vector<std::string>{"Start", "Addenda", "Alpha", "Glossary", "Terms of trade",
                                                  "units"}));
  EXPECT_TRUE(Has(a.Page("glossary.htm"), "href=\"#Bookmark4\">terms</a>(see 2.3)")) << a.Page("glossary.htm");
}

TEST(AnalysisOfHelpFiles, APageCutForEntriesBelowItsOwnShowsOnlyItsHeadThere) {
  Analyzed a("mend-cut");
  std::vector<std::string> urls;
  for (int i = 0; i < a.conv.List.Count(); ++i) urls.push_back(ToUtf8(a.conv.List.Items(i)->Url));
  EXPECT_EQ(urls, (std::vector<std::string>{"index.htm", "widget.htm", "widget_0.htm", "widget_1.htm"}));
  const std::string head = a.Page("widget.htm"), start = a.Page("widget_0.htm"), stop = a.Page("widget_1.htm");
  // Every text once: the class's description under its entry, each member under its own.
  EXPECT_TRUE(Has(head, "counts parts on the belt")) << head;
  EXPECT_FALSE(Has(head, "Starts the belt")) << head;
  EXPECT_FALSE(Has(head, "Stops the belt")) << head;
  EXPECT_TRUE(Has(start, "Starts the belt")) << start;
  EXPECT_FALSE(Has(start, "Stops the belt")) << start;
  EXPECT_TRUE(Has(stop, "Stops the belt")) << stop;
  // Links of the head, and from elsewhere, land on the sections (whose caption held the anchor).
  EXPECT_TRUE(Has(head, "<a href=\"#Bookmark2\">start</a>(see 2.1)")) << head;
  EXPECT_TRUE(Has(head, "<a href=\"#Bookmark3\">stop</a>(see 2.2)")) << head;
  EXPECT_TRUE(Has(a.Page("index.htm"), "<a href=\"#Bookmark3\">stop</a>(see 2.2)")) << a.Page("index.htm");
}

TEST(AnalysisOfHelpFiles, EntriesNamingOnlyAFragmentGetThePageHoldingIt) {
  Analyzed a("mend-fragments");
  std::vector<std::string> urls;
  for (int i = 0; i < a.conv.List.Count(); ++i) urls.push_back(ToUtf8(a.conv.List.Items(i)->Url));
  // The default topic before the help file's order; an anchor in another letter case is found;
  // the page of a single entry is shown whole.
  EXPECT_EQ(urls, (std::vector<std::string>{"manual_0.htm", "manual_1.htm", "manual_2.htm", "aaa.htm"}));
  EXPECT_TRUE(Has(a.Page("manual_1.htm"), "Press start")) << a.Page("manual_1.htm");
  EXPECT_FALSE(Has(a.Page("manual_1.htm"), "counts the parts")) << a.Page("manual_1.htm");
  EXPECT_TRUE(Has(a.Page("manual_2.htm"), "send it to us")) << a.Page("manual_2.htm");
}

TEST(AnalysisOfHelpFiles, APageNamedAgainLinksToWhereItIsPrinted) {
  Analyzed linked("mend-repeats");
  const TTitleList* again = linked.conv.List.Items(3);
  ASSERT_EQ(ToUtf8(again->Topic), "Widget");
  EXPECT_NE(ToUtf8(again->Url), "widget.htm");
  const std::string line = linked.Page(ToUtf8(again->Url));
  EXPECT_TRUE(Has(line, "<a href=\"#Bookmark1\">see 1.1</a>")) << line;
  EXPECT_FALSE(Has(line, "counts parts")) << line;

  Analyzed full("mend-repeats", true);
  EXPECT_EQ(ToUtf8(full.conv.List.Items(3)->Url), "widget.htm");
}

TEST(AnalysisOfHelpFiles, NavigationNamingTheNeighboursGoesTheTopicStays) {
  Analyzed a("mend-navigation");
  for (const auto& [page, own, neighbour] : std::vector<std::tuple<std::string, std::string, std::string>>{
           {"p0.htm", "belt carries the parts", ">Switch</a>"},
           {"p2.htm", "lamp lights when the count is full", ">Motor</a>"},
           {"p4.htm", "switch starts and stops", ">Counter</a>"}}) {
    const std::string text = a.Page(page);
    EXPECT_TRUE(Has(text, own)) << text;
    EXPECT_TRUE(Has(text, "See the page on the")) << text;  // a link in a sentence is content
    EXPECT_FALSE(Has(text, neighbour)) << text;             // the previous/next bar below
    EXPECT_FALSE(Has(text, ">Up</a>")) << text;
    EXPECT_FALSE(Has(text, "Retrieved from")) << text;
    EXPECT_FALSE(Has(text, "oldid")) << text;
  }
  // Per page: the "Up" cell and the footer read alike; the cells naming the neighbours do not.
  EXPECT_EQ(a.conv.RemovedBlocks.Shared, 10);
  EXPECT_EQ(a.conv.RemovedBlocks.Navigation, 10);
}

TEST(AnalysisOfHelpFiles, TextBesideTheMainElementStaysItsNavigationGoes) {
  Analyzed a("mend-beside");
  for (const auto& [page, main, beside, stamp, neighbour] :
       std::vector<std::tuple<std::string, std::string, std::string, std::string, std::string>>{
           {"p0.htm", "belt_8", "<p>RETURNS 0 on success.</p>", "Checked by Anna.", ">Motor</a>"},
           {"p1.htm", "motor_8", "<p>RETURNS 0 on success.</p>", "Tested on the old lathe.", ">Lamp</a>"},
           {"p2.htm", "LAMP_8", "<p>See also: <a href=\"#Bookmark0\">Belt</a>(see 1.).</p>", "Photos by Ivo.",
            ">Counter</a>"}}) {
    const std::string text = a.Page(page);
    EXPECT_TRUE(Has(text, main)) << text;
    EXPECT_TRUE(Has(text, beside)) << text;  // a short block beside the table or the listing
    EXPECT_TRUE(Has(text, stamp)) << text;   // the closing line, on this page only
    EXPECT_FALSE(Has(text, neighbour)) << text;  // the bar naming the neighbours, on every page
  }
  EXPECT_EQ(a.conv.RemovedBlocks.Beside, 4);
}

TEST(AnalysisOfHelpFiles, OnlyTheCaptionLeavesThePage) {
  Analyzed a("mend-caption");
  struct Case {
    const char* page;
    const char* kept;
    const char* caption;
  } cases[] = {
      // The caption and the sentence after it are paragraphs of one block.
      {"p0.htm", "<p>LoTW uses four kinds of files.</p>\n<ul><li>", "Files</p>"},
      {"p1.htm", "<p>To delete a Callsign Certificate,</p>\n<table class=\"steps\"><tr><td>1.</td>",
       "Deleting a certificate</p>"},
      {"p2.htm", "<p>Sign a log before you upload it;", "<h1>"},
      // Most pages open with their caption; this one opens with a tip, which stays.
      {"p5.htm", "<div class=\"tip\">If an upload fails, check the network first.</div>", "<h1>"},
  };
  for (const auto& c : cases) {
    const std::string text = a.Page(c.page);
    EXPECT_TRUE(Has(text, c.kept)) << text;
    EXPECT_FALSE(Has(text, c.caption)) << text;
  }
  EXPECT_EQ(a.conv.RemovedBlocks.Captions, 3);
}
