/*
 * Computes CSS styles for elements of a Gumbo-parsed HTML tree. Index files every rule of the
 * user-agent, quirks and author sheets into id, class, tag or universal buckets by the rightmost
 * compound of its selector. Collect looks up an element's id, classes and tag in those buckets and
 * checks each candidate with the right-to-left matcher. ComputeFresh merges those rules with
 * presentational attributes and the inline style attribute, sorts them by a cascade key, and turns
 * the winning value of each property into a ComputedStyle that inherits from the parent's. When no
 * selector depends on siblings, Compute shares results across pages: it keys them by an element
 * signature and the parent style, under the engine's mutex.
 */
#include "Word/CssCascade.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qm::css {

namespace {

// What a browser shows before any author style: block boxes, heading sizes, list indents,
// the look of the inline phrase elements.
const char* kUserAgentSheet = R"CSS(
html, address, blockquote, body, center, div, figure, figcaption, footer, header, hr,
legend, listing, main, p, plaintext, pre, xmp, dl, dd, dt, ol, ul, menu, dir,
h1, h2, h3, h4, h5, h6, fieldset, article, aside, nav, section, hgroup, details, summary,
noframes { display: block }
head, script, style, title, meta, link, base, noscript, template, param, area, map, datalist,
input, select, textarea, button, option, optgroup, object, embed, applet, iframe, frame,
frameset, form, audio, video, canvas, svg, math { display: none }
li { display: list-item }
table { display: table }
caption { display: table-caption; text-align: center }
thead, tbody, tfoot { display: table-row-group; vertical-align: middle }
tr { display: table-row; vertical-align: middle }
td, th { display: table-cell; vertical-align: inherit; padding: 1px }
col { display: table-column }
colgroup { display: table-column-group }
th { font-weight: bold; text-align: center }
body { margin: 8px }
p, dl, xmp, plaintext, listing { margin-top: 1em; margin-bottom: 1em }
blockquote, figure { margin: 1em 40px }
address, em, i, cite, var, dfn { font-style: italic }
center { text-align: center }
h1 { font-size: 2em; margin-top: .67em; margin-bottom: .67em; font-weight: bold }
h2 { font-size: 1.5em; margin-top: .83em; margin-bottom: .83em; font-weight: bold }
h3 { font-size: 1.17em; margin-top: 1em; margin-bottom: 1em; font-weight: bold }
h4 { margin-top: 1.33em; margin-bottom: 1.33em; font-weight: bold }
h5 { font-size: .83em; margin-top: 1.67em; margin-bottom: 1.67em; font-weight: bold }
h6 { font-size: .67em; margin-top: 2.33em; margin-bottom: 2.33em; font-weight: bold }
pre, listing, xmp, plaintext { font-family: monospace; white-space: pre; margin-top: 1em; margin-bottom: 1em }
code, tt, kbd, samp { font-family: monospace }
dd { margin-left: 40px }
ul, ol, dir, menu { padding-left: 40px; margin-top: 1em; margin-bottom: 1em }
ol { list-style-type: decimal }
ul, dir, menu { list-style-type: disc }
ul ul, ol ul, dir ul, menu ul, ul dir, ul menu { list-style-type: circle }
ul ul ul, ul ol ul, ol ul ul, ol ol ul { list-style-type: square }
ul ul, ul ol, ol ul, ol ol, dl ul, dl ol, li ul, li ol { margin-top: 0; margin-bottom: 0 }
b, strong { font-weight: bold }
u, ins { text-decoration: underline }
s, strike, del { text-decoration: line-through }
sub { vertical-align: sub; font-size: smaller }
sup { vertical-align: super; font-size: smaller }
small { font-size: smaller }
big { font-size: larger }
a:link { color: #0000EE; text-decoration: underline }
hr { border-top: 1px inset gray; border-bottom: 1px inset gray; margin-top: .5em; margin-bottom: .5em }
mark { background-color: yellow; color: black }
nobr { white-space: nowrap }
)CSS";

// Tables do not inherit the surrounding text's font size and weight in old pages.
const char* kQuirksSheet = R"CSS(
table { font-size: medium; font-weight: normal; font-style: normal; white-space: normal; text-align: left }
)CSS";

// Splits list on space, tab, CR, LF and form feed and reports whether any piece equals word; runs
// of separators give no empty pieces, so HasWord("a  b", "b", false) is true, and a null list
// never matches.
bool HasWord(const char* list, const std::string& word, bool anyCase) {
  if (!list) return false;
  std::string_view l(list);
  size_t i = 0;
  while (i < l.size()) {
    while (i < l.size() && std::strchr(" \t\r\n\f", l[i])) ++i;
    size_t j = i;
    while (j < l.size() && !std::strchr(" \t\r\n\f", l[j])) ++j;
    if (j > i) {
      std::string_view w = l.substr(i, j - i);
      if (anyCase ? IEquals(w, word) : w == word) return true;
    }
    i = j;
  }
  return false;
}

// Walks back from the element's own index to the nearest earlier sibling that is an element or
// template, skipping text and comment nodes. It returns null for the first such child. The
// :first-child test and the + and ~ combinators rely on it.
const GumboNode* PreviousElement(const GumboNode* el) {
  const GumboNode* p = el->parent;
  if (!p || (p->type != GUMBO_NODE_ELEMENT && p->type != GUMBO_NODE_DOCUMENT)) return nullptr;
  const GumboVector& kids =
      p->type == GUMBO_NODE_ELEMENT ? p->v.element.children : p->v.document.children;
  // Counting with i-- > 0 visits index-1 down to 0 and stops before the unsigned index can wrap.
  for (size_t i = el->index_within_parent; i-- > 0;) {
    auto* k = static_cast<const GumboNode*>(kids.data[i]);
    if (k->type == GUMBO_NODE_ELEMENT || k->type == GUMBO_NODE_TEMPLATE) return k;
  }
  return nullptr;
}

