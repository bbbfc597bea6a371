#include "Word/Docx.h"

#include <zip.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <set>
#include <string_view>
#include <unistd.h>
#include <stdexcept>

#include "Word/ImageInfo.h"
#include "platform/Files.h"
#include "platform/Tr.h"

namespace qm::word {

namespace {

const char* kW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
const char* kR = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const char* kRelBase = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// The namespaces every story part declares.
std::string StoryNamespaces() {
  return std::string(" xmlns:w=\"") + kW + "\" xmlns:r=\"" + kR +
         "\" xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\""
         " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
         " xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\""
         " xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\"";
}

bool XmlChar(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

// UTF-16 to UTF-8 with XML escaping; characters XML cannot carry are dropped.
std::string Esc(const String& s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      continue;
    }
    if (!XmlChar(c)) continue;
    switch (c) {
      case '&': out += "&amp;"; continue;
      case '<': out += "&lt;"; continue;
      case '>': out += "&gt;"; continue;
      case '"': out += "&quot;"; continue;
      default: break;
    }
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | (c >> 18));
      out += char(0x80 | ((c >> 12) & 0x3F));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}
std::string Esc(const std::string& ascii) { return Esc(U(ascii)); }

// A link target as a URI: bytes outside printable ASCII, and the few printable ones a URI may
// not hold, are percent-encoded.
std::string UriEsc(const String& s) {
  std::string u = ToUtf8(s), out;
  for (unsigned char c : u) {
    if (c <= 0x20 || c >= 0x7F || std::string("\"<>\\^`{|}").find(char(c)) != std::string::npos) {
      char buf[4];
      snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    } else {
      out += char(c);
    }
  }
  return Esc(out);
}

std::string I(long v) { return std::to_string(v); }
long Tw(double pt) { return std::lround(pt * 20); }
long Emu(double pt) { return std::max(1L, std::lround(pt * 12700)); }
std::string Hex(uint32_t rgb) {
  char b[8];
  snprintf(b, sizeof b, "%06X", rgb & 0xFFFFFF);
  return b;
}
std::string Pt(double v) {
  char b[32];
  snprintf(b, sizeof b, "%.2f", v);
  std::string s = b;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s + "pt";
}

// Where a part's XML goes: memory, or a file once the document grows (the main document of a
// large help file is hundreds of megabytes and is never held whole).
class Sink {
 public:
  Sink() = default;
  explicit Sink(std::FILE* f) : file_(f) { buf_.reserve(kChunk + 4096); }
  Sink& operator+=(std::string_view s) {
    buf_.append(s);
    if (file_ && buf_.size() >= kChunk) Flush();
    return *this;
  }
  Sink& operator+=(const std::string& s) { return *this += std::string_view(s); }
  Sink& operator+=(const char* s) { return *this += std::string_view(s); }
  Sink& operator+=(char c) {
    buf_ += c;
    return *this;
  }
  // A failed write shows in the file's error indicator.
  void Flush() {
    if (file_ && !buf_.empty()) {
      std::fwrite(buf_.data(), 1, buf_.size(), file_);
      buf_.clear();
    }
  }
  std::string Take() { return std::move(buf_); }

