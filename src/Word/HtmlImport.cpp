/*
 * Turns an HTML page into the document model. Import parses the page, then takes the language from
 * attributes, a meta tag or the charset, and gathers the page's local style sheets into a style
 * engine. It then walks the body, and each element's computed style decides how it is laid out.
 * Block elements close the open paragraph and open a context with their own indents, borders and
 * spacing. Inline elements pass down link, shading and sub/superscript state, and text is
 * collapsed by the white-space rules into runs that merge when their formatting matches. The open
 * paragraph, pending space, pending bookmarks, pending list marker and the line-start and space
 * flags carry over from call to call, so the walk must go in document order before the blocks are
 * moved into the body story.
 */
#include "Word/HtmlImport.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwctype>
#include <filesystem>
#include <system_error>

#include "HTMLProcess/HTMLProcess.h"
#include "Word/HtmlImportInternal.h"
#include "Word/ImageInfo.h"
#include "Word/Word.h"
#include "platform/Files.h"
#include "platform/Tr.h"

namespace qm::word {

using namespace qm::css;
namespace fs = std::filesystem;

// ---- Bookmark names ----------------------------------------------------------------------------

namespace {
bool AsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool AsciiAlnum(char16_t c) { return AsciiLetter(c) || (c >= u'0' && c <= u'9'); }
}  // namespace

// A name that is already 1 to 40 characters, starts with an ASCII letter and holds only ASCII
// letters, digits or underscores is kept as it is. Any other name becomes a cleaned prefix of at
// most 31 characters, an underscore and 8 hex digits of a hash of the original, so the result is
// at most 40 characters. For example, "2 items" becomes "A2_items_" followed by its digest.
String HtmlBookmarkName(const String& anchor) {
  bool valid = !anchor.empty() && anchor.size() <= 40 && AsciiLetter(anchor[0]);
  for (char16_t c : anchor)
    if (!AsciiAlnum(c) && c != u'_') valid = false;
  if (valid) return anchor;
  String s;
  for (char16_t c : anchor) s += (AsciiAlnum(c) || c == u'_') ? c : u'_';
  if (s.empty() || !AsciiLetter(s[0])) s = u"A" + s;
  // FNV-1a over the original keeps distinct anchors distinct after the clean-up.
  uint32_t h = 2166136261u;
  for (char16_t c : anchor) {
    // Each UTF-16 code unit is hashed as two bytes, low byte first.
    h = (h ^ (c & 0xFF)) * 16777619u;
    h = (h ^ (c >> 8)) * 16777619u;
  }
  static const char16_t* hex = u"0123456789abcdef";
  String digest;
  for (int i = 7; i >= 0; --i) digest += hex[(h >> (4 * i)) & 15];
  return s.substr(0, 31) + u"_" + digest;
}

namespace html {

namespace {

// Packs the colour as 0xRRGGBB.
uint32_t Rgb(const css::Color& c) { return (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b; }

bool IsHtmlSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f'; }

// Tests one UTF-16 code unit, so a supplementary ideograph is caught only through its high
// surrogate.
bool IsEastAsianChar(char16_t c) {
  return (c >= 0x1100 && c <= 0x11FF) ||   // Hangul Jamo
         (c >= 0x2E80 && c <= 0x9FFF) ||   // CJK radicals, punctuation, kana, ideographs
         (c >= 0xA960 && c <= 0xA97F) || (c >= 0xAC00 && c <= 0xD7AF) ||  // Hangul
         (c >= 0xF900 && c <= 0xFAFF) ||   // compatibility ideographs
         (c >= 0xFE30 && c <= 0xFE4F) ||   // compatibility forms
         (c >= 0xFF00 && c <= 0xFFEF) ||   // full-width forms
         (c >= 0xD840 && c <= 0xD87F);     // high surrogates of the supplementary ideographs
}

bool HasEastAsian(const String& s) {
  for (char16_t c : s)
    if (IsEastAsianChar(c)) return true;
  return false;
}

// A face meant for East Asian text: named in its own script, or one of the common ones.
bool IsEastAsianFont(const String& face) {
  if (HasEastAsian(face)) return true;
  static const char* names[] = {"simsun", "nsimsun", "simhei", "kaiti", "fangsong", "microsoft yahei",
                                "mingliu", "pmingliu", "microsoft jhenghei", "ms mincho", "ms gothic",
                                "ms pmincho", "ms pgothic", "meiryo", "yu gothic", "yu mincho",
                                "batang", "gulim", "dotum", "malgun gothic", "kaiti_gb2312",
                                "fangsong_gb2312", "noto sans cjk", "noto serif cjk"};
  // The match is a prefix test on the lower-cased name, so a face such as "noto sans cjk sc" also
  // counts.
  std::string l = ToLowerAscii(ToUtf8(face));
  for (auto n : names)
    if (l.rfind(n, 0) == 0) return true;
  return false;
}

int PercentDecodeHex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes "%41" to 'A'. A '%' without two hex digits after it is kept literally, and decoded bytes
// are not checked to be valid UTF-8.
std::string PercentDecode(std::string_view s) {
  std::string r;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size()) {
      int a = PercentDecodeHex(s[i + 1]), b = PercentDecodeHex(s[i + 2]);
      if (a >= 0 && b >= 0) {
        r += char(a * 16 + b);
        i += 2;
        continue;
      }
    }
    r += s[i];
  }
  return r;
}

// Everything up to and including the last backslash, or empty when there is none; forward slashes
// are not considered.
String FolderOf(const String& file) {
  auto k = file.find_last_of(u'\\');
  return k == String::npos ? String() : file.substr(0, k + 1);
}

// Only s is lower-cased, so prefix must already be lower case.
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  return ToLowerAscii(s.substr(0, prefix.size())) == prefix;
}

// Splits the attribute into words and compares each one lower-cased, so word must be lower case; a
// missing attribute gives false.
bool AttrHasWord(const GumboNode* el, const char* attr, const char* word) {
  const char* v = Attr(el, attr);
  if (!v) return false;
  for (auto& w : SplitValue(v))
    if (ToLowerAscii(w) == word) return true;
  return false;
}

Alignment AlignmentOf(TextAlign a) {
  switch (a) {
    case TextAlign::Center:
      return Alignment::Center;
    case TextAlign::Right:
      return Alignment::Right;
    case TextAlign::Justify:
      return Alignment::Justify;
    default:
      return Alignment::Left;
  }
}

// "solid" and any unknown style fall through to a single line.
BorderStyle BorderStyleOf(const std::string& s) {
  if (s == "dotted") return BorderStyle::Dotted;
  if (s == "dashed") return BorderStyle::Dashed;
  if (s == "double") return BorderStyle::Double;
  if (s == "groove") return BorderStyle::Groove;
  if (s == "ridge") return BorderStyle::Ridge;
  // Inset and outset borders are drawn as plain lines: the bevel reads badly on paper.
  return BorderStyle::Single;
}

// A percentage is taken of the container width; any other length is returned as it stands, and
// callers use it as points.
double Margin(const Length& l, double containerWidth) {
  if (l.IsPercent()) return l.value / 100.0 * containerWidth;
  return l.value;
}

// Case-insensitive look-up of one name in a folder (help files are written on systems that
// ignore letter case in file names).
std::optional<fs::path> FindEntry(const fs::path& folder, const std::string& name) {
  // The exact name is tried first. Otherwise the first directory entry whose ASCII-lower-cased
  // name matches wins, and an iteration error ends the scan with no result.
  std::error_code ec;
  fs::path exact = folder / fs::u8path(name);
  if (fs::exists(exact, ec)) return exact;
  std::string want = ToLowerAscii(name);
  for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    if (ToLowerAscii(it->path().filename().string()) == want) return it->path();
  }
  return std::nullopt;
}