// Mirror of PreviousElement, looking forward; used only by :last-child, and it gives null when the
// parent is not an element.
const GumboNode* NextElement(const GumboNode* el) {
  const GumboNode* p = el->parent;
  if (!p || p->type != GUMBO_NODE_ELEMENT) return nullptr;
  const GumboVector& kids = p->v.element.children;
  for (size_t i = el->index_within_parent + 1; i < kids.length; ++i) {
    auto* k = static_cast<const GumboNode*>(kids.data[i]);
    if (k->type == GUMBO_NODE_ELEMENT || k->type == GUMBO_NODE_TEMPLATE) return k;
  }
  return nullptr;
}

// Applies one attribute selector. The op character picks the test, and 0 stands for a bare [name]
// presence test.
bool MatchAttribute(const AttributeCondition& c, const GumboNode* el) {
  const char* v = Attr(el, c.name.c_str());
  // A missing attribute fails every operator, including plain presence; an attribute that is
  // present but empty still passes op 0.
  if (!v) return false;
  std::string_view s(v);
  const std::string& w = c.value;
  switch (c.op) {
    case 0:
      return true;
    case '=':
      return s == w;
    case '~':
      return HasWord(v, w, false);
    case '|':
      // Exact match, or the value followed by a hyphen: [lang|=en] matches "en" and "en-US" but
      // not "english".
      return s == w || (s.size() > w.size() && s.substr(0, w.size()) == w && s[w.size()] == '-');
    case '^':
      // For ^, $ and * an empty selector value never matches, so [title^=""] selects nothing.
      return !w.empty() && s.substr(0, w.size()) == w;
    case '$':
      return !w.empty() && s.size() >= w.size() && s.substr(s.size() - w.size()) == w;
    case '*':
      return !w.empty() && s.find(w) != std::string_view::npos;
  }
  return false;
}

// Every condition of one compound must hold. Tag, ids, classes, attributes, :first-child,
// :last-child and :link are checked in turn, and the first failure returns false.
bool MatchCompound(const Compound& c, const GumboNode* el, const MatchOptions& mo) {
  const bool quirks = mo.quirks;
  if (c.never) return false;
  if (!c.tag.empty() && TagName(el) != c.tag) return false;
  for (auto& id : c.ids) {
    const char* v = Attr(el, "id");
    // In quirks mode the id and class tests ignore case; attribute values below stay
    // case-sensitive in both modes.
    if (!v || !(quirks ? IEquals(v, id) : id == v)) return false;
  }
  if (!c.classes.empty()) {
    const char* cls = Attr(el, "class");
    for (auto& k : c.classes)
      if (!HasWord(cls, k, quirks)) return false;
  }
  for (auto& a : c.attributes)
    if (!MatchAttribute(a, el)) return false;
  if (c.firstChild && PreviousElement(el)) return false;
  if (c.lastChild && NextElement(el)) return false;
  // Link state comes from the caller's isLink callback when one is set; without it, an a element
  // carrying href counts as a link.
  if (c.link && !(mo.isLink ? mo.isLink(el) : (TagName(el) == "a" && Attr(el, "href")))) return false;
  return true;
}

// Matches compounds[0..k] with compounds[k] on el.
bool MatchFrom(const Selector& s, int k, const GumboNode* el, const MatchOptions& quirks) {
  // Matching runs right to left: compounds[k] must match el, then combinators[k-1] decides where
  // compounds[k-1] is sought. For "ul li > a", a is tested on el first, then li on el's parent
  // element, then ul on each further ancestor.
  if (!MatchCompound(s.compounds[size_t(k)], el, quirks)) return false;
  if (k == 0) return true;
  switch (s.combinators[size_t(k - 1)]) {
    case Combinator::Child: {
      const GumboNode* p = ParentElement(el);
      return p && MatchFrom(s, k - 1, p, quirks);
    }
    // Descendant and Sibling combinators backtrack: if the rest of the selector fails at one
    // ancestor or earlier sibling, the next one further out is tried.
    case Combinator::Descendant:
      for (const GumboNode* p = ParentElement(el); p; p = ParentElement(p))
        if (MatchFrom(s, k - 1, p, quirks)) return true;
      return false;
    case Combinator::Adjacent: {
      const GumboNode* p = PreviousElement(el);
      return p && MatchFrom(s, k - 1, p, quirks);
    }
    case Combinator::Sibling:
      for (const GumboNode* p = PreviousElement(el); p; p = PreviousElement(p))
        if (MatchFrom(s, k - 1, p, quirks)) return true;
      return false;
  }
  return false;
}

// Each built-in sheet is parsed once, on first use, and lives for the whole program, so the rule
// and declaration pointers that Index keeps stay valid.
const StyleSheet& UserAgentSheet() {
  static const StyleSheet sheet = ParseStyleSheet(kUserAgentSheet);
  return sheet;
}
const StyleSheet& QuirksSheet() {
  static const StyleSheet sheet = ParseStyleSheet(kQuirksSheet);
  return sheet;
}

// ---- Value computation ----------------------------------------------------------------------

double KeywordFontSize(const std::string& v) {
  // Maps the absolute size keywords to their pixel sizes and converts them to points at 0.75pt per
  // pixel, so "medium" gives 16 × 0.75 = 12pt. It returns -1 for anything else, and callers test
  // for a positive result.
  static const struct {
    const char* k;
    double px;
  } sizes[] = {{"xx-small", 9}, {"x-small", 10}, {"small", 13}, {"medium", 16},
               {"large", 18}, {"x-large", 24}, {"xx-large", 32}, {"xxx-large", 48}};
  for (auto& s : sizes)
    if (v == s.k) return s.px * 0.75;
  return -1;
}

// Gives a border width in points. The keywords are the 1px, 3px and 5px widths (0.75, 2.25 and
// 3.75pt). Unparsable, percent and auto values fall back to medium, and negative lengths become 0.
double BorderWidth(const std::string& v, double fontPt) {
  std::string l = ToLowerAscii(v);
  if (l == "thin") return 0.75;
  if (l == "medium") return 2.25;
  if (l == "thick") return 3.75;
  auto len = ParseLength(l);
  if (!len || len->IsPercent() || len->IsAuto()) return 2.25;
  return std::max(0.0, ToPoints(*len, fontPt));
}

