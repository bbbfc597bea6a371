// The style machinery of opened pages: values, selectors, shorthands and the cascade.
#include <gtest/gtest.h>

#include <deque>
#include <map>

#include "Word/CssCascade.h"
#include "platform/Files.h"
#include "support/TestSupport.h"

namespace qm::css {
namespace {

// A parsed page and the computed style of its elements, found by id.
class StyledPage {
 public:
  // The source text is kept in html_ because the gumbo parse tree points back into the buffer it
  // was given. Any doctype mode other than no-quirks counts as quirks, so a page with no doctype
  // gets the old-browser rules. An author sheet is added only when one is passed.
  StyledPage(const std::string& html, const std::string& sheet = "") : html_(html) {
    out_ = gumbo_parse(html_.c_str());
    quirks_ = out_->document->v.document.doc_type_quirks_mode != GUMBO_DOCTYPE_NO_QUIRKS;
    engine_ = std::make_unique<StyleEngine>(quirks_);
    if (!sheet.empty()) engine_->AddAuthorSheet(std::make_shared<const StyleSheet>(ParseStyleSheet(sheet)));
  }
  ~StyledPage() { gumbo_destroy_output(&kGumboDefaultOptions, out_); }
  // Computes the style of the element with this id by walking its ancestor chain from the root
  // down. Each element is computed with the style just produced for its parent, so inherited
  // values reach the element as they would in a full pass. The element must exist in the page.
  ComputedStyle Of(const std::string& id) const {
    std::vector<const GumboNode*> chain;
    const GumboNode* el = Find(out_->root, id);
    EXPECT_NE(el, nullptr) << id;
    // Prepending each ancestor leaves the chain ordered root first and the element itself last.
    for (const GumboNode* e = el; e; e = ParentElement(e)) chain.insert(chain.begin(), e);
    const ComputedStyle* parent = nullptr;
    // The address of each result is kept as the next element's parent, so this relies on the
    // reference from Compute staying valid after the call returns.
    for (const GumboNode* e : chain) parent = &engine_->Compute(e, parent, page_);
    return *parent;
  }
  bool quirks() const { return quirks_; }