// Concatenates text, whitespace and CDATA below n by recursion; comments and other node kinds add
// nothing.
std::string TextContent(const GumboNode* n) {
  std::string r;
  if (n->type == GUMBO_NODE_TEXT || n->type == GUMBO_NODE_WHITESPACE || n->type == GUMBO_NODE_CDATA)
    return n->v.text.text;
  if (n->type != GUMBO_NODE_ELEMENT) return r;
  const GumboVector& kids = n->v.element.children;
  for (unsigned i = 0; i < kids.length; ++i) r += TextContent(static_cast<const GumboNode*>(kids.data[i]));
  return r;
}

// First direct element child with the tag; null or non-element input gives nullptr.
const GumboNode* FindChild(const GumboNode* n, GumboTag tag) {
  if (!n || n->type != GUMBO_NODE_ELEMENT) return nullptr;
  const GumboVector& kids = n->v.element.children;
  for (unsigned i = 0; i < kids.length; ++i) {
    auto* k = static_cast<const GumboNode*>(kids.data[i]);
    if (k->type == GUMBO_NODE_ELEMENT && k->v.element.tag == tag) return k;
  }
  return nullptr;
}

// Maps common legacy charset names to a language tag; any other name, and an empty one, gives an
// empty result.
String LanguageForCharset(const String& charset) {
  std::string c = ToLowerAscii(ToUtf8(charset));
  if (c == "gb2312" || c == "gbk" || c == "gb18030" || c == "x-gbk" || c == "cp936" || c == "hz-gb-2312") return u"zh-CN";
  if (c == "big5" || c == "big5-hkscs" || c == "cp950" || c == "x-x-big5") return u"zh-TW";
  if (c == "shift_jis" || c == "shift-jis" || c == "x-sjis" || c == "euc-jp" || c == "iso-2022-jp" || c == "cp932") return u"ja-JP";
  if (c == "euc-kr" || c == "ks_c_5601-1987" || c == "cp949" || c == "iso-2022-kr") return u"ko-KR";
  if (c == "windows-1251" || c == "koi8-r" || c == "iso-8859-5" || c == "cp866" || c == "koi8-u" || c == "cp1251") return u"ru-RU";
  return {};
}

// Traditional Chinese tags get PMingLiU, Japanese gets MS Mincho, Korean gets Batang, and anything
// else, including an empty tag, falls back to SimSun.
String EastAsianFontFor(const String& lang) {
  std::string l = ToLowerAscii(ToUtf8(lang));
  if (l.rfind("zh-tw", 0) == 0 || l.rfind("zh-hk", 0) == 0 || l.rfind("zh-mo", 0) == 0 || l.rfind("zh-hant", 0) == 0)
    return u"PMingLiU";
  if (l.rfind("ja", 0) == 0) return u"MS Mincho";
  if (l.rfind("ko", 0) == 0) return u"Batang";
  return u"SimSun";
}

bool IsEastAsianLanguage(const String& lang) {
  std::string l = ToLowerAscii(ToUtf8(lang));
  return l.rfind("zh", 0) == 0 || l.rfind("ja", 0) == 0 || l.rfind("ko", 0) == 0;
}

// "zh-cn" -> "zh-CN", "ru" -> "ru-RU" (Word wants a region).
String NormalizeLanguage(std::string tag) {
  tag = ToLowerAscii(Trim(tag));
  for (auto& c : tag)
    if (c == '_') c = '-';
  if (tag.empty() || tag.size() > 15) return {};
  for (char c : tag)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return {};
  auto dash = tag.find('-');
  std::string lang = tag.substr(0, dash), region = dash == std::string::npos ? "" : tag.substr(dash + 1);
  if (lang.size() < 2 || lang.size() > 3) return {};
  if (region.empty()) {
    static const struct {
      const char* l;
      const char* r;
    } defaults[] = {{"en", "US"}, {"zh", "CN"}, {"ja", "JP"}, {"ko", "KR"}, {"ru", "RU"}, {"de", "DE"},
                    {"fr", "FR"}, {"es", "ES"}, {"it", "IT"}, {"pt", "BR"}, {"uk", "UA"}, {"pl", "PL"},
                    {"cs", "CZ"}, {"nl", "NL"}, {"sv", "SE"}, {"fi", "FI"}, {"da", "DK"}, {"nb", "NO"},
                    {"hu", "HU"}, {"tr", "TR"}, {"el", "GR"}, {"bg", "BG"}, {"he", "IL"}, {"ar", "SA"}};
    for (auto& d : defaults)
      if (lang == d.l) return FromUtf8(lang + "-" + d.r);
    return FromUtf8(lang);
  }
  if (region == "hans") region = "cn";
  if (region == "hant") region = "tw";
  for (auto& c : region)
    if (c >= 'a' && c <= 'z') c = char(c - 32);
  return FromUtf8(lang + "-" + region);
}

}  // namespace

// ---- The importer -----------------------------------------------------------------------------------

Importer::Importer(DocumentData& doc, const String& pageFile, const HtmlImportOptions& options)
    : doc_(doc), pageFile_(pageFile) {
  // The root always ends in a backslash, so ResolveLocal's prefix test on "C:\help\" cannot accept
  // a sibling such as "C:\help2\".
  pageFolder_ = FolderOf(pageFile_);
  root_ = options.rootFolder.empty() ? pageFolder_ : options.rootFolder;
  if (!root_.empty() && root_.back() != u'\\') root_ += u'\\';
  // A style cache passed in through the options is shared; otherwise the importer gets a cache of
  // its own.
  styles_ = options.styles ? options.styles : std::make_shared<css::StyleCache>();
}

Importer::~Importer() = default;

// engine_ exists only once Import has loaded the sheets, so styles can be computed only during the
// walk.
const css::ComputedStyle& Importer::StyleOf(const GumboNode* el, const css::ComputedStyle& parent) {
  return engine_->Compute(el, &parent, pageStyles_);
}

// Maps a reference in the page to an existing regular file below root_, or returns empty. Fragment
// and query are dropped, the rest is percent-decoded, and a leading backslash means the path is
// relative to the root rather than to baseFolder. Each step is matched on disk without regard to
// letter case.
String Importer::ResolveLocal(const std::string& url, const String& baseFolder) const {
  std::string u(Trim(url));
  u = u.substr(0, u.find_first_of("#?"));
  if (u.empty() || root_.empty()) return {};
  auto colon = u.find(':');
  // With no slash at all, find_first_of gives npos, so any colon rejects the reference.
  if (colon != std::string::npos && colon < u.find_first_of("/\\")) return {};  // a scheme or drive
  String rel = FromUtf8(PercentDecode(u));
  for (auto& c : rel)
    if (c == u'/') c = u'\\';
  String base = (!rel.empty() && rel[0] == u'\\') ? root_ : baseFolder;
  if (base.size() < root_.size() || base.compare(0, root_.size(), root_) != 0) return {};
  // Resolve the steps below the root; a step above it ends the look-up.
  std::vector<String> parts;
  // For example, root "C:\help\", base "C:\help\sub\" and rel "..\img\a.gif" give joined
  // "sub\..\img\a.gif", and the loop leaves the parts img and a.gif.
  String joined = base.substr(root_.size()) + rel;
  size_t i = 0;
  // Running to i == size handles the last step; empty steps from doubled or trailing backslashes
  // are skipped.
  while (i <= joined.size()) {
    size_t j = joined.find(u'\\', i);
    if (j == String::npos) j = joined.size();
    String seg = joined.substr(i, j - i);
    i = j + 1;
    if (seg.empty() || seg == u".") continue;
    if (seg == u"..") {
      if (parts.empty()) return {};
      parts.pop_back();
      continue;
    }
    if (seg.find(u'\0') != String::npos) return {};
    parts.push_back(seg);
  }
  if (parts.empty()) return {};
  fs::path rootNative = ToNativePath(root_);
  fs::path cur = rootNative;
  for (auto& p : parts) {
    auto found = FindEntry(cur, ToUtf8(p));
    if (!found) return {};
    cur = *found;
  }
  std::error_code ec;
  if (!fs::is_regular_file(cur, ec)) return {};
  // The file itself must lie inside the root, links resolved.
  fs::path canonRoot = fs::weakly_canonical(rootNative, ec);
  fs::path canonFile = fs::weakly_canonical(cur, ec);
  if (ec) return {};
  auto r = canonRoot.native(), f = canonFile.native();
  if (!r.empty() && r.back() != '/') r += '/';
  if (f.compare(0, r.size(), r) != 0) return {};
  return FromNativePath(cur);
}

