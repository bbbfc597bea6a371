// The automation members that work with opened web pages: Documents.Open, going from heading
// to heading, expanding a range to its paragraphs, and copying and pasting formatted content
// between documents through the engine's own clipboard.
#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <span>

#include "Word/HtmlImport.h"
#include "Word/Word.h"
#include "platform/StringList.h"

namespace qm::word {

namespace {

constexpr int wdGoToBookmark = -1;

bool IsWebPageName(const String& fileName) {
  auto dot = fileName.find_last_of(u'.');
  auto slash = fileName.find_last_of(u'\\');
  if (dot == String::npos || (slash != String::npos && dot < slash)) return false;
  String ext = LowerAscii(fileName.substr(dot));
  return ext == u".htm" || ext == u".html" || ext == u".xhtml" || ext == u".shtml" || ext == u".hhc" || ext == u".hhk";
}

// Visits every paragraph of a list of blocks, table cells included.
template <typename Blocks, typename Fn>
void EachParagraph(Blocks& blocks, Fn&& fn) {
  for (auto& b : blocks) {
    if (auto* p = b.AsParagraph()) {
      fn(*p);
    } else if (auto* t = b.AsTable()) {
      for (auto& r : t->rows)
        for (auto& c : r.cells) EachParagraph(c.blocks, fn);
    } else if (auto* toc = b.AsToc()) {
      for (auto& p : toc->result) fn(p);
    }
  }
}

void AddStyleWithBases(const DocumentData& doc, const String& id, std::vector<Style>& out) {
  for (int guard = 0; guard < 20 && !id.empty(); ++guard) {
    const Style* s = doc.FindStyle(id);
    if (!s) return;
    if (std::none_of(out.begin(), out.end(), [&](const Style& x) { return x.id == s->id; })) out.push_back(*s);
    if (s->basedOn.empty() || s->basedOn == id) return;
    return AddStyleWithBases(doc, s->basedOn, out);
  }
}

// The items of a paragraph between two offsets (runs cut at the edges).
Paragraph Slice(const Paragraph& p, long from, long to) {
  Paragraph r;
  r.props = p.props;
  r.markProps = p.markProps;
  long acc = 0;
  for (const Inline& it : p.items) {
    long len = ItemLength(it);
    if (len == 0) {
      if (acc >= from && acc <= to) r.items.push_back(it);
      continue;
    }
    if (acc + len > from && acc < to) {
      if (const Run* run = std::get_if<Run>(&it)) {
        Run cut = *run;
        long a = std::max(from - acc, 0L), b = std::min(to - acc, len);
        cut.text = run->text.substr(size_t(a), size_t(b - a));
        r.items.push_back(std::move(cut));
      } else {
        r.items.push_back(it);
      }
    }
    acc += len;
  }
  return r;
}


}  // namespace

// ---- Opening a web page ----------------------------------------------------------------------------

Document& Documents::Open(const String& fileName, int format, bool visible, bool openAndRepair) {
  (void)visible;        // documents of this engine are never shown
  (void)openAndRepair;  // malformed markup is always read as a browser reads it
  if (format != wdOpenFormatWebPages && !(format == wdOpenFormatAuto && IsWebPageName(fileName)))
    throw WordError("This engine opens web pages only (format " + std::to_string(wdOpenFormatWebPages) + ").");
  auto slash = fileName.find_last_of(u'\\');
  auto doc = std::make_unique<Document>(app_, slash == String::npos ? fileName : fileName.substr(slash + 1));
  HtmlImportOptions options;
  options.rootFolder = app_->webPageRoot;
  options.styles = app_->StyleCache();
  ImportHtmlFile(fileName, doc->Data(), options);
  docs_.push_back(std::move(doc));
  return *docs_.back();
}

// ---- Going to headings ----------------------------------------------------------------------------------

Range Document::GoTo(int what, int which, int count, const String& name) {
  return Range(this, &data_.body, 0, 0).GoTo(what, which, count, name);
}

Range Range::GoTo(int what, int which, int count, const String& name) {
  if (what == wdGoToBookmark) return doc_->Bookmarks().Item(name).Range();
  if (what != wdGoToHeading) throw WordError("This kind of GoTo (" + std::to_string(what) + ") is not available.");
  Story& body = doc_->Data().body;
  std::vector<long> starts;
  for (const ParagraphRef& ref : ListParagraphs(body))
    if (!ref.inToc && EffectiveOutlineLevel(doc_->Data(), *ref.paragraph) < 9) starts.push_back(ref.start);
  // Where there is no heading to go to, the range stays where it starts.
  const long here = story_ == &body ? start_ : 0;
  long to = here;
  if (count < 1) count = 1;
  if (!starts.empty()) {
    switch (which) {
      case wdGoToFirst:  // also "absolute": the count-th heading
        to = starts[std::min(size_t(count), starts.size()) - 1];
        break;
      case wdGoToLast:
        to = starts.back();
        break;
      case wdGoToNext: {
        auto it = std::upper_bound(starts.begin(), starts.end(), here);
        long steps = std::distance(it, starts.end());
        if (steps > 0) to = *(it + std::min<long>(count, steps) - 1);
        break;
      }
      case wdGoToPrevious: {
        auto it = std::lower_bound(starts.begin(), starts.end(), here);
        long steps = std::distance(starts.begin(), it);
        if (steps > 0) to = *(it - std::min<long>(count, steps));
        break;
      }
      default:
        throw WordError("This GoTo direction (" + std::to_string(which) + ") is not available.");
    }
  }
  return Range(doc_, &body, to, to);
}

int Range::Expand(int unit) {
  const long oldStart = start_, oldEnd = end_;
  const long total = StoryLength(*story_);
  if (unit == wdStory) {
    start_ = 0;
    end_ = total;
  } else if (unit == wdParagraph) {
    long s = start_, e = end_;
    bool first = true;
    for (const ParagraphRef& ref : ListParagraphs(*story_)) {
      long len = ParagraphLength(*ref.paragraph);
      long ps = ref.start, pe = ref.start + len;
      bool touches = oldEnd > oldStart ? (ps < oldEnd && oldStart < pe) : (oldStart >= ps && oldStart < pe);
      if (!touches) continue;
      if (first) s = ps, first = false;
      e = pe;
    }
    if (first) {
      // A point between a table row's end and the next paragraph: take the next paragraph.
      for (const ParagraphRef& ref : ListParagraphs(*story_))
        if (ref.start >= oldStart) {
          s = ref.start;
          e = ref.start + ParagraphLength(*ref.paragraph);
          break;
        }
    }
    start_ = s;
    end_ = e;
  } else if (unit == wdCharacter) {
    if (end_ == start_) end_ = std::min(start_ + 1, total);
  } else {
    throw WordError("Expanding by this unit (" + std::to_string(unit) + ") is not available.");
  }
  return int((oldStart - start_) + (end_ - oldEnd));
}

// ---- Copy and paste ----------------------------------------------------------------------------------

namespace {

// The blocks of [start, end) of a story (paragraphs cut at the edges, section breaks left
// behind). `steal` moves whole blocks out instead of copying them (their story is going).
std::vector<Block> BlocksOf(Story& story, long start, long end, bool steal) {
  std::vector<Block> out;
  long acc = 0;
  for (Block& b : story.blocks) {
    long len = BlockLength(b);
    long bs = acc, be = acc + len;
    acc = be;
    if (be <= start || bs >= end) continue;
    const Paragraph* p = b.AsParagraph();
    if (!p || (bs >= start && be <= end)) {
      out.push_back(steal ? std::move(b) : b);  // a table or a table of contents goes whole
    } else {
      out.emplace_back(Slice(*p, std::max(start - bs, 0L), std::min(end - bs, len - 1)));
    }
  }
  // Section breaks stay with the document they divide.
  for (Block& b : out)
    if (Paragraph* p = b.AsParagraph()) p->sectionBreak.reset();
  return out;
}

}  // namespace

void Application::Clipboard::Clear() {
  if (story_) story_->watch.Clear();
  source_ = nullptr;
  story_ = nullptr;
  lists_.clear();
  styles_.clear();
  snapshot_.reset();
}

void Application::Clipboard::TakeSnapshot(bool sourceGoes) {
  if (!story_) return;
  story_->watch.Clear();
  auto f = std::make_shared<Fragment>();
  f->blocks = BlocksOf(*story_, start_, end_, sourceGoes);
  f->lists = std::move(lists_);
  f->styles = std::move(styles_);
  snapshot_ = std::move(f);
  source_ = nullptr;
  story_ = nullptr;
}

void Range::Copy() const {
  const DocumentData& data = doc_->Data();
  Application::Clipboard& clip = doc_->App().clipboard;
  clip.Clear();
  // The lists and styles go along now (they are small); the blocks stay where they are until
  // they are pasted or their story changes.
  clip.lists_ = data.lists;
  std::set<String> used;
  long acc = 0;
  for (const Block& b : story_->blocks) {
    long len = BlockLength(b);
    long bs = acc;
    acc += len;
    if (acc <= start_ || bs >= end_) continue;
    auto note = [&](const Paragraph& p) {
      if (!p.props->styleId.empty()) used.insert(p.props->styleId);
      for (const Inline& it : p.items) {
        if (const Run* r = std::get_if<Run>(&it); r && !r->props->styleId.empty()) used.insert(r->props->styleId);
        if (const Field* fl = std::get_if<Field>(&it); fl && !fl->props->styleId.empty()) used.insert(fl->props->styleId);
      }
    };
    const Paragraph* p = b.AsParagraph();
    if (p && !(bs >= start_ && acc <= end_)) {
      note(Slice(*p, std::max(start_ - bs, 0L), std::min(end_ - bs, len - 1)));
    } else {
      std::span<const Block> one(&b, 1);
      EachParagraph(one, note);
    }
  }
  for (const String& id : used) AddStyleWithBases(data, id, clip.styles_);
  clip.source_ = doc_;
  clip.story_ = story_;
  clip.start_ = start_;
  clip.end_ = end_;
  story_->watch.Set([&clip] { clip.TakeSnapshot(false); });
}

void Range::Paste() {
  Application& app = doc_->App();
  if (!app.clipboard)
    throw WordError("This method or property is not available because the Clipboard is empty or not valid.");
  if (end_ > start_) {
    // Pasting over a selection replaces it.
    DeleteText(*story_, start_, end_);
    end_ = start_;
  }
  const Application::Clipboard& clip = app.clipboard;
  Fragment f;
  if (clip.story_) {
    f.blocks = BlocksOf(*clip.story_, clip.start_, clip.end_, false);
    f.lists = clip.lists_;
    f.styles = clip.styles_;
  } else {
    f = *clip.snapshot_;
  }
  DocumentData& target = doc_->Data();

  // Lists are renumbered into the target's own; styles it lacks are added, the ones it has keep
  // the target's look; a bookmark whose name is taken (in the target, or earlier in the page)
  // stays out.
  std::map<int, int> listIds;
  std::set<String> pasted;
  EachParagraph(f.blocks, [&](Paragraph& p) {
    if (p.props->list) {
      int old = p.props->list->listId;
      auto it = listIds.find(old);
      if (it == listIds.end()) {
        int id = old >= 1 && old <= int(f.lists.size()) ? target.AddList(f.lists[size_t(old - 1)])
                                                        : target.AddList(ListDefinition::Bulleted());
        it = listIds.emplace(old, id).first;
      }
      p.props.Edit([&](auto& q) { q.list->listId = it->second; });
    }
    for (const Inline& it : p.items)
      if (const BookmarkStart* b = std::get_if<BookmarkStart>(&it)) pasted.insert(b->name);
  });
  if (!pasted.empty()) {
    // Names the target already has, through its cached bookmark set (a walk over the whole
    // document per paste made long conversions quadratic).
    std::set<String> taken;
    for (const String& name : pasted)
      if (StoryHasBookmark(target.body, name)) taken.insert(name);
    std::set<String> starts, ends;
    EachParagraph(f.blocks, [&](Paragraph& p) {
      std::erase_if(p.items, [&](const Inline& it) {
        if (const BookmarkStart* b = std::get_if<BookmarkStart>(&it))
          return taken.count(b->name) > 0 || !starts.insert(b->name).second;
        if (const BookmarkEnd* b = std::get_if<BookmarkEnd>(&it))
          return taken.count(b->name) > 0 || !ends.insert(b->name).second;
        return false;
      });
    });
  }
  for (const qm::word::Style& s : f.styles)
    if (!target.FindStyle(s.id)) target.styles.push_back(s);

  const bool atParagraphStart = AtParagraphStart(*story_, start_);
  long n = InsertBlocks(*story_, start_, std::move(f.blocks));
  if (!atParagraphStart && n > 0) start_ += 1;  // the split paragraph's new mark comes first
  end_ = start_ + n;
}

}  // namespace qm::word