// Only the first listed family counts, compared without case; "monospace, serif" is true, while
// "Courier, monospace" is false.
bool IsMonospaceFirst(const std::string& family) {
  auto fams = SplitCommas(family);
  return !fams.empty() && ToLowerAscii(fams[0]) == "monospace";
}

}  // namespace

// ---- Element helpers ------------------------------------------------------------------------------

std::string TagName(const GumboNode* el) {
  // Gives a lowercase tag name, or an empty string for non-elements, so tag selectors never match
  // text or document nodes.
  if (!el || (el->type != GUMBO_NODE_ELEMENT && el->type != GUMBO_NODE_TEMPLATE)) return {};
  const GumboElement& e = el->v.element;
  if (e.tag != GUMBO_TAG_UNKNOWN) return gumbo_normalized_tagname(e.tag);
  GumboStringPiece piece = e.original_tag;
  // For tags Gumbo does not know, the piece is narrowed from the original source text to the bare
  // tag name before it is lowercased.
  gumbo_tag_from_original_text(&piece);
  return ToLowerAscii(std::string_view(piece.data, piece.length));
}

// Returns the raw attribute value, or null when the attribute is absent or the node is not an
// element or template.
const char* Attr(const GumboNode* el, const char* name) {
  if (!el || (el->type != GUMBO_NODE_ELEMENT && el->type != GUMBO_NODE_TEMPLATE)) return nullptr;
  const GumboAttribute* a = gumbo_get_attribute(&el->v.element.attributes, name);
  return a ? a->value : nullptr;
}

// Stops at the document node, so the root element has no parent element and every upward walk ends
// there.
const GumboNode* ParentElement(const GumboNode* el) {
  const GumboNode* p = el ? el->parent : nullptr;
  return p && (p->type == GUMBO_NODE_ELEMENT || p->type == GUMBO_NODE_TEMPLATE) ? p : nullptr;
}

// A selector with no compounds never matches; otherwise matching starts from its rightmost
// compound.
bool Matches(const Selector& s, const GumboNode* el, const MatchOptions& options) {
  return !s.compounds.empty() && MatchFrom(s, int(s.compounds.size()) - 1, el, options);
}

// Gives the first usable family name with matching outer quotes stripped. Generic families map to
// fixed concrete font names, so "'My Font', serif" yields "My Font" and "serif" alone yields
// "Times New Roman". An empty result means the caller keeps the inherited family.
std::string FirstFontFamily(const std::string& value) {
  for (auto& f : SplitCommas(value)) {
    std::string name(Trim(f));
    if (name.size() >= 2 && (name.front() == '"' || name.front() == '\'') && name.back() == name.front())
      name = std::string(Trim(name.substr(1, name.size() - 2)));
    if (name.empty()) continue;
    std::string l = ToLowerAscii(name);
    // inherit and initial give the empty result, which leaves the inherited family in place.
    if (l == "inherit" || l == "initial") return {};
    if (l == "serif") return "Times New Roman";
    if (l == "sans-serif" || l == "system-ui") return "Arial";
    if (l == "monospace") return "Courier New";
    if (l == "cursive") return "Comic Sans MS";
    if (l == "fantasy") return "Impact";
    return name;
  }
  return {};
}

// ---- Presentational attributes ------------------------------------------------------------------