// "#name" becomes an internal link whose target goes through HtmlBookmarkName, the same mapping
// AddBookmark's callers use for name and id, so link and bookmark agree. An href starting with one
// of the listed schemes, in any letter case, becomes an external link with the href as written. A
// bare "#" gives nullptr.
LinkPtr Importer::LinkFor(const GumboNode* a) const {
  const char* href = Attr(a, "href");
  if (!href) return nullptr;
  std::string h(Trim(href));
  if (h.empty()) return nullptr;
  if (h[0] == '#') {
    String name = FromUtf8(PercentDecode(h.substr(1)));
    if (name.empty()) return nullptr;
    auto l = std::make_shared<Link>();
    l->subAddress = HtmlBookmarkName(name);
    return l;
  }
  static const char* schemes[] = {"http:", "https:", "ftp:", "mailto:", "news:", "nntp:", "telnet:", "gopher:"};
  for (auto s : schemes)
    if (StartsWithNoCase(h, s)) {
      auto l = std::make_shared<Link>();
      l->address = FromUtf8(h);
      return l;
    }
  return nullptr;  // another local file, a script, a help-file address: its text stays
}

// The lang attribute is tried first, then xml:lang, then a content-language meta tag. When several
// meta tags match, the last one wins and only its first comma item is used. An unusable tag falls
// back to the charset. A Chinese, Japanese or Korean result sets the East Asian language and font,
// and any other result, even an empty one, sets lang_.
void Importer::DetectLanguage(const GumboNode* root, const String& page) {
  std::string tag;
  if (const char* l = Attr(root, "lang")) tag = l;
  if (tag.empty())
    if (const char* l = Attr(root, "xml:lang")) tag = l;
  if (const GumboNode* head = FindChild(root, GUMBO_TAG_HEAD); head && tag.empty()) {
    const GumboVector& kids = head->v.element.children;
    for (unsigned i = 0; i < kids.length; ++i) {
      auto* k = static_cast<const GumboNode*>(kids.data[i]);
      if (k->type != GUMBO_NODE_ELEMENT || k->v.element.tag != GUMBO_TAG_META) continue;
      const char* eq = Attr(k, "http-equiv");
      const char* content = Attr(k, "content");
      if (eq && content && ToLowerAscii(eq) == "content-language") tag = SplitCommas(content)[0];
    }
  }
  String lang = NormalizeLanguage(tag);
  if (lang.empty()) lang = LanguageForCharset(GetCharset(page));
  if (IsEastAsianLanguage(lang)) {
    langEastAsia_ = lang;
    eastAsiaFont_ = EastAsianFontFor(lang);
  } else {
    lang_ = lang;
  }
}

// Empty paths, which ResolveLocal gives for anything it cannot place, are skipped. So are nesting
// beyond depth 8 and any file seen before, which stops import cycles; a file is marked as seen
// even when it cannot be read. Imports are loaded before the sheet itself, relative to the sheet's
// own folder, so they come before it in sheets_.
void Importer::LoadSheetFile(const String& file, int depth) {
  if (file.empty() || depth > 8 || !sheetsSeen_.insert(file).second) return;
  auto sheet = styles_->SheetFile(file);
  if (!sheet) return;  // an unreadable sheet styles nothing
  for (auto& imp : sheet->imports) LoadSheetFile(ResolveLocal(imp, FolderOf(file)), depth + 1);
  sheets_.push_back(std::move(sheet));
}

// Children are pushed in reverse so that popping visits them in document order.
void Importer::LoadSheets(const GumboNode* root) {
  // Walked with a list of its own, in document order: a page may nest elements far deeper than
  // the call stack allows.
  std::vector<const GumboNode*> pending{root};
  while (!pending.empty()) {
    const GumboNode* node = pending.back();
    pending.pop_back();
    if (node->type != GUMBO_NODE_ELEMENT) continue;
    const GumboElement& e = node->v.element;
    // The content of link and style elements is not searched further.
    if (LoadSheetOf(node)) continue;
    for (unsigned i = e.children.length; i-- > 0;) pending.push_back(static_cast<const GumboNode*>(e.children.data[i]));
  }
}

// Returns true for any link or style element, loaded or not, and false for every other element.
bool Importer::LoadSheetOf(const GumboNode* node) {
  const GumboElement& e = node->v.element;
  // There is no media attribute, or one comma query starts with "screen", "all" or "only screen";
  // an empty query also passes, while "print" alone fails.
  auto mediaOk = [&]() {
    const char* m = Attr(node, "media");
    if (!m) return true;
    for (auto& q : SplitCommas(ToLowerAscii(m))) {
      auto w = SplitValue(q);
      if (w.empty() || w[0] == "screen" || w[0] == "all" || (w[0] == "only" && w.size() > 1 && w[1] == "screen"))
        return true;
    }
    return false;
  };
  if (e.tag == GUMBO_TAG_LINK) {
    if (AttrHasWord(node, "rel", "stylesheet") && !AttrHasWord(node, "rel", "alternate") && mediaOk())
      if (const char* href = Attr(node, "href")) LoadSheetFile(ResolveLocal(href, pageFolder_), 0);
    return true;
  }
  if (e.tag == GUMBO_TAG_STYLE) {
    const char* type = Attr(node, "type");
    if ((!type || ToLowerAscii(Trim(type)) == "text/css") && mediaOk()) {
      auto sheet = styles_->SheetText(TextContent(node));
      // Imports in an inline sheet resolve against the page folder and start at depth 1.
      for (auto& imp : sheet->imports) LoadSheetFile(ResolveLocal(imp, pageFolder_), 1);
      sheets_.push_back(std::move(sheet));
    }
    return true;
  }
  return false;
}