 private:
  // Depth-first search in document order, so with duplicate ids the first element wins. It returns
  // at non-element nodes (text, comments), which have no id and no children to search.
  static const GumboNode* Find(const GumboNode* n, const std::string& id) {
    if (n->type != GUMBO_NODE_ELEMENT) return nullptr;
    const char* v = Attr(n, "id");
    if (v && id == v) return n;
    for (unsigned i = 0; i < n->v.element.children.length; ++i)
      if (auto* r = Find(static_cast<const GumboNode*>(n->v.element.children.data[i]), id)) return r;
    return nullptr;
  }
  std::string html_;
  GumboOutput* out_;
  bool quirks_;
  std::unique_ptr<StyleEngine> engine_;
  mutable PageStyles page_;
};

// Covers short and long hex, rgb() in numbers and percentages, names in any case, and hex without
// '#'. rgba() is accepted with alpha 0.9 but refused with alpha 0.1, and 'transparent' is refused.
// The 50% channel becomes 128: half of 255 is 127.5, rounded up.
TEST(HtmlImportCssTest, ColoursInEveryWrittenForm) {
  struct Case {
    const char* text;
    bool valid;
    uint8_t r, g, b;
  } cases[] = {
      {"#f00", true, 255, 0, 0},         {"#1A2b3C", true, 0x1A, 0x2B, 0x3C},
      {"rgb(10, 20, 30)", true, 10, 20, 30}, {"rgb(100%,0%,50%)", true, 255, 0, 128},
      {"Navy", true, 0, 0, 128},          {"ff8000", true, 255, 128, 0},
      {"rgba(1,2,3,0.9)", true, 1, 2, 3}, {"rgba(1,2,3,0.1)", false, 0, 0, 0},
      {"transparent", false, 0, 0, 0},    {"#12", false, 0, 0, 0},
      {"notacolour", false, 0, 0, 0},
  };
  for (auto& c : cases) {
    auto col = ParseColor(c.text);
    // ASSERT rather than EXPECT, so a wrong validity stops the case before the optional is
    // dereferenced.
    ASSERT_EQ(col.has_value(), c.valid) << c.text;
    if (c.valid) {
      EXPECT_EQ(*col, (Color{c.r, c.g, c.b})) << c.text;
    }
  }
}

TEST(HtmlImportCssTest, LengthsBecomePoints) {
  struct Case {
    const char* text;
    double points;  // at a 10pt font
  } cases[] = {{"16px", 12}, {"12pt", 12}, {"2em", 20}, {"1in", 72}, {"2.54cm", 72},
               {"50%", 5}, {"0", 0}, {"7", 5.25}};
  for (auto& c : cases) {
    auto l = ParseLength(c.text);
    ASSERT_TRUE(l) << c.text;
    EXPECT_NEAR(ToPoints(*l, 10), c.points, 1e-9) << c.text;
  }
  // Passing false forbids unitless numbers, so the bare "7" that was accepted above is refused
  // here.
  EXPECT_FALSE(ParseLength("7", false));
  EXPECT_FALSE(ParseLength("wide"));
  EXPECT_TRUE(ParseLength("auto")->IsAuto());
}

// Specificity is packed as one byte each for ids (bits 16 and up), classes, attributes and
// pseudo-classes (bits 8 to 15), and type selectors (low byte). For example "#main > ul li.x" has
// one id, one class and two tags, giving 0x010102. Pseudo-elements, in both the :: and the
// single-colon forms, are refused, as are dangling combinators and unknown symbols.
TEST(HtmlImportCssTest, SelectorsParseWithSpecificityAndRefuseWhatCannotApply) {
  struct Case {
    const char* text;
    bool valid;
    uint32_t specificity;
  } cases[] = {{"p", true, 0x000001},          {"div.note p", true, 0x000102},
               {"#main > ul li.x", true, 0x010102}, {"a:link", true, 0x000101},
               {"td[align=center]", true, 0x000101}, {"p::before", false, 0},
               {"p:after", false, 0},           {"> p", false, 0},
               {"p >", false, 0},               {"p $ q", false, 0}};
  for (auto& c : cases) {
    auto s = ParseSelector(c.text);
    ASSERT_EQ(s.has_value(), c.valid) << c.text;
    if (c.valid) {
      EXPECT_EQ(s->specificity, c.specificity) << c.text;
    }
  }
}

// Three margin values give left the same value as right. A border shorthand sets width, style and
// colour on all four sides; the test samples different sides. The font shorthand splits into
// style, weight, size and line-height and keeps the family list whole. The background colour is
// taken out of a value that also holds a url.
TEST(HtmlImportCssTest, ShorthandsExpandToTheirParts) {
  auto d = ParseDeclarations("margin: 1px 2px 3px; border: 2px dashed red; font: italic bold 12px/14px Arial, sans-serif; background: #ff0 url(x.png)");
  std::map<std::string, std::string> m;
  for (auto& x : d) m[x.property] = x.value;
  EXPECT_EQ(m["margin-top"], "1px");
  EXPECT_EQ(m["margin-right"], "2px");
  EXPECT_EQ(m["margin-bottom"], "3px");
  EXPECT_EQ(m["margin-left"], "2px");
  EXPECT_EQ(m["border-left-style"], "dashed");
  EXPECT_EQ(m["border-top-width"], "2px");
  EXPECT_EQ(m["border-bottom-color"], "red");
  EXPECT_EQ(m["font-style"], "italic");
  EXPECT_EQ(m["font-weight"], "bold");
  EXPECT_EQ(m["font-size"], "12px");
  EXPECT_EQ(m["line-height"], "14px");
  EXPECT_EQ(m["font-family"], "Arial, sans-serif");
  EXPECT_EQ(m["background-color"], "#ff0");
}

// The HTML comment markers around the sheet are ignored, as is the CSS comment that holds braces.
// Only the import with no media list is kept, so the print import is dropped. The print-only
// @media block is dropped, while the block for "screen, print" is kept. @font-face adds no rule,
// and the group "h1, h2" becomes two rules.
TEST(HtmlImportCssTest, SheetsKeepScreenRulesImportsAndSkipTheRest) {
  auto sheet = ParseStyleSheet(
      "<!-- @import url(\"base.css\"); @import 'print.css' print;\n"
      "/* a comment { color: red } */ p { color: blue }\n"
      "@media print { p { color: green } } @media screen, print { em { color: teal } }\n"
      "@font-face { font-family: x; src: url(x.ttf) } h1, h2 { margin: 0 } -->");
  EXPECT_EQ(sheet.imports, std::vector<std::string>{"base.css"});
  std::vector<std::string> tags;
  // The last compound is the one that must match the element itself, so its tag names the element
  // each rule styles.
  for (auto& r : sheet.rules) tags.push_back(r.selector.compounds.back().tag);
  EXPECT_EQ(tags, (std::vector<std::string>{"p", "em", "h1", "h2"}));
}

// Element a matches p (0,0,1), .note (0,1,0), div p.note (0,1,2) and #a (1,0,0); the id rule wins.
// Element b has no id colour rule, so its style attribute beats div p.note. Element c has two
// equal #c rules. The !important on p.note beats #b's normal weight. Element d gets its colour
// only from the font color attribute, which .blue overrides on e.
TEST(HtmlImportCssTest, CascadeOrdersOriginsSpecificityImportanceAndSourceOrder) {
  StyledPage page(
      "<html><body><div class=box id=outer><p id=a class=note>x</p>"
      "<p id=b class=note style='color: #010101'>y</p><p id=c class=note>z</p>"
      "<font id=d color=red>f</font><font id=e color=red class=blue>g</font></div></body></html>",
      "p { color: #aaaaaa } .note { color: #bbbbbb } #a { color: #cccccc }"
      "div p.note { color: #dddddd } #c { color: #eeeeee } #c { color: #0000ff }"
      "p.note { font-weight: bold !important } #b { font-weight: normal } .blue { color: blue }");
  EXPECT_EQ(page.Of("a").color, (Color{0xCC, 0xCC, 0xCC}));  // id beats class
  EXPECT_EQ(page.Of("b").color, (Color{1, 1, 1}));            // style= beats the sheet
  EXPECT_EQ(page.Of("c").color, (Color{0, 0, 255}));          // later of equals wins
  EXPECT_TRUE(page.Of("b").bold);                             // !important beats an id
  EXPECT_EQ(page.Of("d").color, (Color{255, 0, 0}));          // presentational attribute
  EXPECT_EQ(page.Of("e").color, (Color{0, 0, 255}));          // ...below any author rule
}

// The page has no doctype, so it parses in quirks mode. text-align and font-family are inherited.
// An h1 is 2em of 10pt, which is 20pt. In quirks mode the table cell starts again at the medium
// size but keeps the inherited family. A nested list item gets circle. Only an anchor with href is
// underlined. A div inside center gets centerBlocks.
TEST(HtmlImportCssTest, InheritanceDefaultsAndBrowserQuirks) {
  StyledPage page(
      "<html><body style='font-size: 10pt; font-family: Verdana'><div id=d style='text-align: right'>"
      "<span id=s>s</span><h1 id=h>h</h1><pre id=pre>p</pre><table><tr><td id=td>t</td></tr></table>"
      "<ul><li><ul><li id=li2>n</li></ul></li></ul><a id=link href='x'>l</a><a id=name name=n>n</a>"
      "<center><div id=cen>c</div></center></div></body></html>");
  ASSERT_TRUE(page.quirks());
  EXPECT_EQ(page.Of("s").textAlign, TextAlign::Right);
  EXPECT_EQ(page.Of("s").display, Display::Inline);
  EXPECT_EQ(page.Of("s").fontFamily, "Verdana");
  EXPECT_DOUBLE_EQ(page.Of("h").fontSizePt, 20);
  EXPECT_TRUE(page.Of("h").bold);
  EXPECT_EQ(page.Of("pre").whiteSpace, WhiteSpace::Pre);
  EXPECT_EQ(page.Of("pre").fontFamily, "Courier New");
  EXPECT_DOUBLE_EQ(page.Of("td").fontSizePt, 12);  // old pages: tables start at the medium size
  EXPECT_EQ(page.Of("td").fontFamily, "Verdana");
  EXPECT_EQ(page.Of("li2").listStyleType, "circle");
  EXPECT_TRUE(page.Of("link").underline);
  EXPECT_FALSE(page.Of("name").underline);
  EXPECT_TRUE(page.Of("cen").centerBlocks);
}

// Code at the default size comes out at 9.75pt, which is 13px at 0.75pt per pixel. Under an
// explicit 20px it keeps 20 times 0.75, which is 15pt, with no reduction.
TEST(HtmlImportCssTest, MonospaceTextIsDrawnSmallerOnlyAtKeywordSizes) {
  StyledPage page("<html><body><code id=a>a</code><p style='font-size:20px'><code id=b>b</code></p></body></html>");
  EXPECT_DOUBLE_EQ(page.Of("a").fontSizePt, 9.75);
  EXPECT_DOUBLE_EQ(page.Of("b").fontSizePt, 15);
}

// Every element of a parsed page, in document order.
void Elements(const GumboNode* n, std::vector<const GumboNode*>& out) {
  // Pre-order: each element is pushed before its children. The sharing test depends on this,
  // because it reads a parent's result before computing the child. Text and comment nodes end the
  // walk.
  if (n->type != GUMBO_NODE_ELEMENT) return;
  out.push_back(n);
  for (unsigned i = 0; i < n->v.element.children.length; ++i)
    Elements(static_cast<const GumboNode*>(n->v.element.children.data[i]), out);
}

// The styles an engine shares between elements and pages are those it works out afresh: alike
// elements under different ancestors, attributes, tables, links and ids that a rule names.
TEST(HtmlImportCssTest, SharedStylesAreThoseWorkedOutAfresh) {
  // The first sheet brings descendant, child, id, tag, attribute and :link selectors, each of
  // which can make alike elements differ. The second sheet uses adjacent-sibling and :first-child
  // rules.
  const char* sheets[] = {
      "div.box p { color: red } #named { font-size: 20px } td { color: green } a:link { color: blue }"
      "p[title] { font-style: italic } .box > span { font-weight: bold } ul li li { margin-left: 3px }",
      // A rule that looks at siblings: nothing may be shared then.
      "p + p { color: red } li:first-child { font-weight: bold }"};
  // The first page has no doctype and the second has one. The engine's quirks flag is set by the
  // loop, so each page is run under both flags.
  const char* pages[] = {
      "<html><body><div class=box><p>a</p><p title=t>b</p><span>c</span></div><p>d</p>"
      "<p id=named>e</p><p id=other>f</p><table border=2 cellpadding=4><tr><td>g</td></tr></table>"
      "<table><tr><td align=right>h</td></tr></table><a href='x'>i</a><a href='y'>j</a><a name=k>k</a>"
      "<ul><li>l<ul><li>m</li><li>n</li></ul></li></ul><font size=5 color=red><span>o</span></font></body></html>",
      "<!DOCTYPE html><html><body><p>a</p><p>b</p><div class=box><p id=named>c</p></div>"
      "<table border=0><tr><td>d</td></tr></table><ul><li>e</li><li>f</li></ul></body></html>"};
  // A single engine serves both rounds and both pages for a given sheet and flag, so anything it
  // shares or caches from earlier elements is reused and checked again.
  for (const char* css : sheets) {
    for (bool quirks : {true, false}) {
      StyleEngine engine(quirks);
      engine.AddAuthorSheet(std::make_shared<const StyleSheet>(ParseStyleSheet(css)));
      for (int round = 0; round < 2; ++round) {  // the second round finds the first one's styles
        for (const char* html : pages) {
          GumboOutput* out = gumbo_parse(html);
          PageStyles page;
          // Only an href of "x" counts as a link, so the two anchors with href differ in :link
          // state even though their tag is the same.
          page.isLink = [](const GumboNode* el) { return Attr(el, "href") && std::string(Attr(el, "href")) == "x"; };
          std::vector<const GumboNode*> els;
          Elements(out->root, els);
          std::map<const GumboNode*, const ComputedStyle*> shared;
          std::map<const GumboNode*, ComputedStyle> fresh;
          for (const GumboNode* el : els) {
            const GumboNode* p = ParentElement(el);
            // Because Elements lists parents first, shared[p] and fresh[p] are already filled. The
            // shared path goes through Compute and its reuse. The fresh path goes through
            // ComputeFresh and works everything out anew. The two results must be equal for every
            // element.
            shared[el] = &engine.Compute(el, p ? shared[p] : nullptr, page);
            fresh[el] = engine.ComputeFresh(el, p ? &fresh[p] : nullptr, page);
            EXPECT_TRUE(*shared[el] == fresh[el]) << css << " | " << html << " | " << TagName(el);
          }
          gumbo_destroy_output(&kGumboDefaultOptions, out);
        }
      }
    }
  }
}

// Reading an unchanged file twice gives the same parsed sheet object. The same text also gives one
// object. Rewriting the file with different text must give a new object holding the new rules. A
// missing file gives nullptr.
TEST(HtmlImportCssTest, SheetFilesAreParsedOnceUntilTheyChange) {
  qm::test::TempDir dir;
  auto file = dir.path() / "a.css";
  qm::test::WriteFile(file, "p { color: red }");
  StyleCache cache;
  const String name = FromNativePath(file);
  auto first = cache.SheetFile(name);
  ASSERT_TRUE(first);
  EXPECT_EQ(cache.SheetFile(name), first);
  EXPECT_EQ(cache.SheetText("p { color: red }"), cache.SheetText("p { color: red }"));
  // The new text has two declarations in one rule, so the checks below can tell a re-parse from
  // the cached sheet.
  qm::test::WriteFile(file, "p { color: blue; font-weight: bold }");
  auto second = cache.SheetFile(name);
  ASSERT_TRUE(second && second != first);
  ASSERT_EQ(second->rules.size(), 1u);
  EXPECT_EQ(second->rules[0].declarations.size(), 2u);
  EXPECT_EQ(cache.SheetFile(FromNativePath(dir.path() / "missing.css")), nullptr);
  // Pages that bring the same sheets share an engine.
  EXPECT_EQ(cache.Engine(true, {second}), cache.Engine(true, {second}));
  EXPECT_NE(cache.Engine(true, {second}), cache.Engine(false, {second}));
}

}  // namespace
}  // namespace qm::css