void PresentationalHints(const GumboNode* el, std::vector<Declaration>& out) {
  // Turns legacy HTML attributes into CSS declarations appended to out. They go through
  // ExpandDeclaration as non-important, so shorthands such as border and padding become longhands.
  // ComputeFresh ranks them above user-agent rules and below author rules, and among themselves a
  // later add overrides an earlier one.
  const std::string tag = TagName(el);
  auto add = [&](const char* prop, const std::string& value) {
    ExpandDeclaration(prop, value, false, out);
  };
  // Turns a length attribute into CSS text. Percentages stay percentages, and bare numbers become
  // pixels with std::to_string's six decimals: width="120" gives "120.000000px". Auto or
  // unparsable values give an empty string, which callers skip.
  auto px = [](const char* v) -> std::string {
    auto l = ParseLength(v);
    if (!l || l->IsAuto()) return {};
    if (l->IsPercent()) return std::to_string(l->value) + "%";
    return std::to_string(l->value) + "px";
  };
  if (const char* a = Attr(el, "align")) {
    std::string v = ToLowerAscii(Trim(a));
    if (tag == "img" || tag == "object" || tag == "applet" || tag == "embed" || tag == "iframe") {
      if (v == "left" || v == "right") add("float", v);
      else if (v == "middle" || v == "absmiddle" || v == "center") add("vertical-align", "middle");
      else if (v == "top" || v == "texttop") add("vertical-align", "top");
    } else if (tag == "table") {
      if (v == "left" || v == "right") add("float", v);
      else if (v == "center") add("margin-left", "auto"), add("margin-right", "auto");
    } else if (tag == "hr") {
      if (v == "left") add("margin-right", "auto"), add("margin-left", "0");
      else if (v == "right") add("margin-left", "auto"), add("margin-right", "0");
      else add("margin-left", "auto"), add("margin-right", "auto");
    } else if (tag == "caption") {
      if (v == "left" || v == "right" || v == "center") add("text-align", v);
    } else if (v == "left" || v == "right" || v == "center" || v == "justify" || v == "middle") {
      // Block elements written align=center also centre the tables inside, as browsers do.
      if (v == "middle") v = "center";
      // Cells get plain center. Other elements get -webkit-center, which ComputeFresh turns into
      // centerBlocks so that nested tables are centred too.
      add("text-align", (v == "center" && tag != "td" && tag != "th" && tag != "tr") ? "-webkit-center" : v);
    }
  }
  if (const char* v = Attr(el, "valign")) {
    std::string l = ToLowerAscii(Trim(v));
    if (l == "top" || l == "middle" || l == "bottom" || l == "baseline") add("vertical-align", l);
  }
  if (tag == "center") add("text-align", "-webkit-center");
  if (const char* v = Attr(el, "bgcolor"))
    if (tag == "table" || tag == "tr" || tag == "td" || tag == "th" || tag == "tbody" ||
        tag == "thead" || tag == "tfoot")
      add("background-color", v);
  if (const char* v = Attr(el, "background"))
    (void)v;  // picture backgrounds are not carried
  if (tag == "font" || tag == "basefont") {
    if (const char* v = Attr(el, "face")) add("font-family", v);
    if (const char* v = Attr(el, "color")) add("color", v);
    // A leading sign is relative to the base size 3: size="+2" gives 5 and "x-large", and
    // size="-1" gives 2 and "small". The result is clamped to 1..7 before indexing the keyword
    // table.
    if (const char* v = Attr(el, "size")) {
      std::string s(Trim(v));
      int n = 0;
      if (!s.empty() && (s[0] == '+' || s[0] == '-'))
        n = 3 + std::atoi(s.c_str());
      else
        n = std::atoi(s.c_str());
      // The size applies only when the trimmed value ends in a digit, so a value such as "3em" is
      // ignored.
      if (!s.empty() && (std::isdigit(static_cast<unsigned char>(s.back())))) {
        static const char* sizes[] = {"x-small", "x-small", "small", "medium", "large",
                                      "x-large", "xx-large", "xxx-large"};
        n = std::clamp(n, 1, 7);
        add("font-size", sizes[n]);
      }
    }
  }
  if (tag == "body") {
    if (const char* v = Attr(el, "text")) add("color", v);
  }
  if (const char* v = Attr(el, "width")) {
    if (tag == "table" || tag == "td" || tag == "th" || tag == "img" || tag == "col" ||
        tag == "colgroup" || tag == "hr" || tag == "pre") {
      std::string w = px(v);
      if (!w.empty() && w[0] != '-') add("width", w);
    }
  }
  if (const char* v = Attr(el, "height")) {
    if (tag == "table" || tag == "td" || tag == "th" || tag == "tr" || tag == "img") {
      std::string h = px(v);
      if (!h.empty() && h[0] != '-') add("height", h);
    }
  }
  // Cells look up to the nearest table ancestor for border, rules and cellpadding. Nested tables
  // therefore affect only their own cells.
  if (tag == "td" || tag == "th") {
    if (Attr(el, "nowrap")) add("white-space", "nowrap");
    // The table's border and padding attributes reach its cells.
    const GumboNode* t = ParentElement(el);
    while (t && TagName(t) != "table") t = ParentElement(t);
    if (t) {
      if (const char* b = Attr(t, "border")) {
        auto l = ParseLength(b);
        // Cells get a 1px inset border when the table's border is empty, unparsable or positive;
        // border="0" leaves the cells bare.
        if (!l || l->value > 0 || (std::string_view(b).empty()))
          add("border", "1px inset #808080");
      }
      if (const char* r = Attr(t, "rules")) {
        std::string rv = ToLowerAscii(r);
        if (rv == "all" || rv == "rows" || rv == "cols" || rv == "groups") add("border", "1px solid #808080");
      }
      if (const char* p = Attr(t, "cellpadding")) {
        std::string pp = px(p);
        if (!pp.empty() && pp[0] != '-') add("padding", pp);
      }
    }
  }
  if (tag == "table") {
    if (const char* b = Attr(el, "border")) {
      auto l = ParseLength(b);
      // An empty or unparsable table border counts as 1. border="3" becomes "3.000000px outset
      // #808080", and bordercolor is only applied when the width is positive.
      double w = l ? l->value : 1;
      if (std::string_view(b).empty()) w = 1;
      if (w > 0) {
        add("border", std::to_string(w) + "px outset #808080");
        if (const char* c = Attr(el, "bordercolor")) add("border-color", c);
      }
    }
  }
  // A cell takes the table's bordercolor whenever the table has any border attribute. This add
  // comes after the cell's border shorthand, so it wins over the #808080 from that shorthand.
  if (tag == "td" || tag == "th") {
    const GumboNode* t = ParentElement(el);
    while (t && TagName(t) != "table") t = ParentElement(t);
    if (const char* c = t ? Attr(t, "bordercolor") : nullptr)
      if (Attr(t, "border")) add("border-color", c);
  }
  if (tag == "img") {
    if (const char* b = Attr(el, "border")) {
      auto l = ParseLength(b);
      if (l && l->value > 0) add("border", std::to_string(l->value) + "px solid");
    }
    if (const char* h = Attr(el, "hspace")) {
      std::string v = px(h);
      if (!v.empty()) add("margin-left", v), add("margin-right", v);
    }
    if (const char* h = Attr(el, "vspace")) {
      std::string v = px(h);
      if (!v.empty()) add("margin-top", v), add("margin-bottom", v);
    }
  }
  if (tag == "hr") {
    const char* color = Attr(el, "color");
    if (color) add("border-color", color), add("border-style", "solid");
    // noshade forces a solid rule, in the color attribute if given, else gray; coming after the
    // color branch, it overrides nothing but the style.
    if (Attr(el, "noshade")) add("border-style", "solid"), add("border-color", color ? color : "gray");
    if (const char* s = Attr(el, "size")) {
      auto l = ParseLength(s);
      // The bottom border carries the extra thickness: size="4" adds a 3px bottom border width,
      // and sizes of 1 or less add nothing.
      if (l && l->value > 1) add("border-bottom-width", std::to_string(l->value - 1) + "px");
    }
  }
  if (tag == "ol" || tag == "ul" || tag == "li") {
    if (const char* t = Attr(el, "type")) {
      std::string v(Trim(t));
      const char* css = nullptr;
      // The numeric and letter types are case-sensitive (a is lower-alpha, A is upper-alpha). The
      // bullet keywords are compared without case.
      if (v == "1") css = "decimal";
      else if (v == "a") css = "lower-alpha";
      else if (v == "A") css = "upper-alpha";
      else if (v == "i") css = "lower-roman";
      else if (v == "I") css = "upper-roman";
      else {
        std::string l = ToLowerAscii(v);
        if (l == "disc" || l == "circle" || l == "square" || l == "none") css = nullptr, add("list-style-type", l);
      }
      if (css) add("list-style-type", css);
    }
  }
  if (tag == "p" || tag == "div" || tag == "h1" || tag == "h2" || tag == "h3" || tag == "h4" ||
      tag == "h5" || tag == "h6") {
    // nothing beyond align
  }
}

// ---- The engine ---------------------------------------------------------------------------------