// The steps must run in this order: the language and the sheets are needed before the engine is
// built, and every style computation needs the engine.
void Importer::Import(const String& page) {
  std::string utf8 = ToUtf8(page);
  // FormEnd searches this UTF-8 copy, because the parser's offsets count bytes of it.
  source_ = utf8;
  GumboOutput* out = gumbo_parse_with_options(&kGumboDefaultOptions, utf8.data(), utf8.size());
  if (!out || !out->root) throw WordError(ToUtf8(Tr("Files", "The page could not be parsed.")));
  // Frees the parse output on every exit, including exceptions thrown during the walk; no node
  // pointer may be kept beyond it.
  struct Free {
    GumboOutput* o;
    ~Free() { gumbo_destroy_output(&kGumboDefaultOptions, o); }
  } free{out};

  bool quirks = out->document->v.document.doc_type_quirks_mode != GUMBO_DOCTYPE_NO_QUIRKS;
  // Lets the style engine count an element as a link only when it is an a whose href LinkFor
  // accepts.
  pageStyles_.isLink = [this](const GumboNode* el) { return TagName(el) == "a" && LinkFor(el) != nullptr; };
  DetectLanguage(out->root, page);
  LoadSheets(out->root);
  engine_ = styles_->Engine(quirks, sheets_);

  if (const GumboNode* head = FindChild(out->root, GUMBO_TAG_HEAD))
    if (const GumboNode* title = FindChild(head, GUMBO_TAG_TITLE)) {
      // Runs of HTML spaces become one space, and leading and trailing spaces go: "  A \n B "
      // gives "A B".
      String t = FromUtf8(TextContent(title));
      String collapsed;
      for (char16_t c : t) {
        if (IsHtmlSpace(c)) {
          if (!collapsed.empty() && collapsed.back() != u' ') collapsed += u' ';
        } else {
          collapsed += c;
        }
      }
      while (!collapsed.empty() && collapsed.back() == u' ') collapsed.pop_back();
      doc_.title = collapsed;
    }

  std::vector<Block> blocks;
  // PutBlock and OpenParagraph write through container_, so it must point at the block list before
  // the walk starts.
  container_ = &blocks;
  const css::ComputedStyle& htmlStyle = engine_->Compute(out->root, nullptr, pageStyles_);
  BlockContext ctx;
  ctx.block = &htmlStyle;
  // Percentage margins and widths in the body are taken of the text width of the last section's
  // page.
  ctx.containerWidth = doc_.lastSection.page.TextWidth();
  const GumboNode* body = FindChild(out->root, GUMBO_TAG_BODY);
  // Only the body is walked; a hidden html element leaves the document empty.
  if (body && htmlStyle.display != Display::None) Walk(body, htmlStyle, ctx, InlineContext{});
  EndParagraph();
  // Bookmarks that found no paragraph go into the last paragraph, or into a new empty one when the
  // last block is a table or there are no blocks.
  if (!pendingBookmarks_.empty()) {
    Paragraph* last = blocks.empty() ? nullptr : blocks.back().AsParagraph();
    if (!last) {
      blocks.emplace_back(Paragraph{});
      last = blocks.back().AsParagraph();
    }
    for (auto& b : pendingBookmarks_) {
      last->items.emplace_back(BookmarkStart{b});
      last->items.emplace_back(BookmarkEnd{b});
    }
    pendingBookmarks_.clear();
  }
  // The story always ends with a paragraph, even after a final table or when the page gave
  // nothing.
  if (blocks.empty() || !blocks.back().AsParagraph()) blocks.emplace_back(Paragraph{});
  EditStory(doc_.body, [&]() -> std::optional<long> {
    doc_.body.blocks = std::move(blocks);
    return std::nullopt;
  });
  container_ = nullptr;
}

// ---- Walking -------------------------------------------------------------------------------------

void Importer::Walk(const GumboNode* node, const ComputedStyle& parent, BlockContext& ctx,
                    const InlineContext& ictx) {
  // Comments and document nodes add nothing.
  switch (node->type) {
    case GUMBO_NODE_TEXT:
    case GUMBO_NODE_WHITESPACE:
    case GUMBO_NODE_CDATA:
      AddText(node->v.text.text, parent, ctx, ictx);
      break;
    case GUMBO_NODE_ELEMENT:
    case GUMBO_NODE_TEMPLATE:
      Element(node, parent, ctx, ictx);
      break;
    default:
      break;
  }
}

// Returns the byte offset of the first "</form", in any letter case, at or after the form's start
// tag, or the source length when there is none.
unsigned Importer::FormEnd(const GumboNode* form) const {
  // Where the form's end tag stands in the source (the parser does not record it).
  size_t from = form->v.element.start_pos.offset;
  for (size_t i = from; i + 6 < source_.size(); ++i)
    if (source_[i] == '<' && source_[i + 1] == '/' && ToLowerAscii(source_.substr(i + 2, 4)) == "form")
      return unsigned(i);
  return unsigned(source_.size());
}

// Text and whitespace siblings that follow a form but start before its end tag are skipped. The
// first node of any other kind clears formEnd, and zero means no form is in effect.
void Importer::Children(const GumboNode* el, const ComputedStyle& cs, BlockContext& ctx,
                        const InlineContext& ictx) {
  const GumboVector& kids = el->v.element.children;
  unsigned formEnd = 0;
  for (unsigned i = 0; i < kids.length; ++i) {
    auto* k = static_cast<const GumboNode*>(kids.data[i]);
    // The parser puts text that opens a form after the form; it still belongs to the form.
    if (k->type == GUMBO_NODE_ELEMENT && k->v.element.tag == GUMBO_TAG_FORM) {
      formEnd = FormEnd(k);
    } else if ((k->type == GUMBO_NODE_TEXT || k->type == GUMBO_NODE_WHITESPACE) && formEnd &&
               k->v.text.start_pos.offset < formEnd) {
      continue;
    } else {
      formEnd = 0;
    }
    Walk(k, cs, ctx, ictx);
  }
}

namespace {
// Browsers stop nesting elements at this depth and so do we: deeper markup only brings its
// text, in the style reached there (and a hostile page cannot exhaust the stack).
constexpr int kMaxDepth = 512;

// Walks with a stack of its own in document order and leaves out the content of script and style
// elements.
void CollectText(const GumboNode* root, std::string& out) {
  std::vector<const GumboNode*> stack{root};
  while (!stack.empty()) {
    const GumboNode* n = stack.back();
    stack.pop_back();
    if (n->type == GUMBO_NODE_TEXT || n->type == GUMBO_NODE_WHITESPACE || n->type == GUMBO_NODE_CDATA) {
      out += n->v.text.text;
    } else if (n->type == GUMBO_NODE_ELEMENT || n->type == GUMBO_NODE_TEMPLATE) {
      GumboTag t = n->v.element.tag;
      if (t == GUMBO_TAG_SCRIPT || t == GUMBO_TAG_STYLE) continue;
      const GumboVector& kids = n->v.element.children;
      for (unsigned i = kids.length; i-- > 0;) stack.push_back(static_cast<const GumboNode*>(kids.data[i]));
    }
  }
}
}  // namespace