 private:
  static constexpr size_t kChunk = 1 << 20;
  std::FILE* file_ = nullptr;
  std::string buf_;
};

struct Rel {
  std::string id, type, target;
  bool external = false;
};

struct Part {
  std::string name;         // e.g. word/document.xml
  std::string contentType;  // for the override ("" = by extension)
  std::string data;
  std::vector<Rel> rels;
  std::filesystem::path file;  // when set, the part's XML is in this file instead of `data`
};

const char* BorderVal(BorderStyle s) {
  switch (s) {
    case BorderStyle::None: return "none";
    case BorderStyle::Single: return "single";
    case BorderStyle::Thick: return "thick";
    case BorderStyle::Double: return "double";
    case BorderStyle::Dotted: return "dotted";
    case BorderStyle::Dashed: return "dashed";
    case BorderStyle::Groove: return "threeDEngrave";
    case BorderStyle::Ridge: return "threeDEmboss";
    case BorderStyle::Inset: return "inset";
    case BorderStyle::Outset: return "outset";
  }
  return "single";
}

std::string BorderXml(const char* tag, const std::optional<Border>& b) {
  if (!b) return {};
  long sz = std::clamp(std::lround(b->width * 8), 2L, 96L);
  long space = std::clamp(std::lround(b->space), 0L, 31L);
  return std::string("<w:") + tag + " w:val=\"" + BorderVal(b->style) + "\" w:sz=\"" + I(sz) + "\" w:space=\"" +
         I(space) + "\" w:color=\"" + (b->color ? Hex(*b->color) : "auto") + "\"/>";
}

std::string ShdXml(const Color& c) {
  if (!c) return {};
  return "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"" + Hex(*c) + "\"/>";
}

bool ValidHighlight(const String& h) {
  static const std::set<String> names = {u"black", u"blue", u"cyan", u"green", u"magenta", u"red",
                                         u"yellow", u"white", u"darkBlue", u"darkCyan", u"darkGreen",
                                         u"darkMagenta", u"darkRed", u"darkYellow", u"darkGray", u"lightGray"};
  return names.count(h) > 0;
}

std::string RunPropsXml(const RunProps& r) {
  std::string x;
  if (!r.styleId.empty()) x += "<w:rStyle w:val=\"" + Esc(r.styleId) + "\"/>";
  if (!r.font.empty() || !r.fontEastAsia.empty()) {
    x += "<w:rFonts";
    if (!r.font.empty()) x += " w:ascii=\"" + Esc(r.font) + "\" w:hAnsi=\"" + Esc(r.font) + "\" w:cs=\"" + Esc(r.font) + "\"";
    if (!r.fontEastAsia.empty()) x += " w:eastAsia=\"" + Esc(r.fontEastAsia) + "\"";
    x += "/>";
  }
  auto onoff = [&](const char* tag, const std::optional<bool>& v) {
    if (v) x += std::string("<w:") + tag + (*v ? "/>" : " w:val=\"0\"/>");
  };
  onoff("b", r.bold);
  onoff("bCs", r.bold);
  onoff("i", r.italic);
  onoff("iCs", r.italic);
  onoff("caps", r.caps);
  onoff("smallCaps", r.smallCaps);
  onoff("strike", r.strike);
  onoff("dstrike", r.doubleStrike);
  onoff("vanish", r.hidden);
  if (r.color) x += "<w:color w:val=\"" + Hex(*r.color) + "\"/>";
  if (r.spacing) x += "<w:spacing w:val=\"" + I(Tw(*r.spacing)) + "\"/>";
  if (r.size) {
    long hp = std::clamp(std::lround(*r.size * 2), 2L, 3276L);
    x += "<w:sz w:val=\"" + I(hp) + "\"/><w:szCs w:val=\"" + I(hp) + "\"/>";
  }
  if (!r.highlight.empty() && ValidHighlight(r.highlight)) x += "<w:highlight w:val=\"" + Esc(r.highlight) + "\"/>";
  if (r.underline) {
    const char* u = "single";
    switch (*r.underline) {
      case Underline::None: u = "none"; break;
      case Underline::Single: u = "single"; break;
      case Underline::Double: u = "double"; break;
      case Underline::Dotted: u = "dotted"; break;
      case Underline::Dashed: u = "dash"; break;
      case Underline::Wavy: u = "wave"; break;
      case Underline::Words: u = "words"; break;
    }
    x += std::string("<w:u w:val=\"") + u + "\"/>";
  }
  x += ShdXml(r.shading);
  if (r.verticalAlign && *r.verticalAlign != VerticalAlign::Baseline)
    x += std::string("<w:vertAlign w:val=\"") + (*r.verticalAlign == VerticalAlign::Superscript ? "superscript" : "subscript") + "\"/>";
  if (!r.lang.empty() || !r.langEastAsia.empty()) {
    x += "<w:lang";
    if (!r.lang.empty()) x += " w:val=\"" + Esc(r.lang) + "\"";
    if (!r.langEastAsia.empty()) x += " w:eastAsia=\"" + Esc(r.langEastAsia) + "\"";
    x += "/>";
  }
  return x;
}

// Paragraph properties in the schema's order, without the mark's run properties.
std::string ParaPropsXml(const ParaProps& p, const std::optional<int>& styleOutline = std::nullopt) {
  std::string x;
  if (!p.styleId.empty() && p.styleId != u"Normal") x += "<w:pStyle w:val=\"" + Esc(p.styleId) + "\"/>";
  if (p.keepNext) x += "<w:keepNext/>";
  if (p.keepLines) x += "<w:keepLines/>";
  if (p.pageBreakBefore) x += "<w:pageBreakBefore/>";
  if (p.list)
    x += "<w:numPr><w:ilvl w:val=\"" + I(std::clamp(p.list->level, 0, 8)) + "\"/><w:numId w:val=\"" + I(p.list->listId) +
         "\"/></w:numPr>";
  if (p.borders.top || p.borders.left || p.borders.bottom || p.borders.right) {
    x += "<w:pBdr>" + BorderXml("top", p.borders.top) + BorderXml("left", p.borders.left) +
         BorderXml("bottom", p.borders.bottom) + BorderXml("right", p.borders.right) + "</w:pBdr>";
  }
  x += ShdXml(p.shading);
  if (!p.tabs.empty()) {
    x += "<w:tabs>";
    for (const TabStop& t : p.tabs) {
      const char* k = t.kind == TabStop::Right ? "right" : t.kind == TabStop::Center ? "center" : t.kind == TabStop::Decimal ? "decimal" : "left";
      x += std::string("<w:tab w:val=\"") + k + "\"" + (t.dotLeader ? " w:leader=\"dot\"" : "") + " w:pos=\"" + I(Tw(t.position)) + "\"/>";
    }
    x += "</w:tabs>";
  }
  if (p.bidi) x += "<w:bidi/>";
  if (p.spaceBefore || p.spaceAfter || p.lineSpacing || p.lineSpacingExact) {
    x += "<w:spacing";
    if (p.spaceBefore) x += " w:before=\"" + I(std::max(0L, Tw(*p.spaceBefore))) + "\"";
    if (p.spaceAfter) x += " w:after=\"" + I(std::max(0L, Tw(*p.spaceAfter))) + "\"";
    if (p.lineSpacingExact) x += " w:line=\"" + I(std::max(1L, Tw(*p.lineSpacingExact))) + "\" w:lineRule=\"exact\"";
    else if (p.lineSpacing) x += " w:line=\"" + I(std::max(1L, std::lround(*p.lineSpacing * 240))) + "\" w:lineRule=\"auto\"";
    x += "/>";
  }
  if (p.indentLeft || p.indentRight || p.indentFirstLine) {
    x += "<w:ind";
    if (p.indentLeft) x += " w:left=\"" + I(Tw(*p.indentLeft)) + "\"";
    if (p.indentRight) x += " w:right=\"" + I(Tw(*p.indentRight)) + "\"";
    if (p.indentFirstLine) {
      if (*p.indentFirstLine < 0) x += " w:hanging=\"" + I(Tw(-*p.indentFirstLine)) + "\"";
      else x += " w:firstLine=\"" + I(Tw(*p.indentFirstLine)) + "\"";
    }
    x += "/>";
  }
  if (p.alignment) {
    const char* j = "left";
    switch (*p.alignment) {
      case Alignment::Left: j = "left"; break;
      case Alignment::Center: j = "center"; break;
      case Alignment::Right: j = "right"; break;
      case Alignment::Justify: j = "both"; break;
    }
    x += std::string("<w:jc w:val=\"") + j + "\"/>";
  }
  std::optional<int> outline = p.outlineLevel ? p.outlineLevel : styleOutline;
  if (outline) x += "<w:outlineLvl w:val=\"" + I(std::clamp(*outline, 0, 9)) + "\"/>";
  return x;
}

class Writer {
 public:
  explicit Writer(const DocumentData& d) : doc_(d) {}
  // The parts of the package; the main document goes into `mainFile` when given (else memory).
  std::deque<Part> Build(std::FILE* mainFile = nullptr, const std::filesystem::path& mainPath = {});

 private:
  struct Ctx {
    Part* part;
    Sink* out;
    std::map<String, int> bookmarkIds;  // pairs that are complete in this story
  };