StyleEngine::StyleEngine(bool quirks) : quirks_(quirks) {
  // User-agent rules and, in quirks mode, the quirks table rules are indexed as origin 0. The
  // quirks rules get later order numbers, so on equal specificity they beat the user-agent rules.
  Index(UserAgentSheet(), 0);
  if (quirks) Index(QuirksSheet(), 0);
}

StyleEngine::~StyleEngine() = default;

// The engine holds the shared pointer for its whole life because the IndexedRule entries point
// into the sheet's rules. Author sheets are origin 2, and each added sheet ranks after those
// before it.
void StyleEngine::AddAuthorSheet(std::shared_ptr<const StyleSheet> sheet) {
  sheets_.push_back(std::move(sheet));
  Index(*sheets_.back(), 2);
}

// Each rule must have at least one compound, because the bucket comes from compounds.back().
// order_ grows across every sheet the engine indexes, so it serves as global source order for the
// cascade.
void StyleEngine::Index(const StyleSheet& sheet, int origin) {
  auto key = [&](const std::string& k) { return quirks_ ? ToLowerAscii(k) : k; };
  for (auto& r : sheet.rules) {
    IndexedRule ir{&r.selector, &r.declarations, origin, order_++};
    // Each rule goes into exactly one bucket, chosen by the rightmost compound's first id, else
    // its first class, else its tag, else the universal list. Collect must look the element up
    // with the same keys, and in quirks mode ids and classes are lowercased on both sides.
    const Compound& last = r.selector.compounds.back();
    if (!last.ids.empty())
      byId_[key(last.ids[0])].push_back(ir);
    else if (!last.classes.empty())
      byClass_[key(last.classes[0])].push_back(ir);
    else if (!last.tag.empty())
      byTag_[last.tag].push_back(ir);
    else
      universal_.push_back(ir);
    // Any +, ~, :first-child or :last-child makes an element's style depend on its siblings, which
    // SignatureOf does not capture, so this flag turns off memoisation in Compute.
    for (const Combinator c : r.selector.combinators)
      if (c == Combinator::Adjacent || c == Combinator::Sibling) siblingRules_ = true;
    for (const Compound& c : r.selector.compounds) {
      if (c.firstChild || c.lastChild) siblingRules_ = true;
      for (const std::string& id : c.ids) selectorIds_.insert(key(id));
      for (const AttributeCondition& a : c.attributes)
        if (std::find(selectorAttributes_.begin(), selectorAttributes_.end(), a.name) == selectorAttributes_.end())
          selectorAttributes_.push_back(a.name);
    }
  }
}

// Gathers every indexed rule whose selector matches el, by probing the id, class and tag buckets
// and always the universal list. Since each rule sits in only one bucket, no rule is found twice.
// The output is in bucket order; ComputeFresh sorts it into cascade order.
void StyleEngine::Collect(const GumboNode* el, const MatchOptions& match, std::vector<IndexedRule>& out) const {
  auto consider = [&](const std::vector<IndexedRule>& rules) {
    for (auto& r : rules)
      if (Matches(*r.selector, el, match)) out.push_back(r);
  };
  auto key = [&](std::string_view k) { return quirks_ ? ToLowerAscii(k) : std::string(k); };
  if (const char* id = Attr(el, "id")) {
    auto it = byId_.find(key(id));
    if (it != byId_.end()) consider(it->second);
  }
  if (const char* cls = Attr(el, "class")) {
    std::vector<std::string> seen;
    std::string_view l(cls);
    size_t i = 0;
    while (i < l.size()) {
      while (i < l.size() && std::strchr(" \t\r\n\f", l[i])) ++i;
      size_t j = i;
      while (j < l.size() && !std::strchr(" \t\r\n\f", l[j])) ++j;
      if (j > i) {
        std::string k = key(l.substr(i, j - i));
        // Repeated class names, as in class="x x", are probed once, so a class rule is not
        // collected twice.
        if (std::find(seen.begin(), seen.end(), k) == seen.end()) {
          seen.push_back(k);
          auto it = byClass_.find(k);
          if (it != byClass_.end()) consider(it->second);
        }
      }
      i = j;
    }
  }
  auto it = byTag_.find(TagName(el));
  if (it != byTag_.end()) consider(it->second);
  consider(universal_);
}

namespace {
// The attributes that presentational hints read (of the element itself, or of the table around
// a cell, which the parent's signature carries).
const char* const kHintAttributes[] = {"align", "valign", "bgcolor", "face", "color", "size", "text",
                                       "width", "height", "nowrap", "border", "rules", "cellpadding",
                                       "bordercolor", "hspace", "vspace", "noshade", "type", "class", "style"};

// An absent attribute adds nothing, while an empty one adds "name=", so the two give different
// signatures. The trailing NUL keeps "a=bc" apart from "a=b" followed by "c".
void AddToSignature(std::string& sig, const char* name, const char* value) {
  if (!value) return;
  sig += name;
  sig += '=';
  sig += value;
  sig += '\0';
}
}  // namespace

// Gives a number that is equal for two elements exactly when their tag, link state, hint
// attributes, selector-named attributes and selector-named ids match, recursively along their
// ancestor chains. The parent's number forms the prefix, so equal numbers imply matching
// ancestors, and descendant or child selectors treat both elements alike. Results are cached per
// page, and signatures_ assigns numbers across all pages; Compute calls this under the mutex.
uint32_t StyleEngine::SignatureOf(const GumboNode* el, PageStyles& page) const {
  if (auto it = page.signatures.find(el); it != page.signatures.end()) return it->second;
  const GumboNode* parent = ParentElement(el);
  // The root element uses UINT32_MAX as its parent number, a value never assigned while fewer than
  // that many signatures exist.
  const uint32_t parentSig = parent ? SignatureOf(parent, page) : UINT32_MAX;
  std::string sig(reinterpret_cast<const char*>(&parentSig), sizeof parentSig);
  sig += TagName(el);
  sig += '\0';
  const bool link = page.isLink ? page.isLink(el) : (TagName(el) == "a" && Attr(el, "href"));
  sig += link ? '1' : '0';
  for (const char* name : kHintAttributes) AddToSignature(sig, name, Attr(el, name));
  for (const std::string& name : selectorAttributes_) AddToSignature(sig, name.c_str(), Attr(el, name.c_str()));
  // An id counts only where a selector names it: other ids would make every element unique.
  if (const char* id = Attr(el, "id"); id && selectorIds_.count(quirks_ ? ToLowerAscii(id) : std::string(id)))
    AddToSignature(sig, "id", id);
  // A new signature gets the map's size before insertion, so numbers run 0, 1, 2 … in first-seen
  // order; an existing one keeps its number.
  auto [it, added] = signatures_.try_emplace(std::move(sig), uint32_t(signatures_.size()));
  page.signatures.emplace(el, it->second);
  return it->second;
}