// Handles one element by its tag and computed style: special tags, tables, inline boxes and block
// boxes each take their own path.
void Importer::Element(const GumboNode* el, const ComputedStyle& parent, BlockContext& ctx,
                       const InlineContext& ictx) {
  // At the depth limit, the whole subtree is added as plain text in the parent's style.
  if (depth_ >= kMaxDepth) {
    std::string text;
    CollectText(el, text);
    AddText(text, parent, ctx, ictx);
    return;
  }
  // Restores the depth counter on every return below.
  struct Deeper {
    int& d;
    explicit Deeper(int& depth) : d(depth) { ++d; }
    ~Deeper() { --d; }
  } deeper(depth_);
  const std::string tag = TagName(el);
  const ComputedStyle& cs = StyleOf(el, parent);
  // A hidden element gives neither text nor bookmarks.
  if (cs.display == Display::None) return;

  if (tag == "a")
    if (const char* name = Attr(el, "name")) AddBookmark(HtmlBookmarkName(FromUtf8(name)));
  // Both the name and the id of an a element become bookmarks; AddBookmark ignores repeats.
  if (const char* id = Attr(el, "id")) AddBookmark(HtmlBookmarkName(FromUtf8(id)));

  // These tags are handled completely here, and their children are not walked.
  if (tag == "br") return LineBreak(cs, ctx, ictx);
  if (tag == "img") return AddPicture(el, cs, ctx, ictx);
  if (tag == "hr") return AddRule(cs, ctx);
  // Only a table element has rows and cells to lay out; any other element that a style sheet
  // displays as a table (a layout trick of generated pages) keeps its content as a block.
  if (cs.display == Display::Table && tag == "table") return AddTable(el, cs, ctx, ictx);
  if (cs.display == Display::TableColumn || cs.display == Display::TableColumnGroup) return;

  InlineContext ic = ictx;
  // An a with an href replaces the outer link for its content, and an href that LinkFor rejects
  // clears it.
  if (tag == "a" && Attr(el, "href")) ic.link = LinkFor(el);
  if (cs.display == Display::Inline || cs.display == Display::InlineBlock) {
    if (cs.background) ic.background = Rgb(*cs.background);
    if (cs.verticalAlign == css::VerticalAlign::Sub || cs.verticalAlign == css::VerticalAlign::Super) {
      // The base size is taken only at the outermost sub- or superscript. So 12pt text around a
      // 10pt superscript, with a nested one inside it, gives runs sized 12pt.
      if (ic.verticalAlign == VerticalAlign::Baseline) ic.baseSizePt = parent.fontSizePt;
      ic.verticalAlign = cs.verticalAlign == css::VerticalAlign::Sub ? VerticalAlign::Subscript
                                                                      : VerticalAlign::Superscript;
    }
    Children(el, cs, ctx, ic);
    return;
  }

  // A block box: its own paragraphs.
  BlockContext inner;
  BeginBlock(el, cs, ctx, inner);
  // Inside a block, shading comes from the paragraph and text returns to the baseline.
  ic.background.reset();
  ic.verticalAlign = VerticalAlign::Baseline;
  if (tag == "ul" || tag == "ol" || tag == "dir" || tag == "menu") BeginList(el, cs, inner);
  if (cs.display == Display::ListItem) {
    // The list is started on the outer context, so later stray items in the same container share
    // its definition.
    if (!ctx.list) {
      // An item outside any list still shows its marker.
      BeginList(nullptr, cs, ctx);
      inner.list = ctx.list;
      inner.listDepth = ctx.listDepth;
    }
    // listId is a 1-based index into doc_.lists. The copy's start at this item's level becomes the
    // value, with negative or non-numeric values giving 0. The outer ListRef is updated, so the
    // following items number on from it.
    if (const char* value = Attr(el, "value"); value && ctx.list) {
      // A new start value continues the list under a definition of its own.
      ListDefinition def = doc_.lists[size_t(ctx.list->listId - 1)];
      def.levels[size_t(ctx.list->level)].start = std::max(0, std::atoi(value));
      ctx.list->listId = doc_.AddList(def);
      inner.list = ctx.list;
    }
    // The marker is left pending, and the first paragraph the item opens takes it.
    if (cs.listStyleType != "none" && inner.list) listItem_ = inner.list;
  }
  Children(el, cs, inner, ic);
  // When no paragraph took the marker, a forced empty one is kept so that the marker still shows.
  if (cs.display == Display::ListItem && listItem_) {
    OpenParagraph(inner);
    forced_ = true;
    EndParagraph();
  }
  EndBlock(cs);
}

// Closes the open paragraph and derives the inner context from the outer one. The top margin
// collapses with the pending space, and padding and border add to it. For example, a pending 12pt,
// a 10pt margin and 2pt of padding give 14pt. Left and right margins, borders and padding add to
// the indents, and the container narrows but never below 36pt. The html and body elements add no
// margins, borders or shading.
void Importer::BeginBlock(const GumboNode* el, const ComputedStyle& cs, const BlockContext& outer,
                          BlockContext& inner) {
  EndParagraph();
  const std::string tag = TagName(el);
  if (listItem_ && (tag == "ul" || tag == "ol" || tag == "dir" || tag == "menu")) {
    // An item that opens with a nested list still shows its own marker, on a line of its own.
    OpenParagraph(outer);
    forced_ = true;
    EndParagraph();
  }
  inner = outer;
  inner.block = &cs;
  if (tag != "html" && tag != "body") {
    pendingSpace_ = std::max(pendingSpace_, Margin(cs.marginTop, outer.containerWidth)) + cs.paddingTop +
                    cs.borderTop.widthPt;
    double left = Margin(cs.marginLeft, outer.containerWidth) + cs.borderLeft.widthPt + cs.paddingLeft;
    double right = Margin(cs.marginRight, outer.containerWidth) + cs.borderRight.widthPt + cs.paddingRight;
    inner.indentLeft += left;
    inner.indentRight += right;
    inner.containerWidth = std::max(36.0, outer.containerWidth - left - right);
    if (cs.background) inner.shading = Rgb(*cs.background);
    Borders b = BordersOf(cs);
    if (b.Any()) {
      // The gap between a border and the text is the padding on that side, capped at 31pt.
      if (b.left) b.left->space = std::min(31.0, cs.paddingLeft);
      if (b.right) b.right->space = std::min(31.0, cs.paddingRight);
      if (b.top) b.top->space = std::min(31.0, cs.paddingTop);
      if (b.bottom) b.bottom->space = std::min(31.0, cs.paddingBottom);
      inner.borders = b;
    }
  }
  if (tag.size() == 2 && tag[0] == 'h' && tag[1] >= '1' && tag[1] <= '6') {
    inner.heading = tag[1] - '0';
    NoteHeadingStyle(inner.heading, cs);
  }
}

// Percentage bottom margins are taken of a fixed 468pt, not of the container.
void Importer::EndBlock(const ComputedStyle& cs) {
  EndParagraph();
  pendingSpace_ = std::max(pendingSpace_, Margin(cs.marginBottom, 468)) + cs.paddingBottom + cs.borderBottom.widthPt;
}

// Invisible sides stay unset; widths are clamped to 0.25 to 6pt.
Borders Importer::BordersOf(const ComputedStyle& cs) {
  Borders b;
  auto side = [](const BorderSide& s) -> std::optional<Border> {
    if (!s.Visible()) return std::nullopt;
    Border r;
    r.style = BorderStyleOf(s.style);
    r.width = std::clamp(s.widthPt, 0.25, 6.0);
    r.color = Rgb(s.color);
    return r;
  };
  b.top = side(cs.borderTop);
  b.left = side(cs.borderLeft);
  b.bottom = side(cs.borderBottom);
  b.right = side(cs.borderRight);
  return b;
}