  std::string AddRel(Part& p, const std::string& type, const std::string& target, bool external) {
    for (const Rel& r : p.rels)
      if (r.type == type && r.target == target && r.external == external) return r.id;
    Rel r{"rId" + I(long(p.rels.size()) + 1), type, target, external};
    p.rels.push_back(r);
    return r.id;
  }

  void PrepareBookmarks(Ctx& c, const Story& s);
  void Blocks(Ctx& c, const std::vector<Block>& blocks, bool inCell, double width);
  void Para(Ctx& c, const Paragraph& p, const std::string& prefix, const std::string& suffix, const std::string& sectPr);
  void Items(Ctx& c, const Paragraph& p);
  void RunText(Sink& o, const RunProps& props, const String& text);
  void FieldXml(Sink& o, const Field& f);
  void DrawingXml(Ctx& c, const Drawing& d);
  void TableXml(Ctx& c, const Table& t, double available);
  std::string SectPr(const Section& s, size_t index);
  std::string StoryPart(const Story& s, bool header);
  std::string Styles();
  std::string Settings();
  std::string Numbering();
  std::string ImageTarget(const Drawing& d);

  const DocumentData& doc_;
  std::deque<Part> parts_;
  std::map<Bytes, std::string> media_;  // picture bytes -> part name (one copy each)
  int docPrId_ = 0;
  int shapeId_ = 0;
  int bookmarkId_ = 0;
  int headers_ = 0, footers_ = 0;
  size_t sectionsWritten_ = 0;
  double textWidth_ = 0;
};

void CollectBookmarks(const std::vector<Block>& blocks, std::vector<String>& starts, std::set<String>& ends) {
  auto para = [&](const Paragraph& p) {
    for (const Inline& it : p.items) {
      if (auto* b = std::get_if<BookmarkStart>(&it)) starts.push_back(b->name);
      else if (auto* e = std::get_if<BookmarkEnd>(&it)) ends.insert(e->name);
    }
  };
  for (const Block& b : blocks) {
    if (const Paragraph* p = b.AsParagraph()) para(*p);
    else if (const Table* t = b.AsTable()) {
      for (const Row& r : t->rows)
        for (const Cell& c : r.cells) CollectBookmarks(c.blocks, starts, ends);
    } else if (const TocBlock* toc = b.AsToc()) {
      for (const Paragraph& p : toc->result) para(p);
    }
  }
}

// Only bookmarks whose start and end both lie in the story are written, each name once.
void Writer::PrepareBookmarks(Ctx& c, const Story& s) {
  std::vector<String> starts;
  std::set<String> ends;
  CollectBookmarks(s.blocks, starts, ends);
  for (const String& n : starts)
    if (ends.count(n) && !c.bookmarkIds.count(n) && IsValidBookmarkName(n)) c.bookmarkIds[n] = bookmarkId_++;
}

void Writer::RunText(Sink& o, const RunProps& props, const String& text) {
  std::string rpr = RunPropsXml(props);
  o += "<w:r>";
  if (!rpr.empty()) o += "<w:rPr>" + rpr + "</w:rPr>";
  String chunk;
  auto flush = [&]() {
    if (!chunk.empty()) o += "<w:t xml:space=\"preserve\">" + Esc(chunk) + "</w:t>";
    chunk.clear();
  };
  for (char16_t ch : text) {
    switch (ch) {
      case u'\t': flush(); o += "<w:tab/>"; break;
      case u'\v':
      case u'\n': flush(); o += "<w:br/>"; break;
      case u'\f': flush(); o += "<w:br w:type=\"page\"/>"; break;
      case u'\r': break;
      default:
        if (ch < 0x20) break;
        chunk += ch;
    }
  }
  flush();
  o += "</w:r>";
}

void Writer::FieldXml(Sink& o, const Field& f) {
  std::string rpr = RunPropsXml(f.props);
  std::string r = rpr.empty() ? "<w:r>" : "<w:r><w:rPr>" + rpr + "</w:rPr>";
  o += r + "<w:fldChar w:fldCharType=\"begin\"/></w:r>";
  o += r + "<w:instrText xml:space=\"preserve\"> " + Esc(f.code) + " </w:instrText></w:r>";
  o += r + "<w:fldChar w:fldCharType=\"separate\"/></w:r>";
  if (!f.result.empty()) RunText(o, f.props, f.result);
  o += r + "<w:fldChar w:fldCharType=\"end\"/></w:r>";
}

std::string Writer::ImageTarget(const Drawing& d) {
  Bytes data = d.data;
  if (data.empty() && d.linked) data = ReadPictureFile(d.linkPath, doc_.fileRoot);
  ImageInfo info = ReadImageInfo(data);
  if (!info.Valid()) return {};
  auto it = media_.find(data);
  if (it != media_.end()) return it->second;
  std::string ext = ToUtf8(info.type);
  std::string name = "media/image" + I(long(media_.size()) + 1) + "." + ext;
  media_[data] = name;
  parts_.push_back(Part{"word/" + name, "", data, {}, {}});
  return name;
}

void Writer::DrawingXml(Ctx& c, const Drawing& d) {
  Sink& o = *c.out;
  if (d.kind == DrawingKind::Line) {
    // A VML line: part of the standard, and read by every word processor.
    ++shapeId_;
    std::string pos = d.floating ? "position:absolute;mso-position-horizontal-relative:page;mso-position-vertical-relative:page;z-index:" + I(shapeId_) : "";
    o += "<w:r><w:pict><v:line id=\"_x0000_s" + I(1024 + shapeId_) + "\" style=\"" + pos + "\" from=\"" + Pt(d.x1) + "," + Pt(d.y1) +
         "\" to=\"" + Pt(d.x2) + "," + Pt(d.y2) + "\" strokecolor=\"#" + (d.lineColor ? Hex(*d.lineColor) : std::string("000000")) +
         "\" strokeweight=\"" + Pt(d.lineWeight) + "\"/></w:pict></w:r>";
    return;
  }
  std::string target = ImageTarget(d);
  if (target.empty()) return;  // a picture whose file could not be read
  std::string rid = AddRel(*c.part, std::string(kRelBase) + "image", target, false);
  int id = ++docPrId_;
  double w = d.width > 0 ? d.width : d.OwnWidth();
  double h = d.height > 0 ? d.height : d.OwnHeight();
  std::string ext = "<wp:extent cx=\"" + I(Emu(w)) + "\" cy=\"" + I(Emu(h)) + "\"/>";
  std::string docPr = "<wp:docPr id=\"" + I(id) + "\" name=\"Picture " + I(id) + "\"" +
                      (d.altText.empty() ? "" : " descr=\"" + Esc(d.altText) + "\"") + "/>";
  std::string graphic =
      "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:pic>"
      "<pic:nvPicPr><pic:cNvPr id=\"" + I(id) + "\" name=\"Picture " + I(id) + "\"/><pic:cNvPicPr/></pic:nvPicPr>"
      "<pic:blipFill><a:blip r:embed=\"" + rid + "\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill>"
      "<pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"" + I(Emu(w)) + "\" cy=\"" + I(Emu(h)) + "\"/></a:xfrm>"
      "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr></pic:pic></a:graphicData></a:graphic>";
  std::string locks = std::string("<wp:cNvGraphicFramePr><a:graphicFrameLocks") + (d.lockAspectRatio ? " noChangeAspect=\"1\"" : "") +
                      "/></wp:cNvGraphicFramePr>";
  std::string rpr = RunPropsXml(d.props);
  o += "<w:r>" + (rpr.empty() ? "" : "<w:rPr>" + rpr + "</w:rPr>") + "<w:drawing>";
  if (!d.floating) {
    o += "<wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\">" + ext + "<wp:effectExtent l=\"0\" t=\"0\" r=\"0\" b=\"0\"/>" +
         docPr + locks + graphic + "</wp:inline>";
  } else {
    const char* align = d.wrap == Wrap::Right ? "right" : "left";
    const char* wrapText = d.wrap == Wrap::Left ? "right" : d.wrap == Wrap::Right ? "left" : "bothSides";
    o += "<wp:anchor distT=\"0\" distB=\"0\" distL=\"114300\" distR=\"114300\" simplePos=\"0\" relativeHeight=\"" + I(251658240 + id) +
         "\" behindDoc=\"0\" locked=\"0\" layoutInCell=\"1\" allowOverlap=\"1\"><wp:simplePos x=\"0\" y=\"0\"/>"
         "<wp:positionH relativeFrom=\"column\"><wp:align>" + align + "</wp:align></wp:positionH>"
         "<wp:positionV relativeFrom=\"paragraph\"><wp:posOffset>0</wp:posOffset></wp:positionV>" + ext +
         "<wp:effectExtent l=\"0\" t=\"0\" r=\"0\" b=\"0\"/><wp:wrapSquare wrapText=\"" + wrapText + "\"/>" + docPr + locks + graphic +
         "</wp:anchor>";
  }
  o += "</w:drawing></w:r>";
}

void Writer::Items(Ctx& c, const Paragraph& p) {
  Sink& o = *c.out;
  const Link* open = nullptr;
  auto closeLink = [&]() {
    if (open) o += "</w:hyperlink>";
    open = nullptr;
  };
  for (const Inline& it : p.items) {
    const Link* l = nullptr;
    if (auto* r = std::get_if<Run>(&it)) l = r->link.get();
    else if (auto* f = std::get_if<Field>(&it)) l = f->link.get();
    else if (auto* d = std::get_if<Drawing>(&it)) l = d->link.get();
    else l = open;  // markers stay inside a link they sit in
    if (l != open) {
      closeLink();
      if (l) {
        o += "<w:hyperlink";
        if (!l->address.empty()) {
          String target = l->address + (l->subAddress.empty() ? String() : u"#" + l->subAddress);
          o += " r:id=\"" + AddRel(*c.part, std::string(kRelBase) + "hyperlink", UriEsc(target), true) + "\"";
        } else {
          o += " w:anchor=\"" + Esc(l->subAddress) + "\"";
        }
        if (!l->screenTip.empty()) o += " w:tooltip=\"" + Esc(l->screenTip) + "\"";
        o += " w:history=\"1\">";
        open = l;
      }
    }
    if (auto* r = std::get_if<Run>(&it)) {
      if (!r->text.empty()) RunText(o, r->props, r->text);
    } else if (auto* f = std::get_if<Field>(&it)) {
      FieldXml(o, *f);
    } else if (auto* d = std::get_if<Drawing>(&it)) {
      DrawingXml(c, *d);
    } else if (auto* b = std::get_if<BookmarkStart>(&it)) {
      auto id = c.bookmarkIds.find(b->name);
      if (id != c.bookmarkIds.end()) o += "<w:bookmarkStart w:id=\"" + I(id->second) + "\" w:name=\"" + Esc(b->name) + "\"/>";
    } else if (auto* e = std::get_if<BookmarkEnd>(&it)) {
      auto id = c.bookmarkIds.find(e->name);
      if (id != c.bookmarkIds.end()) o += "<w:bookmarkEnd w:id=\"" + I(id->second) + "\"/>";
    }
  }
  closeLink();
}

void Writer::Para(Ctx& c, const Paragraph& p, const std::string& prefix, const std::string& suffix, const std::string& sectPr) {
  Sink& o = *c.out;
  o += "<w:p>";
  std::string ppr = ParaPropsXml(p.props);
  std::string mark = RunPropsXml(p.markProps);
  if (!mark.empty()) ppr += "<w:rPr>" + mark + "</w:rPr>";
  ppr += sectPr;
  if (!ppr.empty()) o += "<w:pPr>" + ppr + "</w:pPr>";
  o += prefix;
  Items(c, p);
  o += suffix;
  o += "</w:p>";
}

void Writer::TableXml(Ctx& c, const Table& t, double available) {
  Sink& o = *c.out;
  if (t.rows.empty()) return;
  size_t cols = 0;
  for (const Row& r : t.rows) {
    size_t n = 0;
    for (const Cell& cell : r.cells) n += size_t(std::max(1, cell.gridSpan));
    cols = std::max(cols, n);
  }
  if (cols == 0) return;
  std::vector<double> grid = t.columnWidths;
  if (grid.size() != cols) {
    double total = t.width ? *t.width : t.widthPercent ? available * *t.widthPercent / 100 : available;
    grid.assign(cols, total / double(cols));
  }
  o += "<w:tbl><w:tblPr><w:tblStyle w:val=\"TableNormal\"/>";
  if (t.width) o += "<w:tblW w:w=\"" + I(Tw(*t.width)) + "\" w:type=\"dxa\"/>";
  else if (t.widthPercent) o += "<w:tblW w:w=\"" + I(std::lround(std::clamp(*t.widthPercent, 0.0, 100.0) * 50)) + "\" w:type=\"pct\"/>";
  else o += "<w:tblW w:w=\"0\" w:type=\"auto\"/>";
  if (t.alignment) o += std::string("<w:jc w:val=\"") + (*t.alignment == Alignment::Center ? "center" : *t.alignment == Alignment::Right ? "right" : "left") + "\"/>";
  if (t.cellSpacing) o += "<w:tblCellSpacing w:w=\"" + I(Tw(*t.cellSpacing)) + "\" w:type=\"dxa\"/>";
  if (t.indent) o += "<w:tblInd w:w=\"" + I(Tw(*t.indent)) + "\" w:type=\"dxa\"/>";
  if (t.borders.Any())
    o += "<w:tblBorders>" + BorderXml("top", t.borders.top) + BorderXml("left", t.borders.left) + BorderXml("bottom", t.borders.bottom) +
         BorderXml("right", t.borders.right) + BorderXml("insideH", t.borders.insideH) + BorderXml("insideV", t.borders.insideV) +
         "</w:tblBorders>";
  o += ShdXml(t.shading);
  const Padding& pd = t.cellPadding;
  if (pd.top || pd.left || pd.bottom || pd.right) {
    o += "<w:tblCellMar>";
    if (pd.top) o += "<w:top w:w=\"" + I(Tw(*pd.top)) + "\" w:type=\"dxa\"/>";
    if (pd.left) o += "<w:left w:w=\"" + I(Tw(*pd.left)) + "\" w:type=\"dxa\"/>";
    if (pd.bottom) o += "<w:bottom w:w=\"" + I(Tw(*pd.bottom)) + "\" w:type=\"dxa\"/>";
    if (pd.right) o += "<w:right w:w=\"" + I(Tw(*pd.right)) + "\" w:type=\"dxa\"/>";
    o += "</w:tblCellMar>";
  }
  o += "<w:tblLook w:val=\"0000\"/></w:tblPr><w:tblGrid>";
  for (double g : grid) o += "<w:gridCol w:w=\"" + I(std::max(1L, Tw(g))) + "\"/>";
  o += "</w:tblGrid>";
  for (const Row& r : t.rows) {
    size_t used = 0;
    for (const Cell& cell : r.cells) used += size_t(std::max(1, cell.gridSpan));
    std::string trPr;
    if (used < cols) trPr += "<w:gridAfter w:val=\"" + I(long(cols - used)) + "\"/>";
    if (r.cantSplit) trPr += "<w:cantSplit/>";
    if (r.height) trPr += "<w:trHeight w:val=\"" + I(Tw(*r.height)) + "\" w:hRule=\"atLeast\"/>";
    if (r.header) trPr += "<w:tblHeader/>";
    o += "<w:tr>";
    if (!trPr.empty()) o += "<w:trPr>" + trPr + "</w:trPr>";
    if (r.cells.empty()) {
      // A row needs a cell: an empty one across the grid.
      o += "<w:tc><w:tcPr><w:gridSpan w:val=\"" + I(long(cols)) + "\"/></w:tcPr><w:p/></w:tc>";
    }
    size_t col = 0;
    for (const Cell& cell : r.cells) {
      int span = std::max(1, cell.gridSpan);
      double w = 0;
      for (size_t k = col; k < col + size_t(span) && k < grid.size(); ++k) w += grid[k];
      col += size_t(span);
      o += "<w:tc><w:tcPr><w:tcW w:w=\"" + I(Tw(cell.width ? *cell.width : w)) + "\" w:type=\"dxa\"/>";
      if (span > 1) o += "<w:gridSpan w:val=\"" + I(span) + "\"/>";
      if (cell.vMerge == VMerge::Restart) o += "<w:vMerge w:val=\"restart\"/>";
      else if (cell.vMerge == VMerge::Continue) o += "<w:vMerge/>";
      if (cell.borders.Any())
        o += "<w:tcBorders>" + BorderXml("top", cell.borders.top) + BorderXml("left", cell.borders.left) +
             BorderXml("bottom", cell.borders.bottom) + BorderXml("right", cell.borders.right) + "</w:tcBorders>";
      o += ShdXml(cell.shading);
      if (cell.noWrap) o += "<w:noWrap/>";
      const Padding& cp = cell.padding;
      if (cp.top || cp.left || cp.bottom || cp.right) {
        o += "<w:tcMar>";
        if (cp.top) o += "<w:top w:w=\"" + I(Tw(*cp.top)) + "\" w:type=\"dxa\"/>";
        if (cp.left) o += "<w:left w:w=\"" + I(Tw(*cp.left)) + "\" w:type=\"dxa\"/>";
        if (cp.bottom) o += "<w:bottom w:w=\"" + I(Tw(*cp.bottom)) + "\" w:type=\"dxa\"/>";
        if (cp.right) o += "<w:right w:w=\"" + I(Tw(*cp.right)) + "\" w:type=\"dxa\"/>";
        o += "</w:tcMar>";
      }
      if (cell.vAlign)
        o += std::string("<w:vAlign w:val=\"") + (*cell.vAlign == CellVAlign::Center ? "center" : *cell.vAlign == CellVAlign::Bottom ? "bottom" : "top") + "\"/>";
      o += "</w:tcPr>";
      double pad = cell.padding.left.value_or(t.cellPadding.left.value_or(5.4)) + cell.padding.right.value_or(t.cellPadding.right.value_or(5.4));
      Blocks(c, cell.blocks, true, std::max(cell.width ? *cell.width : w, 2 * pad + 1) - pad);
      o += "</w:tc>";
    }
    o += "</w:tr>";
  }
  o += "</w:tbl>";
}

void Writer::Blocks(Ctx& c, const std::vector<Block>& blocks, bool inCell, double width) {
  for (const Block& b : blocks) {
    if (const Paragraph* p = b.AsParagraph()) {
      std::string sect;
      if (p->sectionBreak && !inCell) sect = SectPr(*p->sectionBreak, sectionsWritten_++);
      Para(c, *p, "", "", sect);
    } else if (const Table* t = b.AsTable()) {
      TableXml(c, *t, width);
    } else if (const TocBlock* toc = b.AsToc()) {
      // One field over all the entries: it begins in the first entry and ends in the last.
      std::string begin = "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> " +
                          Esc(toc->IsContents() ? toc->options.AsFieldCode() : toc->fieldCode) + " </w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>";
      std::string end = "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
      for (size_t i = 0; i < toc->result.size(); ++i)
        Para(c, toc->result[i], i == 0 ? begin : "", i + 1 == toc->result.size() ? end : "", "");
      if (toc->result.empty()) {
        Paragraph empty;
        Para(c, empty, begin, end, "");
      }
    }
  }
  // A cell and a story end with a paragraph.
  if (blocks.empty() || !blocks.back().AsParagraph()) *c.out += "<w:p/>";
}

std::string Writer::StoryPart(const Story& s, bool header) {
  int n = header ? ++headers_ : ++footers_;
  std::string name = std::string(header ? "header" : "footer") + I(n) + ".xml";
  parts_.push_back(Part{"word/" + name,
                        std::string("application/vnd.openxmlformats-officedocument.wordprocessingml.") + (header ? "header" : "footer") + "+xml",
                        "", {}, {}});
  Part& part = parts_.back();
  Sink out;
  out += std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:") + (header ? "hdr" : "ftr") + StoryNamespaces() + ">";
  Ctx c{&part, &out, {}};
  PrepareBookmarks(c, s);
  Blocks(c, s.blocks, false, textWidth_);
  out += std::string("</w:") + (header ? "hdr" : "ftr") + ">";
  part.data = out.Take();
  return name;
}

bool StoryHasContent(const Story& s) {
  if (s.blocks.size() > 1) return true;
  const Paragraph* p = s.blocks.empty() ? nullptr : s.blocks[0].AsParagraph();
  return !p || !p->items.empty();
}

int PaperCode(int paperSize) {
  switch (paperSize) {  // the printer's paper numbers Word records beside the size
    case wdPaperLetter: return 1;
    case wdPaperTabloid: return 3;
    case wdPaperLegal: return 5;
    case wdPaperA3: return 8;
    case wdPaperA4: return 9;
    case wdPaperA5: return 11;
    case wdPaperB4: return 12;
    case wdPaperB5: return 13;
    default: return 0;
  }
}

std::string Writer::SectPr(const Section& s, size_t index) {
  std::string x = "<w:sectPr>";
  // The first section has nothing to link to: its own header is written when it has content.
  bool ownHeader = index == 0 ? StoryHasContent(s.header.story) : !s.header.linkToPrevious;
  bool ownFooter = index == 0 ? StoryHasContent(s.footer.story) : !s.footer.linkToPrevious;
  Part& doc = parts_.front();
  if (ownHeader) {
    std::string name = StoryPart(s.header.story, true);
    x += "<w:headerReference w:type=\"default\" r:id=\"" + AddRel(doc, std::string(kRelBase) + "header", name, false) + "\"/>";
  }
  if (ownFooter) {
    std::string name = StoryPart(s.footer.story, false);
    x += "<w:footerReference w:type=\"default\" r:id=\"" + AddRel(doc, std::string(kRelBase) + "footer", name, false) + "\"/>";
  }
  const PageSettings& p = s.page;
  x += "<w:type w:val=\"nextPage\"/>";
  x += "<w:pgSz w:w=\"" + I(Tw(p.pageWidth)) + "\" w:h=\"" + I(Tw(p.pageHeight)) + "\"";
  if (int code = PaperCode(p.paperSize)) x += " w:code=\"" + I(code) + "\"";
  x += "/>";
  x += "<w:pgMar w:top=\"" + I(Tw(p.topMargin)) + "\" w:right=\"" + I(Tw(p.rightMargin)) + "\" w:bottom=\"" + I(Tw(p.bottomMargin)) +
       "\" w:left=\"" + I(Tw(p.leftMargin)) + "\" w:header=\"" + I(Tw(p.headerDistance)) + "\" w:footer=\"" + I(Tw(p.footerDistance)) +
       "\" w:gutter=\"0\"/>";
  if (s.restartNumbering) x += "<w:pgNumType w:start=\"" + I(s.startingNumber) + "\"/>";
  x += "<w:cols w:space=\"720\"/></w:sectPr>";
  return x;
}

std::string Writer::Styles() {
  std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:styles xmlns:w=\"" + std::string(kW) + "\">";
  x += "<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii=\"Times New Roman\" w:hAnsi=\"Times New Roman\" w:cs=\"Times New Roman\"/>"
       "<w:sz w:val=\"20\"/><w:szCs w:val=\"20\"/><w:lang w:val=\"en-US\"/></w:rPr></w:rPrDefault><w:pPrDefault/></w:docDefaults>";
  for (const Style& s : doc_.styles) {
    bool para = s.type == StyleType::Paragraph;
    x += std::string("<w:style w:type=\"") + (para ? "paragraph" : "character") + "\"" + (s.id == u"Normal" ? " w:default=\"1\"" : "") +
         " w:styleId=\"" + Esc(s.id) + "\"><w:name w:val=\"" + Esc(s.name) + "\"/>";
    if (!s.basedOn.empty()) x += "<w:basedOn w:val=\"" + Esc(s.basedOn) + "\"/>";
    else if (!para) x += "<w:basedOn w:val=\"DefaultParagraphFont\"/>";
    if (!s.next.empty()) x += "<w:next w:val=\"" + Esc(s.next) + "\"/>";
    if (s.builtinNumber != 0) x += "<w:qFormat/>";
    std::string ppr = para ? ParaPropsXml(s.para, s.outlineLevel) : std::string();
    if (!ppr.empty()) x += "<w:pPr>" + ppr + "</w:pPr>";
    std::string rpr = RunPropsXml(s.run);
    if (!rpr.empty()) x += "<w:rPr>" + rpr + "</w:rPr>";
    x += "</w:style>";
  }
  x += "<w:style w:type=\"character\" w:default=\"1\" w:styleId=\"DefaultParagraphFont\"><w:name w:val=\"Default Paragraph Font\"/>"
       "<w:uiPriority w:val=\"1\"/><w:semiHidden/><w:unhideWhenUsed/></w:style>"
       "<w:style w:type=\"table\" w:default=\"1\" w:styleId=\"TableNormal\"><w:name w:val=\"Normal Table\"/><w:uiPriority w:val=\"99\"/>"
       "<w:semiHidden/><w:unhideWhenUsed/><w:tblPr><w:tblInd w:w=\"0\" w:type=\"dxa\"/><w:tblCellMar><w:top w:w=\"0\" w:type=\"dxa\"/>"
       "<w:left w:w=\"108\" w:type=\"dxa\"/><w:bottom w:w=\"0\" w:type=\"dxa\"/><w:right w:w=\"108\" w:type=\"dxa\"/></w:tblCellMar></w:tblPr></w:style>"
       "<w:style w:type=\"numbering\" w:default=\"1\" w:styleId=\"NoList\"><w:name w:val=\"No List\"/><w:uiPriority w:val=\"99\"/>"
       "<w:semiHidden/><w:unhideWhenUsed/></w:style>";
  x += "</w:styles>";
  return x;
}

std::string Writer::Settings() {
  std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:settings xmlns:w=\"" + std::string(kW) + "\">";
  x += "<w:zoom w:percent=\"100\"/><w:defaultTabStop w:val=\"720\"/><w:characterSpacingControl w:val=\"doNotCompress\"/>";
  if (doc_.updateFieldsOnOpen) x += "<w:updateFields w:val=\"true\"/>";
  x += "<w:compat><w:compatSetting w:name=\"compatibilityMode\" w:uri=\"http://schemas.microsoft.com/office/word\" w:val=\"15\"/></w:compat>";
  x += "</w:settings>";
  return x;
}

std::string Writer::Numbering() {
  std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:numbering xmlns:w=\"" + std::string(kW) + "\">";
  for (size_t i = 0; i < doc_.lists.size(); ++i) {
    ListDefinition def = doc_.lists[i];
    ListDefinition fill = ListDefinition::Numbered();
    while (def.levels.size() < 9) def.levels.push_back(fill.levels[def.levels.size()]);
    x += "<w:abstractNum w:abstractNumId=\"" + I(long(i)) + "\"><w:multiLevelType w:val=\"hybridMultilevel\"/>";
    for (size_t l = 0; l < 9; ++l) {
      const ListLevel& v = def.levels[l];
      const char* fmt = "decimal";
      switch (v.format) {
        case NumberFormat::Decimal: fmt = "decimal"; break;
        case NumberFormat::LowerLetter: fmt = "lowerLetter"; break;
        case NumberFormat::UpperLetter: fmt = "upperLetter"; break;
        case NumberFormat::LowerRoman: fmt = "lowerRoman"; break;
        case NumberFormat::UpperRoman: fmt = "upperRoman"; break;
        case NumberFormat::Bullet: fmt = "bullet"; break;
        case NumberFormat::None: fmt = "none"; break;
      }
      x += "<w:lvl w:ilvl=\"" + I(long(l)) + "\"><w:start w:val=\"" + I(std::max(0, v.start)) + "\"/><w:numFmt w:val=\"" + fmt +
           "\"/><w:lvlText w:val=\"" + Esc(v.text) + "\"/><w:lvlJc w:val=\"left\"/><w:pPr><w:ind w:left=\"" + I(Tw(v.indentLeft)) +
           "\" w:hanging=\"" + I(Tw(v.hanging)) + "\"/></w:pPr>";
      if (!v.font.empty())
        x += "<w:rPr><w:rFonts w:ascii=\"" + Esc(v.font) + "\" w:hAnsi=\"" + Esc(v.font) + "\" w:hint=\"default\"/></w:rPr>";
      x += "</w:lvl>";
    }
    x += "</w:abstractNum>";
  }
  for (size_t i = 0; i < doc_.lists.size(); ++i)
    x += "<w:num w:numId=\"" + I(long(i + 1)) + "\"><w:abstractNumId w:val=\"" + I(long(i)) + "\"/></w:num>";
  x += "</w:numbering>";
  return x;
}

std::deque<Part> Writer::Build(std::FILE* mainFile, const std::filesystem::path& mainPath) {
  textWidth_ = doc_.lastSection.page.TextWidth();
  parts_.push_back(Part{"word/document.xml", "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml", "", {}, {}});
  {
    Part& docPart = parts_.front();
    AddRel(docPart, std::string(kRelBase) + "styles", "styles.xml", false);
    AddRel(docPart, std::string(kRelBase) + "settings", "settings.xml", false);
    if (!doc_.lists.empty()) AddRel(docPart, std::string(kRelBase) + "numbering", "numbering.xml", false);
    Sink out = mainFile ? Sink(mainFile) : Sink();
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:document" + StoryNamespaces() + "><w:body>";
    Ctx c{&docPart, &out, {}};
    PrepareBookmarks(c, doc_.body);
    Blocks(c, doc_.body.blocks, false, textWidth_);
    out += SectPr(doc_.lastSection, sectionsWritten_++);
    out += "</w:body></w:document>";
    out.Flush();
    if (mainFile) docPart.file = mainPath;
    else docPart.data = out.Take();
  }
  parts_.push_back(Part{"word/styles.xml", "application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml", Styles(), {}, {}});
  parts_.push_back(Part{"word/settings.xml", "application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml", Settings(), {}, {}});
  if (!doc_.lists.empty())
    parts_.push_back(Part{"word/numbering.xml", "application/vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml", Numbering(), {}, {}});
  parts_.push_back(Part{"docProps/core.xml", "application/vnd.openxmlformats-package.core-properties+xml",
                        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\""
                        " xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\">" +
                            (doc_.title.empty() ? std::string() : "<dc:title>" + Esc(doc_.title) + "</dc:title>") + "</cp:coreProperties>",
                        {}, {}});
  parts_.push_back(Part{"docProps/app.xml", "application/vnd.openxmlformats-officedocument.extended-properties+xml",
                        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\">"
                        "<Application>Quillmere</Application></Properties>",
                        {}, {}});

  // Relationship parts, package relationships and content types.
  std::deque<Part> out;
  std::string types = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                      "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                      "<Default Extension=\"png\" ContentType=\"image/png\"/><Default Extension=\"jpeg\" ContentType=\"image/jpeg\"/>"
                      "<Default Extension=\"gif\" ContentType=\"image/gif\"/><Default Extension=\"bmp\" ContentType=\"image/bmp\"/>";
  for (const Part& p : parts_)
    if (!p.contentType.empty()) types += "<Override PartName=\"/" + p.name + "\" ContentType=\"" + p.contentType + "\"/>";
  types += "</Types>";
  out.push_back(Part{"[Content_Types].xml", "", types, {}, {}});
  out.push_back(Part{"_rels/.rels", "",
                     "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                     "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"word/document.xml\"/>"
                     "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties\" Target=\"docProps/core.xml\"/>"
                     "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties\" Target=\"docProps/app.xml\"/>"
                     "</Relationships>",
                     {}, {}});
  for (Part& p : parts_) {
    std::vector<Rel> partRels = std::move(p.rels);
    std::string partName = p.name;
    out.push_back(std::move(p));
    if (partRels.empty()) continue;
    std::string rels = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    for (const Rel& r : partRels)
      rels += "<Relationship Id=\"" + r.id + "\" Type=\"" + r.type + "\" Target=\"" + r.target + "\"" + (r.external ? " TargetMode=\"External\"" : "") + "/>";
    rels += "</Relationships>";
    size_t slash = partName.rfind('/');
    out.push_back(Part{partName.substr(0, slash + 1) + "_rels/" + partName.substr(slash + 1) + ".rels", "", rels, {}, {}});
  }
  return out;
}

// Deflate level of the XML parts.
constexpr int kDeflateLevel = 6;

// Adds the parts to an open package; throws after discarding it when one cannot be added.
void AddParts(zip_t* za, const std::deque<Part>& parts) {
  for (const Part& p : parts) {
    zip_source_t* s = p.file.empty() ? zip_source_buffer(za, p.data.data(), p.data.size(), 0)
                                     : zip_source_file(za, p.file.c_str(), 0, -1);
    zip_int64_t idx = s ? zip_file_add(za, p.name.c_str(), s, ZIP_FL_ENC_UTF_8) : -1;
    if (idx < 0) {
      if (s) zip_source_free(s);
      zip_discard(za);
      throw std::runtime_error("Cannot add " + p.name + " to the document package.");
    }
    // A fixed time (1 January 1980) keeps the package's bytes the same from run to run.
    zip_file_set_dostime(za, zip_uint64_t(idx), 0, (0 << 9) | (1 << 5) | 1, 0);
    // Pictures already compressed are stored as they are.
    auto ends = [&](const char* e) { return p.name.size() > strlen(e) && p.name.compare(p.name.size() - strlen(e), strlen(e), e) == 0; };
    bool stored = ends(".png") || ends(".jpeg") || ends(".gif");
    zip_set_file_compression(za, zip_uint64_t(idx), stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, stored ? 0 : kDeflateLevel);
  }
}

std::runtime_error CannotWrite(const std::filesystem::path& file, bool created) {
  String name = FromUtf8(file.string());
  return std::runtime_error(ToUtf8(created ? Arg(Tr("Files", "Cannot write the document \"%1\": writing failed."), {name})
                                           : Arg(Tr("Files", "Cannot write the document \"%1\": the file cannot be created."), {name})));
}

// A file next to the output that holds the main document's XML while the package is made;
// removed whatever happens.
class TempFile {
 public:
  explicit TempFile(const std::filesystem::path& beside) {
    std::string pattern = (beside.parent_path().empty() ? std::filesystem::path(".") : beside.parent_path()).string() + "/.quillmere-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    if (fd < 0) throw CannotWrite(beside, false);
    path_ = name.data();
    file_ = fdopen(fd, "wb");
    if (!file_) {
      ::close(fd);
      std::filesystem::remove(path_);
      throw CannotWrite(beside, false);
    }
  }
  ~TempFile() {
    if (file_) std::fclose(file_);
    std::error_code ec;
    std::filesystem::remove(path_, ec);
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  std::FILE* File() const { return file_; }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::FILE* file_ = nullptr;
};

}  // namespace

Bytes BuildDocx(const DocumentData& doc) {
  std::deque<Part> parts = Writer(doc).Build();
  zip_error_t err;
  zip_error_init(&err);
  zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &err);
  if (!src) throw std::runtime_error("Cannot create the document package in memory.");
  zip_source_keep(src);
  zip_t* za = zip_open_from_source(src, ZIP_TRUNCATE, &err);
  if (!za) {
    zip_source_free(src);
    throw std::runtime_error("Cannot create the document package in memory.");
  }
  try {
    AddParts(za, parts);
  } catch (...) {
    zip_source_free(src);
    throw;
  }
  if (zip_close(za) < 0) {
    zip_discard(za);
    zip_source_free(src);
    throw std::runtime_error("Cannot write the document package.");
  }
  Bytes out;
  if (zip_source_open(src) == 0) {
    zip_source_seek(src, 0, SEEK_END);
    zip_int64_t size = zip_source_tell(src);
    zip_source_seek(src, 0, SEEK_SET);
    out.resize(size_t(std::max<zip_int64_t>(size, 0)));
    zip_int64_t got = out.empty() ? 0 : zip_source_read(src, out.data(), out.size());
    zip_source_close(src);
    if (got != zip_int64_t(out.size())) out.clear();
  }
  zip_source_free(src);
  if (out.empty()) throw std::runtime_error("Cannot read back the document package.");
  return out;
}

void WriteDocx(const DocumentData& doc, const std::filesystem::path& file) {
  // The main document streams into a file beside the output and is compressed from there; libzip
  // writes the package under a temporary name and renames it over the output only when complete.
  TempFile main(file);
  std::deque<Part> parts = Writer(doc).Build(main.File(), main.Path());
  if (std::fflush(main.File()) != 0 || std::ferror(main.File())) throw CannotWrite(file, true);
  int zerr = 0;
  zip_t* za = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &zerr);
  if (!za) throw CannotWrite(file, false);
  AddParts(za, parts);
  if (zip_close(za) < 0) {
    zip_discard(za);
    throw CannotWrite(file, true);
  }
}

}  // namespace qm::word