// Returns a reference that stays valid: memo entries live in unique_ptrs owned by the engine, and
// unshared styles live in page.own. ComputeFresh runs while the lock is held, so concurrent misses
// are serialised.
const ComputedStyle& StyleEngine::Compute(const GumboNode* el, const ComputedStyle* parent, PageStyles& page) const {
  if (!siblingRules_) {
    std::lock_guard lock(mutex_);
    // Memoising needs a parent that is itself a shared memo entry, or none. A parent kept in
    // page.own belongs to one page, so its pointer cannot key a shared entry, and its whole
    // subtree is computed fresh.
    if (!parent || shared_.count(parent)) {
      MemoKey key{SignatureOf(el, page), parent};
      auto it = memo_.find(key);
      if (it == memo_.end()) {
        auto cs = std::make_unique<ComputedStyle>(ComputeFresh(el, parent, page));
        shared_.insert(cs.get());
        it = memo_.emplace(key, std::move(cs)).first;
      }
      return *it->second;
    }
  }
  // With sibling-dependent rules, or under an unshared parent, each element gets its own style
  // stored with the page.
  return page.own.emplace_back(ComputeFresh(el, parent, page));
}

// Builds one element's style from scratch. It collects matching rules, hints and inline
// declarations and orders them by cascade key. Then, property by property, it either keeps the
// parent's value for inherited properties or applies the winning declared value.
ComputedStyle StyleEngine::ComputeFresh(const GumboNode* el, const ComputedStyle* parent, const PageStyles& page) const {
  // Gather the declarations that reach the element, in cascade order (later wins).
  struct Entry {
    const Declaration* d;
    uint64_t key;
  };
  std::vector<IndexedRule> rules;
  MatchOptions match;
  match.quirks = quirks_;
  match.isLink = page.isLink;
  Collect(el, match, rules);
  std::vector<Declaration> hints, inlineDecls;
  PresentationalHints(el, hints);
  if (const char* st = Attr(el, "style")) inlineDecls = ParseDeclarations(st);

  std::vector<Entry> entries;
  // Bit 62 holds importance, bits 56 and up the origin, bits 24 and up the specificity, and the
  // low 24 bits the source order, which wraps after 16,777,215 rules. A non-important author rule
  // with specificity 10 and order 5 gets (2 << 56) | (10 << 24) | 5, and any inline declaration
  // (origin 3) sorts above it.
  auto keyOf = [](bool important, int origin, uint32_t specificity, int order) {
    // important author > inline > author rules > hints > user agent
    return (uint64_t(important ? 1 : 0) << 62) | (uint64_t(origin) << 56) | (uint64_t(specificity) << 24) |
           uint64_t(order & 0xFFFFFF);
  };
  for (auto& r : rules)
    for (auto& d : *r.declarations)
      entries.push_back({&d, keyOf(d.important && r.origin == 2, r.origin, r.selector->specificity, r.order)});
  for (auto& d : hints) entries.push_back({&d, keyOf(false, 1, 0, 0)});
  for (auto& d : inlineDecls) entries.push_back({&d, keyOf(d.important, 3, 0, 0)});
  // Declarations from one rule, and all hints or all inline declarations, share a key, so the
  // stable sort keeps their written order and the last of them wins.
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });

  std::unordered_map<std::string, std::string> declared;
  // Entries are in ascending key order, so each later write replaces the value, and declared ends
  // up holding the winner for each property.
  for (auto& e : entries) declared[e.d->property] = e.d->value;
  auto get = [&](const char* p) -> const std::string* {
    auto it = declared.find(p);
    return it == declared.end() ? nullptr : &it->second;
  };

  static const ComputedStyle kInitial;
  ComputedStyle cs;
  // The root element inherits from a default-constructed style.
  const ComputedStyle& par = parent ? *parent : kInitial;
  // Inherited values start from the parent.
  cs.fontFamily = par.fontFamily;
  cs.fontSizePt = par.fontSizePt;
  cs.bold = par.bold;
  cs.italic = par.italic;
  cs.smallCaps = par.smallCaps;
  cs.color = par.color;
  cs.textAlign = par.textAlign;
  cs.whiteSpace = par.whiteSpace;
  cs.listStyleType = par.listStyleType;
  cs.textTransform = par.textTransform;
  cs.hidden = par.hidden;
  cs.textIndentPt = par.textIndentPt;
  cs.lineHeight = par.lineHeight;
  cs.lineHeightPt = par.lineHeightPt;
  cs.underline = par.underline;
  cs.strike = par.strike;
  cs.centerBlocks = par.centerBlocks;
  cs.sizeFromKeyword = par.sizeFromKeyword;
  cs.monoScaled = par.monoScaled;

  auto isInherit = [](const std::string* v) { return v && IEquals(Trim(*v), "inherit"); };
  auto isInitial = [](const std::string* v) { return v && IEquals(Trim(*v), "initial"); };

  // display
  std::string tag = TagName(el);
  // display is not inherited. An unrecognised value, including inherit, leaves the default, and
  // flex, grid and flow-root are treated as plain blocks.
  if (auto v = get("display")) {
    std::string d = ToLowerAscii(Trim(*v));
    static const struct {
      const char* k;
      Display d;
    } map[] = {{"inline", Display::Inline}, {"block", Display::Block}, {"list-item", Display::ListItem},
               {"inline-block", Display::InlineBlock}, {"table", Display::Table},
               {"inline-table", Display::Table}, {"table-row-group", Display::TableRowGroup},
               {"table-header-group", Display::TableRowGroup}, {"table-footer-group", Display::TableRowGroup},
               {"table-row", Display::TableRow}, {"table-cell", Display::TableCell},
               {"table-caption", Display::TableCaption}, {"table-column", Display::TableColumn},
               {"table-column-group", Display::TableColumnGroup}, {"none", Display::None},
               {"flex", Display::Block}, {"grid", Display::Block}, {"inline-flex", Display::InlineBlock},
               {"flow-root", Display::Block}, {"contents", Display::Inline}};
    for (auto& m : map)
      if (d == m.k) cs.display = m.d;
  }

  // font-size first: em lengths below depend on it.
  if (auto v = get("font-size"); v && !isInherit(v)) {
    // initial is read as medium. Keywords set sizeFromKeyword and clear monoScaled, so the
    // monospace scaling below can apply afresh.
    std::string s = ToLowerAscii(Trim(*v));
    if (isInitial(v)) s = "medium";
    double kw = KeywordFontSize(s);
    if (kw > 0) {
      cs.fontSizePt = kw;
      cs.sizeFromKeyword = true;
      cs.monoScaled = false;
    } else if (s == "smaller") {
      // smaller and larger step by a factor of 1.2 from the parent: a 12pt parent gives 10pt or
      // 14.4pt. The keyword flags stay inherited.
      cs.fontSizePt = par.fontSizePt / 1.2;
    } else if (s == "larger") {
      cs.fontSizePt = par.fontSizePt * 1.2;
    } else if (auto l = ParseLength(s)) {
      // Relative units use the parent's size as both the em size and the percentage base. They
      // keep the parent's keyword flags, so 2em inside keyword-sized text still counts as
      // keyword-derived; a non-positive result leaves the inherited size.
      if (l->unit == Unit::Em || l->unit == Unit::Ex || l->unit == Unit::Percent) {
        double pt = ToPoints(*l, par.fontSizePt, par.fontSizePt);
        if (pt > 0) cs.fontSizePt = pt;
      } else if (l->unit != Unit::Auto) {
        double pt = ToPoints(*l, par.fontSizePt);
        if (pt > 0) {
          cs.fontSizePt = pt;
          cs.sizeFromKeyword = false;
          cs.monoScaled = false;
        }
      }
    }
  }
  if (auto v = get("font-family"); v && !isInherit(v)) {
    std::string f = FirstFontFamily(isInitial(v) ? std::string("serif") : *v);
    if (!f.empty()) {
      bool mono = IsMonospaceFirst(*v);
      cs.fontFamily = f;
      // Browsers draw the generic monospace font at 13px where other text is 16px.
      if (mono && cs.sizeFromKeyword && !cs.monoScaled) {
        // A keyword-sized medium in monospace becomes 12 × 13/16 = 9.75pt. Switching back to a
        // proportional family restores 9.75 × 16/13 = 12pt. monoScaled is inherited, so a
        // monospace child of monospace text is not shrunk twice.
        cs.fontSizePt *= 13.0 / 16.0;
        cs.monoScaled = true;
      } else if (!mono && cs.monoScaled && cs.sizeFromKeyword) {
        cs.fontSizePt *= 16.0 / 13.0;
        cs.monoScaled = false;
      }
    }
  }
  // Clamping keeps every later em-based conversion within 1..1638pt.
  cs.fontSizePt = std::clamp(cs.fontSizePt, 1.0, 1638.0);
  const double em = cs.fontSizePt;

  if (auto v = get("font-weight"); v && !isInherit(v)) {
    std::string w = ToLowerAscii(Trim(*v));
    // bolder always means bold and lighter always means normal. Numeric weights of 600 or more are
    // bold, and unparsable words keep the inherited weight.
    if (w == "bold" || w == "bolder") cs.bold = true;
    else if (w == "normal" || w == "lighter" || w == "initial") cs.bold = false;
    else if (int n = std::atoi(w.c_str()); n > 0) cs.bold = n >= 600;
  }
  if (auto v = get("font-style"); v && !isInherit(v)) {
    std::string w = ToLowerAscii(Trim(*v));
    cs.italic = w == "italic" || w == "oblique";
  }
  if (auto v = get("font-variant"); v && !isInherit(v)) cs.smallCaps = ToLowerAscii(Trim(*v)) == "small-caps";
  if (auto v = get("color"); v && !isInherit(v)) {
    if (isInitial(v)) cs.color = Color{0, 0, 0};
    else if (auto c = ParseColor(*v)) cs.color = *c;
  }
  if (auto v = get("text-align"); v && !isInherit(v)) {
    std::string a = ToLowerAscii(Trim(*v));
    // Only -webkit-center, -moz-center and middle also centre block children; plain center aligns
    // text alone.
    cs.centerBlocks = false;
    if (a == "center" || a == "-webkit-center" || a == "-moz-center" || a == "middle") {
      cs.textAlign = TextAlign::Center;
      cs.centerBlocks = a != "center";
    } else if (a == "right" || a == "end" || a == "-webkit-right") {
      cs.textAlign = TextAlign::Right;
    } else if (a == "justify") {
      cs.textAlign = TextAlign::Justify;
    } else {
      cs.textAlign = TextAlign::Left;
    }
  }
  if (auto v = get("white-space"); v && !isInherit(v)) {
    std::string w = ToLowerAscii(Trim(*v));
    if (w == "pre") cs.whiteSpace = WhiteSpace::Pre;
    else if (w == "nowrap") cs.whiteSpace = WhiteSpace::NoWrap;
    else if (w == "pre-wrap" || w == "break-spaces") cs.whiteSpace = WhiteSpace::PreWrap;
    else if (w == "pre-line") cs.whiteSpace = WhiteSpace::PreLine;
    else cs.whiteSpace = WhiteSpace::Normal;
  }
  if (auto v = get("list-style-type"); v && !isInherit(v)) cs.listStyleType = ToLowerAscii(Trim(*v));
  if (auto v = get("text-transform"); v && !isInherit(v)) {
    std::string t = ToLowerAscii(Trim(*v));
    cs.textTransform = t == "uppercase" ? TextTransform::Upper
                       : t == "lowercase" ? TextTransform::Lower
                       : t == "capitalize" ? TextTransform::Capitalize
                                           : TextTransform::None;
  }
  if (auto v = get("visibility"); v && !isInherit(v)) {
    std::string t = ToLowerAscii(Trim(*v));
    cs.hidden = t == "hidden" || t == "collapse";
  }
  // text-indent resolves em against this element's size; an unparsable value keeps the inherited
  // indent.
  if (auto v = get("text-indent"); v && !isInherit(v))
    if (auto l = ParseLength(*v)) cs.textIndentPt = ToPoints(*l, em, 468);
  // lineHeight holds a multiplier and lineHeightPt an absolute height; both 0 means normal. When
  // the length parse fails, a positive plain number such as 1.5 becomes the multiplier.
  if (auto v = get("line-height"); v && !isInherit(v)) {
    std::string t = ToLowerAscii(Trim(*v));
    if (t == "normal" || t == "initial") {
      cs.lineHeight = cs.lineHeightPt = 0;
    } else if (auto l = ParseLength(t, false); l && !l->IsAuto()) {
      cs.lineHeight = 0;
      cs.lineHeightPt = std::max(0.0, ToPoints(*l, em, em));
    } else if (double n = std::atof(t.c_str()); n > 0) {
      cs.lineHeight = n;
      cs.lineHeightPt = 0;
    }
  }
  if (auto v = get("text-decoration"); v && !isInherit(v)) {
    // Decorations add to those of the ancestors; "none" does not take theirs away.
    std::string t = ToLowerAscii(*v);
    // Matching is by substring, so "underline line-through" sets both flags.
    if (t.find("underline") != std::string::npos) cs.underline = true;
    if (t.find("line-through") != std::string::npos) cs.strike = true;
    if (t.find("none") != std::string::npos && tag == "a") {
      // A link that asks for no underline loses the one the user-agent sheet gave it.
      cs.underline = par.underline;
      cs.strike = par.strike;
    }
  }

  // Not inherited.
  if (auto v = get("vertical-align")) {
    // vertical-align is not inherited; values not listed, such as baseline, leave the default.
    std::string t = ToLowerAscii(Trim(*v));
    if (isInherit(v)) cs.verticalAlign = par.verticalAlign;
    else if (t == "sub") cs.verticalAlign = VerticalAlign::Sub;
    else if (t == "super") cs.verticalAlign = VerticalAlign::Super;
    else if (t == "top" || t == "text-top") cs.verticalAlign = VerticalAlign::Top;
    else if (t == "middle") cs.verticalAlign = VerticalAlign::Middle;
    else if (t == "bottom" || t == "text-bottom") cs.verticalAlign = VerticalAlign::Bottom;
  }
  // background-color is not inherited; a value that ParseColor rejects leaves no background.
  if (auto v = get("background-color")) {
    if (isInherit(v)) cs.background = par.background;
    else cs.background = ParseColor(*v);
  }
  // Margins are in points. Percentages stay unresolved for layout, and auto becomes zero plus its
  // flag, which only the left and right sides keep. The margins are reset to 0 first, so
  // unparsable values leave zero.
  auto margin = [&](const char* p, Length& out, bool* isAuto) {
    auto v = get(p);
    if (!v) return;
    if (auto l = ParseLength(*v)) {
      if (l->IsAuto()) {
        if (isAuto) *isAuto = true;
        out = Length{0, Unit::Pt};
      } else if (l->IsPercent()) {
        out = *l;
      } else {
        out = Length{ToPoints(*l, em), Unit::Pt};
      }
    }
  };
  cs.marginTop = cs.marginRight = cs.marginBottom = cs.marginLeft = Length{0, Unit::Pt};
  margin("margin-top", cs.marginTop, nullptr);
  margin("margin-bottom", cs.marginBottom, nullptr);
  margin("margin-left", cs.marginLeft, &cs.marginLeftAuto);
  margin("margin-right", cs.marginRight, &cs.marginRightAuto);
  // Negative padding becomes 0, and unparsable or auto values leave the field as constructed.
  auto padding = [&](const char* p, double& out) {
    if (auto v = get(p))
      if (auto l = ParseLength(*v); l && !l->IsAuto()) out = std::max(0.0, ToPoints(*l, em, 468));
  };
  padding("padding-top", cs.paddingTop);
  padding("padding-right", cs.paddingRight);
  padding("padding-bottom", cs.paddingBottom);
  padding("padding-left", cs.paddingLeft);
  // A side draws only with a style other than none or hidden. A missing width means medium
  // (2.25pt), and a missing or unparsable color means the element's own computed text color.
  auto border = [&](const char* side, BorderSide& b) {
    std::string base = std::string("border-") + side;
    auto st = get((base + "-style").c_str());
    if (!st) return;
    std::string style = ToLowerAscii(Trim(*st));
    if (style == "none" || style == "hidden" || style.empty()) return;
    b.style = style;
    auto w = get((base + "-width").c_str());
    b.widthPt = w ? BorderWidth(*w, em) : 2.25;
    b.color = cs.color;
    if (auto c = get((base + "-color").c_str()))
      if (auto col = ParseColor(*c)) b.color = *col;
  };
  border("top", cs.borderTop);
  border("right", cs.borderRight);
  border("bottom", cs.borderBottom);
  border("left", cs.borderLeft);
  // Negative widths and heights are dropped. Percent and auto stay as written, and other lengths
  // become points using this element's em size.
  if (auto v = get("width"))
    if (auto l = ParseLength(*v); l && l->value >= 0) cs.width = l->IsPercent() || l->IsAuto() ? *l : Length{ToPoints(*l, em), Unit::Pt};
  if (auto v = get("height"))
    if (auto l = ParseLength(*v); l && l->value >= 0) cs.height = l->IsPercent() || l->IsAuto() ? *l : Length{ToPoints(*l, em), Unit::Pt};
  // float is not inherited; any word other than left or right clears it.
  if (auto v = get("float")) {
    std::string f = ToLowerAscii(Trim(*v));
    cs.floatSide = f == "left" ? Float::Left : f == "right" ? Float::Right : Float::None;
  }
  return cs;
}

}  // namespace qm::css