// Registers a new list definition for every call. Its level is the current list depth capped at 8,
// and only that level of the 9 is set up. Numbered levels show "%N." with N = level + 1, so the
// top level shows "%1.". An unknown style type gives bullets under ul, dir and menu, and decimal
// numbers under ol or for an item outside any list. The level starts at the start attribute or 1
// and indents to the context's left indent, with a hanging indent of at most 18pt.
void Importer::BeginList(const GumboNode* el, const ComputedStyle& cs, BlockContext& inner) {
  int level = std::min(inner.listDepth, 8);
  inner.listDepth++;
  ListDefinition def = ListDefinition::Numbered();
  def.levels.resize(9);
  ListLevel& L = def.levels[size_t(level)];
  const std::string& t = cs.listStyleType;
  const String num = u"%" + FromUtf8(std::to_string(level + 1)) + u".";
  L.font.clear();
  if (t == "disc" || t == "circle" || t == "square") {
    L.format = NumberFormat::Bullet;
    L.text = t == "disc" ? u"\u2022" : t == "circle" ? u"o" : u"\u25AA";
    if (t == "circle") L.font = u"Courier New";
  } else if (t == "none") {
    L.format = NumberFormat::None;
    L.text.clear();
  } else if (t == "lower-alpha" || t == "lower-latin") {
    L.format = NumberFormat::LowerLetter;
    L.text = num;
  } else if (t == "upper-alpha" || t == "upper-latin") {
    L.format = NumberFormat::UpperLetter;
    L.text = num;
  } else if (t == "lower-roman") {
    L.format = NumberFormat::LowerRoman;
    L.text = num;
  } else if (t == "upper-roman") {
    L.format = NumberFormat::UpperRoman;
    L.text = num;
  } else if (el && TagName(el) != "ol") {
    L.format = NumberFormat::Bullet;
    L.text = u"\u2022";
  } else {
    L.format = NumberFormat::Decimal;
    L.text = num;
  }
  L.start = 1;
  if (el)
    if (const char* s = Attr(el, "start")) L.start = std::max(0, std::atoi(s));
  L.indentLeft = std::max(0.0, inner.indentLeft);
  L.hanging = std::min(18.0, L.indentLeft);
  inner.list = ListRef{doc_.AddList(def), level};
}

// With a paragraph open, the bookmark marks the current position. Otherwise it waits for the next
// paragraph OpenParagraph opens, or for the end of Import.
void Importer::AddBookmark(const String& name) {
  if (!bookmarks_.insert(name).second) return;  // the first of two equal anchors wins
  if (para_) {
    para_->items.emplace_back(BookmarkStart{name});
    para_->items.emplace_back(BookmarkEnd{name});
  } else {
    pendingBookmarks_.push_back(name);
  }
}

// Only the first heading of each level shapes its style, and nothing changes when the document has
// no such style.
void Importer::NoteHeadingStyle(int level, const ComputedStyle& cs) {
  if (headingStyled_[level]) return;
  headingStyled_[level] = true;
  // The page's heading look becomes the heading style, so a heading keeps it when it is
  // turned into body text from its style.
  Style* s = doc_.FindStyle(u"Heading" + FromUtf8(std::to_string(level)));
  if (!s) return;
  s->run.font = FromUtf8(cs.fontFamily);
  s->run.size = std::round(cs.fontSizePt * 2) / 2;
  s->run.bold = cs.bold;
  s->run.italic = cs.italic;
  s->run.color = Rgb(cs.color);
  s->para.alignment = AlignmentOf(cs.textAlign);
}

// ---- Paragraphs and text -------------------------------------------------------------------------

Paragraph& Importer::OpenParagraph(const BlockContext& ctx) {
  if (para_) return *para_;
  Paragraph p;
  ParaProps pp;
  RunProps mp;
  const ComputedStyle& b = *ctx.block;
  if (ctx.heading) pp.styleId = u"Heading" + FromUtf8(std::to_string(ctx.heading));
  pp.alignment = AlignmentOf(b.textAlign);
  pp.indentLeft = std::max(0.0, ctx.indentLeft);
  pp.indentRight = std::max(0.0, ctx.indentRight);
  if (b.textIndentPt != 0) pp.indentFirstLine = b.textIndentPt;
  // While atContainerStart_ is set and the page is in quirks mode, the pending top margin is
  // dropped.
  pp.spaceBefore = (atContainerStart_ && engine_->Quirks()) ? 0.0 : pendingSpace_;
  if (ctx.heading && !container_->empty())
    if (Paragraph* before = container_->back().AsParagraph()) {
      // The space above a heading goes below the paragraph before it: a heading turned into
      // body text later takes the body style's spacing and would lose its own.
      before->props.Edit([&](auto& q) { q.spaceAfter = std::max(before->props->spaceAfter.value_or(0), *pp.spaceBefore); });
      pp.spaceBefore = 0.0;
    }
  pp.spaceAfter = 0.0;
  pendingSpace_ = 0;
  pp.shading = ctx.shading;
  pp.borders = ctx.borders;
  // A line-height factor is divided by 1.15 and clamped to 0.75 to 5, so 1.5 gives about 1.30; a
  // height in points becomes an exact line height.
  if (b.lineHeight > 0) pp.lineSpacing = std::clamp(b.lineHeight / 1.15, 0.75, 5.0);
  if (b.lineHeightPt > 0) pp.lineSpacingExact = std::clamp(b.lineHeightPt, 0.75, 1584.0);
  if (listItem_) {
    pp.list = *listItem_;
    const ListLevel& L = doc_.lists[size_t(listItem_->listId - 1)].levels[size_t(listItem_->level)];
    // The first line hangs back by the level's hanging indent, so the marker sits to the left of
    // the text.
    pp.indentFirstLine = -L.hanging;
    listItem_.reset();
  }
  mp.font = FromUtf8(b.fontFamily);
  mp.size = std::round(b.fontSizePt * 2) / 2;
  for (auto& name : pendingBookmarks_) {
    p.items.emplace_back(BookmarkStart{name});
    p.items.emplace_back(BookmarkEnd{name});
  }
  pendingBookmarks_.clear();
  p.props = pp;
  p.markProps = mp;
  para_ = std::move(p);
  paraCtx_ = &ctx;
  forced_ = false;
  return *para_;
}

// Only a space that collapsing added is removed. The search steps back past bookmarks to the last
// run and drops one trailing space, erasing the run if it becomes empty. Any other item, such as a
// picture, ends the search.
void Importer::TrimTrailingSpace() {
  if (!para_ || !lastWasSpace_) return;
  lastWasSpace_ = false;
  for (auto it = para_->items.rbegin(); it != para_->items.rend(); ++it) {
    if (auto* r = std::get_if<Run>(&*it)) {
      if (!r->text.empty() && r->text.back() == u' ') r->text.pop_back();
      // std::next(it).base() is the forward iterator to the same element it points at.
      if (r->text.empty()) para_->items.erase(std::next(it).base());
      return;
    }
    if (!std::holds_alternative<BookmarkStart>(*it) && !std::holds_alternative<BookmarkEnd>(*it)) return;
  }
}

// Trims a trailing space and a final line break, then decides whether the paragraph is kept. It
// counts as empty when it holds only bookmarks and runs without text.
void Importer::EndParagraph() {
  if (!para_) return;
  TrimTrailingSpace();
  // A line break at the very end of a block draws nothing in a browser.
  for (auto it = para_->items.rbegin(); it != para_->items.rend(); ++it) {
    if (auto* r = std::get_if<Run>(&*it)) {
      if (!r->text.empty() && r->text.back() == u'\v') r->text.pop_back();
      if (r->text.empty()) para_->items.erase(std::next(it).base());
      break;
    }
    if (!std::holds_alternative<BookmarkStart>(*it) && !std::holds_alternative<BookmarkEnd>(*it)) break;
  }
  bool empty = true;
  for (auto& item : para_->items) {
    if (auto* r = std::get_if<Run>(&item)) {
      if (!r->text.empty()) empty = false;
    } else if (!std::holds_alternative<BookmarkStart>(item) && !std::holds_alternative<BookmarkEnd>(item)) {
      empty = false;
    }
  }
  // For example, "<p>a<br></p>" keeps only "a", while a lone "<br>" makes a forced and so kept
  // empty paragraph.
  if (empty && !forced_) {
    // Nothing to show: its anchors, spacing and marker pass on to what follows.
    for (auto& item : para_->items)
      if (auto* b = std::get_if<BookmarkStart>(&item)) pendingBookmarks_.push_back(b->name);
    // Only the bookmark starts pass on, by name; the larger of the two spacings survives.
    pendingSpace_ = std::max(pendingSpace_, para_->props->spaceBefore.value_or(0));
    if (para_->props->list && !listItem_) listItem_ = para_->props->list;
    para_.reset();
    lineStart_ = true;
    lastWasSpace_ = false;
    return;
  }
  if (para_->props->lineSpacingExact) {
    // An exact line height would cut off a picture taller than the line.
    for (auto& item : para_->items)
      if (auto* d = AsDrawing(item); d && !d->floating && d->height > *para_->props->lineSpacingExact)
        para_->props.Edit([](auto& q) { q.lineSpacingExact.reset(); });
  }
  std::optional<Border> underline;
  // The only paragraphs given a style id are headings, made in OpenParagraph. Such a paragraph
  // gives its bottom border to a 1pt exact-height paragraph that keeps its indents.
  if (!para_->props->styleId.empty() && para_->props->borders.bottom) {
    // A heading's rule below it is a paragraph of its own: a heading turned into body text
    // later loses its paragraph formatting, and the rule should stay.
    underline = para_->props->borders.bottom;
    para_->props.Edit([&](auto& q) { q.borders = Borders{}; });
  }
  Paragraph rule;
  if (underline) {
    rule.props.Edit([&](auto& q) { q.indentLeft = para_->props->indentLeft; });
    rule.props.Edit([&](auto& q) { q.indentRight = para_->props->indentRight; });
    rule.props.Edit([&](auto& q) { q.spaceBefore = 0.0; });
    rule.props.Edit([&](auto& q) { q.spaceAfter = 0.0; });
    rule.props.Edit([&](auto& q) { q.lineSpacingExact = 1.0; });
    rule.props.Edit([&](auto& q) { q.borders.bottom = underline; });
    rule.markProps.Edit([&](auto& q) { q.size = 1; });
  }
  Block b(std::move(*para_));
  para_.reset();
  PutBlock(std::move(b));
  if (underline) PutBlock(Block(std::move(rule)));
  lineStart_ = true;
  lastWasSpace_ = false;
  forced_ = false;
}

// Every block the importer emits passes through here, which also clears atContainerStart_.
void Importer::PutBlock(Block b) {
  // Two tables in a row would run together into one: a paragraph keeps them apart.
  if (b.AsTable() && !container_->empty() && container_->back().AsTable()) {
    Paragraph gap;
    gap.props.Edit([&](auto& q) { q.spaceBefore = 0.0; });
    gap.props.Edit([&](auto& q) { q.spaceAfter = 0.0; });
    gap.markProps.Edit([&](auto& q) { q.size = 1; });
    container_->emplace_back(std::move(gap));
  }
  container_->push_back(std::move(b));
  atContainerStart_ = false;
}

// The pending space becomes space after the last paragraph, keeping the larger of the two; with no
// paragraph last, it is dropped.
void Importer::TakePendingSpaceAsSpaceAfter() {
  if (!container_->empty())
    if (Paragraph* p = container_->back().AsParagraph())
      p->props.Edit([&](auto& q) { q.spaceAfter = std::max(p->props->spaceAfter.value_or(0), pendingSpace_); });
  pendingSpace_ = 0;
}

// Run properties for text in style cs. The size is rounded to half points and is at least 1, so
// 10.3pt gives 10.5. When the page language is East Asian or the text has East Asian characters,
// the run also gets an East Asian font and language. The font is the run's own if it is an East
// Asian face, else the page's East Asian font or SimSun.
RunProps Importer::RunPropsFor(const ComputedStyle& cs, const InlineContext& ictx, const String& text) const {
  RunProps rp;
  if (ictx.link) rp.styleId = u"Hyperlink";
  rp.font = FromUtf8(cs.fontFamily);
  double size = cs.fontSizePt;
  // Word shrinks sub- and superscripts itself: give it the size of the text around them.
  if (ictx.verticalAlign != VerticalAlign::Baseline && ictx.baseSizePt > 0) size = ictx.baseSizePt;
  rp.size = std::max(1.0, std::round(size * 2) / 2);
  rp.bold = cs.bold;
  rp.italic = cs.italic;
  rp.underline = cs.underline ? Underline::Single : Underline::None;
  rp.strike = cs.strike;
  rp.color = Rgb(cs.color);
  if (cs.smallCaps) rp.smallCaps = true;
  if (cs.textTransform == TextTransform::Upper) rp.caps = true;
  if (ictx.verticalAlign != VerticalAlign::Baseline) rp.verticalAlign = ictx.verticalAlign;
  rp.shading = ictx.background;
  if (!lang_.empty()) rp.lang = lang_;
  if (!langEastAsia_.empty() || HasEastAsian(text)) {
    rp.fontEastAsia = IsEastAsianFont(rp.font) ? rp.font : (eastAsiaFont_.empty() ? u"SimSun" : eastAsiaFont_);
    String la = langEastAsia_;
    // With no page language, the text decides: kana gives Japanese, Hangul syllables give Korean,
    // and the last such character wins; otherwise it is zh-CN.
    if (la.empty()) {
      la = u"zh-CN";
      for (char16_t c : text) {
        if (c >= 0x3040 && c <= 0x30FF) la = u"ja-JP";
        if (c >= 0xAC00 && c <= 0xD7AF) la = u"ko-KR";
      }
      if (la != u"zh-CN") rp.fontEastAsia = IsEastAsianFont(rp.font) ? rp.font : EastAsianFontFor(la);
    }
    rp.langEastAsia = la;
  }
  return rp;
}

// The caller must have opened a paragraph. Text joins the last run when both formatting and link
// are equal.
void Importer::AddRun(String text, const ComputedStyle& cs, const InlineContext& ictx) {
  RunProps rp = RunPropsFor(cs, ictx, text);
  auto& items = para_->items;
  if (!items.empty())
    if (auto* last = std::get_if<Run>(&items.back()); last && *last->props == rp && last->link == ictx.link) {
      last->text += text;
      return;
    }
  items.emplace_back(Run{std::move(text), std::move(rp), ictx.link});
}

// pre and pre-wrap keep spaces and line breaks, while pre-line keeps only line breaks. A line
// break, CRLF counting as one, becomes '\v', the same character LineBreak uses. Elsewhere,
// newlines and other HTML spaces collapse to one space. The line-start and space flags persist
// between calls, so "a <b> b</b>" yields a single space. Whitespace-only text opens no paragraph.
void Importer::AddText(const std::string& utf8, const ComputedStyle& cs, const BlockContext& ctx,
                    const InlineContext& ictx) {
  if (cs.hidden) return;
  String t = FromUtf8(utf8);
  String out;
  out.reserve(t.size());
  const bool keepSpaces = cs.whiteSpace == WhiteSpace::Pre || cs.whiteSpace == WhiteSpace::PreWrap;
  const bool keepLines = keepSpaces || cs.whiteSpace == WhiteSpace::PreLine;
  for (size_t i = 0; i < t.size(); ++i) {
    char16_t c = t[i];
    if (c == u'\r' || c == u'\n') {
      if (keepLines) {
        if (c == u'\r' && i + 1 < t.size() && t[i + 1] == u'\n') ++i;
        // Under pre-line, a collapsed space just before the break is dropped.
        if (!keepSpaces && lastWasSpace_ && !out.empty() && out.back() == u' ') out.pop_back();
        out += u'\v';
        lineStart_ = true;
        lastWasSpace_ = false;
        continue;
      }
      c = u' ';
    }
    if (c == u'\f' || c == u'\v') c = u' ';
    if (c < 0x20 && c != u'\t') continue;  // control characters have no place in a document
    if (c == 0xFFFE || c == 0xFFFF) continue;
    if (IsHtmlSpace(c) && !keepSpaces) {
      if (lineStart_ || lastWasSpace_) continue;
      out += u' ';
      lastWasSpace_ = true;
      continue;
    }
    out += c;
    lastWasSpace_ = false;
    lineStart_ = false;
  }
  if (out.empty()) return;
  // Upper case is left to the run's caps property. Lower case and capitalising are applied to the
  // text here, and capitalising starts afresh at the start of each text node.
  if (cs.textTransform == TextTransform::Lower) {
    for (auto& c : out) c = char16_t(std::towlower(c));
  } else if (cs.textTransform == TextTransform::Capitalize) {
    bool start = true;
    for (auto& c : out) {
      if (start && std::iswalpha(c)) c = char16_t(std::towupper(c));
      start = c == u' ' || c == u'\v' || c == u'\t';
    }
  }
  OpenParagraph(ctx);
  AddRun(std::move(out), cs, ictx);
}

// Opens a paragraph if needed, so a lone br still makes one. The break run keeps the background
// but no link and no sub- or superscript.
void Importer::LineBreak(const ComputedStyle& cs, const BlockContext& ctx, const InlineContext& ictx) {
  if (cs.hidden) return;
  OpenParagraph(ctx);
  TrimTrailingSpace();
  AddRun(u"\v", cs, InlineContext{nullptr, ictx.background, VerticalAlign::Baseline, 0});
  forced_ = true;
  lineStart_ = true;
  lastWasSpace_ = false;
}

// Adds a picture linked to the resolved local file; a missing src, an unresolved path or an
// unreadable image adds nothing. The width comes from points or a percentage of the container, and
// the height only from points; a missing side follows the image's own ratio. For example, a width
// of 300 for an image twice as wide as tall gives a height of 150. A floated image wraps on its
// float side.
void Importer::AddPicture(const GumboNode* el, const ComputedStyle& cs, const BlockContext& ctx,
                       const InlineContext& ictx) {
  if (cs.hidden) return;
  const char* src = Attr(el, "src");
  if (!src) return;
  String path = ResolveLocal(src, pageFolder_);
  if (path.empty()) return;
  ImageInfo info = ReadImageInfoFromFile(path);
  if (!info.Valid()) return;
  Drawing d;
  d.kind = DrawingKind::Picture;
  d.linkPath = path;
  d.linked = true;
  d.imageType = info.type;
  d.pixelWidth = info.width;
  d.pixelHeight = info.height;
  std::optional<double> w, h;
  if (cs.width.unit == Unit::Pt) w = cs.width.value;
  else if (cs.width.IsPercent()) w = cs.width.value / 100.0 * ctx.containerWidth;
  if (cs.height.unit == Unit::Pt) h = cs.height.value;
  if (w && *w <= 0) w.reset();
  if (h && *h <= 0) h.reset();
  if (w && h) {
    d.width = *w;
    d.height = *h;
  } else if (w) {
    d.width = *w;
    d.height = *w * d.OwnHeight() / d.OwnWidth();
  } else if (h) {
    d.height = *h;
    d.width = *h * d.OwnWidth() / d.OwnHeight();
  } else {
    d.width = d.OwnWidth();
    d.height = d.OwnHeight();
  }
  d.lockAspectRatio = true;
  if (cs.floatSide != Float::None) {
    d.floating = true;
    d.wrap = cs.floatSide == Float::Left ? Wrap::Left : Wrap::Right;
  }
  if (const char* alt = Attr(el, "alt")) d.altText = FromUtf8(alt);
  d.link = ictx.link;
  d.props.Edit([&](auto& q) { q.size = std::round(cs.fontSizePt * 2) / 2; });
  OpenParagraph(ctx).items.emplace_back(std::move(d));
  lineStart_ = false;
  lastWasSpace_ = false;
}

// An hr becomes a forced empty paragraph with only a bottom border. Its top margin collapses with
// the pending space, while its bottom margin replaces it.
void Importer::AddRule(const ComputedStyle& cs, const BlockContext& ctx) {
  EndParagraph();
  pendingSpace_ = std::max(pendingSpace_, Margin(cs.marginTop, ctx.containerWidth));
  BlockContext inner = ctx;
  OpenParagraph(inner);
  Border line;
  line.style = BorderStyle::Single;
  const BorderSide& side = cs.borderBottom.Visible() ? cs.borderBottom : cs.borderTop;
  // The bottom side is used when visible, else the top. When both are visible their widths add, so
  // 1pt and 1pt give 2pt. With neither visible the line is 0.75pt grey, and every width is clamped
  // to 0.5 to 6pt.
  line.width = std::clamp(side.Visible() ? side.widthPt + (cs.borderTop.Visible() && &side != &cs.borderTop ? cs.borderTop.widthPt : 0) : 0.75, 0.5, 6.0);
  line.color = side.Visible() ? Rgb(side.color) : 0x808080u;
  para_->props.Edit([&](auto& q) {
    q.borders = Borders{};
    q.borders.bottom = line;
    q.shading.reset();
    q.list.reset();
    q.indentFirstLine.reset();
  });
  // A rule narrower than its container stands in the middle unless it is aligned.
  double width = -1;
  if (cs.width.unit == Unit::Pt) width = cs.width.value;
  else if (cs.width.IsPercent()) width = cs.width.value / 100.0 * ctx.containerWidth;
  // For example, a 50% rule in a 400pt container is 200pt wide. With both margins auto, it gets
  // 100pt of extra indent on each side; with only the left margin auto, the whole 200pt goes on
  // the left.
  if (width > 0 && width < ctx.containerWidth) {
    double spare = ctx.containerWidth - width;
    double left = cs.marginLeftAuto && cs.marginRightAuto ? spare / 2 : cs.marginLeftAuto ? spare : 0;
    para_->props.Edit([&](auto& q) { q.indentLeft = std::max(0.0, ctx.indentLeft) + left; });
    para_->props.Edit([&](auto& q) { q.indentRight = std::max(0.0, ctx.indentRight) + (spare - left); });
  }
  para_->props.Edit([&](auto& q) { q.alignment = Alignment::Left; });
  para_->markProps.Edit([&](auto& q) { q.size = 1; });
  forced_ = true;
  EndParagraph();
  pendingSpace_ = Margin(cs.marginBottom, ctx.containerWidth);
}

}  // namespace html

// ---- Entry points ----------------------------------------------------------------------------------

void ImportHtmlText(const String& html, const String& fileName, DocumentData& doc, const HtmlImportOptions& options) {
  // fileName gives the page folder, which is also the root unless the options name another.
  html::Importer imp(doc, fileName, options);
  imp.Import(html);
}

// A missing file and a read failure are both reported as WordError, and Import throws one too when
// parsing fails.
void ImportHtmlFile(const String& fileName, DocumentData& doc, const HtmlImportOptions& options) {
  if (!FileExists(fileName))
    throw WordError(ToUtf8(Arg(Tr("Files", "This file could not be found.\n(%1)"), {fileName})));
  String text;
  try {
    text = ReadTextFile(fileName, String());
  } catch (const std::exception& e) {
    throw WordError(ToUtf8(
        Arg(Tr("Files", "Word experienced an error trying to open the file.\n%1"), {FromUtf8(e.what())})));
  }
  ImportHtmlText(text, fileName, doc, options);
}

}  // namespace qm::word
