// Title search and content extraction of one page: the two resumable block scanners that the
// shared-block search drives, the similarity tests, and the distiller that keeps the element
// with the most text.
#include <algorithm>

#include "ChmTo/ChmTo.h"
#include "ChmTo/DistillText.h"
#include "HTMLProcess/functions.h"

namespace qm {

using distill::BlockText;
using distill::GeneralTrim;
using distill::ImageFileName;
using distill::IsNavigationImage;

bool TChmTopicFile::IsSimilar(const String& S1, const String& S2) { return IsSimilarText(S1, S2); }

bool TChmTopicFile::IsTitle(const String& Str) { return IsSimilar(Str, Title1) || IsSimilar(Str, Title2); }

namespace {

// The open element of that name nearest the top of the stack, searching from `from` down; the
// root never matches (closing it would leave no element to collect text into).
int FindOpenElement(const THtmlTags& tags, int from, const String& name) {
  for (int k = from; k >= 1; --k)
    if (SameText(tags.Items(k)->Name, name)) return k;
  return -1;
}

// Letters and digits, and every character beyond ASCII (the scripts of other languages).
bool IsWordChar(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c >= 0x80;
}

}  // namespace

// ---- Downward block scanner ----------------------------------------------------------------

int TChmTopicFile::SearchDown() {
  // The tag a scanner stopped on moves the window's top edge past it and updates the stack.
  auto passTag = [this](bool blockTag) {
    if (blockTag) {
      SamePointL = i - int(TagAll.size()) + 1;
      Text.clear();
    }
    if (IsStartTag) {
      if (!IsEmptyTag(TagName)) {
        auto t = std::make_unique<THtmlTag>();
        t->Name = TagName;
        t->NonDoc = Tags.Items(CurrentIndex)->NonDoc || IsNonDocTag(TagName);
        T = t.get();
        CurrentIndex = Tags.Add(std::move(t));
      }
    } else {
      const int e = FindOpenElement(Tags, CurrentIndex, TagName);
      if (e >= 1) {
        Tags.SetCount(e);
        CurrentIndex = e - 1;
      }
    }
  };

  if (FindText) {
    // Resume past the block tag at which the previous call reported its block.
    FindText = false;
    passTag(true);
    TagAll.clear();
    ++i;
  } else {
    Text.clear();
  }

  while (i <= h) {
    const char16_t c = Body[size_t(i - 1)];
    if (c == u'<') {
      InTag = true;
      IsTagName = true;
      TagName.clear();
      TagAll.assign(1, u'<');
    } else if (c == u'>') {
      InTag = false;
      IsTagName = false;
      TagAll += u'>';
      if (!TagName.empty()) {
        if (!TagName.empty() && TagName.back() == u'/') TagName.pop_back();
        if (!TagName.empty() && TagName.front() == u'/') {
          TagName.erase(0, 1);
          IsStartTag = false;
        } else {
          IsStartTag = true;
        }
        if (SameText(TagName, u"img")) {
          const String file = ImageFileName(TagAll);
          if (!IsNavigationImage(file)) Text += file;
        }
        const bool blockTag = IsBlockOrBrTag(TagName);
        if (blockTag) {
          Text = BlockText(Text);
          if (!Text.empty()) {
            // Report the block; i stays on this '>' and TagAll keeps the tag for the next call.
            FindText = true;
            const int from = std::max(SamePointL, 1);
            Skeleton = NavigationSkeleton(std::u16string_view(Body).substr(size_t(from - 1), size_t(i - from + 1)));
            return 0;
          }
        }
        passTag(blockTag);
      }
      TagAll.clear();
    } else if (InTag) {
      if (IsTagName) {
        if (IsSpaceChar(c))
          IsTagName = false;
        else
          TagName += c;
      }
      TagAll += c;
    } else if (!Tags.Items(CurrentIndex)->NonDoc) {
      Text += c;
    }
    ++i;
  }
  return 0;
}

// ---- Upward block scanner ------------------------------------------------------------------

int TChmTopicFile::SearchUp() {
  // The walk goes backwards, so texts grow at their front. They are gathered reversed and
  // turned round when read, so that a long run of text costs no more than it does downwards.
  auto reversed = [](String s) {
    std::reverse(s.begin(), s.end());
    return s;
  };
  String rText, rTagAll = reversed(TagAll), rTagName = reversed(TagName);
  auto store = [&] {
    Text = reversed(rText);
    TagAll = reversed(rTagAll);
    TagName = reversed(rTagName);
  };

  if (FindText && i >= 0) {
    // The block reported last time is shared: the window's bottom edge moves above it (at the
    // most to the start of the body).
    SamePointH = i;
    --i;
  }

  while (i >= 1) {
    const char16_t c = Body[size_t(i - 1)];
    if (c == u'>') {
      InTag = true;
      IsTagName = true;
      rTagName.clear();
      rTagAll += u'>';
    } else if (c == u'<') {
      InTag = false;
      IsTagName = false;
      rTagAll += u'<';
      if (!rTagName.empty()) {
        TagName = reversed(rTagName);
        if (!TagName.empty() && TagName.back() == u'/') TagName.pop_back();
        const bool startTag = TagName.empty() || TagName.front() != u'/';
        if (!startTag) TagName.erase(0, 1);
        rTagName = reversed(TagName);
        if (SameText(TagName, u"img")) {
          const String file = ImageFileName(reversed(rTagAll));
          if (!IsNavigationImage(file)) rText += reversed(file);
        }
        if (IsBlockOrBrTag(TagName)) {
          const String block = TrimWhitespace(DecodeEntities(CollapseWhitespace(reversed(rText))));
          if (!block.empty()) {
            FindText = true;
            if (startTag) rTagAll.clear();
            store();
            Text = block;
            const int to = std::min(SamePointH, int(Body.size()) + 1);
            Skeleton = to > i ? NavigationSkeleton(std::u16string_view(Body).substr(size_t(i - 1), size_t(to - i)))
                              : String();
            return 0;  // i stays on this '<'
          }
          SamePointH = i;
          rText.clear();
        }
        if (startTag) rTagAll.clear();
      }
    } else if (InTag) {
      // Read backwards, the name is what lies between '<' and the first whitespace.
      if (IsSpaceChar(c))
        rTagName.clear();
      else
        rTagName += c;
      rTagAll += c;
    } else {
      rText += c;
    }
    --i;
  }
  store();
  return 0;
}

// ---- Navigation blocks -----------------------------------------------------------------------

String NavigationSkeleton(std::u16string_view markup) {
  constexpr int kMaxWords = 4;  // "Back to the contents", "Retrieved from"
  String skeleton, text;
  int links = 0, depth = 0, words = 0;
  auto flushText = [&] {
    const String t = BlockText(text);
    text.clear();
    if (t.empty()) return;
    bool inWord = false;
    for (char16_t c : t) {
      const bool wordChar = IsWordChar(c) && c != 0xA0;
      if (wordChar && !inWord) ++words;
      inWord = wordChar;
    }
    skeleton += u'"' + t + u'"';
  };
  size_t k = 0;
  while (k < markup.size()) {
    const char16_t c = markup[k];
    if (c != u'<') {
      if (depth == 0) text += c;
      ++k;
      continue;
    }
    const size_t end = markup.find(u'>', k);
    if (end == std::u16string_view::npos) break;
    const String tag(markup.substr(k, end - k + 1));
    k = end + 1;
    size_t n = 1;
    while (n < tag.size() && !IsSpaceChar(tag[n]) && tag[n] != u'>') ++n;
    const String name = LowerAscii(tag.substr(1, n - 1));
    if (name.empty() || name[0] == u'!') continue;  // comments and declarations
    if (depth == 0) flushText();
    if (name == u"a") {
      ++links;
      ++depth;
      skeleton += u"<a>";
    } else if (name == u"/a") {
      if (depth > 0) --depth;
      skeleton += u"</a>";
    } else if (depth == 0) {
      skeleton += u'<' + name;
      const String cls = GetAttributeValue(tag, u"class");
      if (!cls.empty()) skeleton += u'.' + cls;
      skeleton += u'>';
    }
  }
  flushText();
  if (links == 0 || words > kMaxWords) return String();
  return skeleton;
}

// ---- Blocks of a piece of markup ----------------------------------------------------------

std::vector<TMarkupBlock> SplitMarkupBlocks(const String& markup) {
  std::vector<TMarkupBlock> blocks;
  std::vector<String> nonDoc;  // open elements whose text is no document text
  String text;
  size_t from = 0;       // where the current block's inline content begins
  size_t tagStart = 0;   // '<' of the block tag before it
  auto close = [&](size_t to, size_t skeletonTo) {
    TMarkupBlock b;
    b.From = from;
    b.To = to;
    b.Text = BlockText(text);
    // No-break spaces that only hold a layout open are no text.
    if (std::all_of(b.Text.begin(), b.Text.end(), [](char16_t ch) { return ch == 0xA0 || ch <= u' '; })) b.Text.clear();
    if (!b.Text.empty())
      b.Skeleton = NavigationSkeleton(std::u16string_view(markup).substr(tagStart, skeletonTo - tagStart));
    blocks.push_back(std::move(b));
    text.clear();
  };
  size_t k = 0;
  while (k < markup.size()) {
    const char16_t c = markup[k];
    if (c != u'<') {
      if (nonDoc.empty()) text += c;
      ++k;
      continue;
    }
    const size_t end = markup.find(u'>', k);
    if (end == String::npos) break;
    size_t n = k + 1;
    while (n < end && !IsSpaceChar(markup[n])) ++n;
    String name = markup.substr(k + 1, n - k - 1);
    if (!name.empty() && name.back() == u'/') name.pop_back();
    const bool endTag = !name.empty() && name.front() == u'/';
    if (endTag) name.erase(0, 1);
    if (SameText(name, u"img") && nonDoc.empty()) {
      const String file = ImageFileName(markup.substr(k, end - k + 1));
      if (!IsNavigationImage(file)) text += file;
    }
    if (IsNonDocTag(name)) {
      if (!endTag)
        nonDoc.push_back(name);
      else if (!nonDoc.empty() && SameText(nonDoc.back(), name))
        nonDoc.pop_back();
    }
    if (IsBlockOrBrTag(name)) {
      close(k, end + 1);
      tagStart = k;
      from = end + 1;
    }
    k = end + 1;
  }
  close(markup.size(), markup.size());
  return blocks;
}

// ---- Content extraction --------------------------------------------------------------------

String TChmTopicFile::Distiller() {
  THtmlTags stack;
  stack.Add(distill::RootTag());
  int n = 0;            // innermost open element
  String P;             // pending tag text
  String D;             // tag name
  String B;             // block text for the title search
  String R;             // captured result
  bool titleClosed = false;
  int K = 100;          // capture threshold
  int titleIdx = -1;    // element holding the title role
  bool inTag = false, inName = false;

  auto raise = [](int count) { return count + (count <= 300 ? 10 : 60); };

  const int len = int(Body.size());
  for (int i = 1; i <= len; ++i) {
    const char16_t c = Body[size_t(i - 1)];
    if (c == u'<') {
      inTag = true;
      inName = true;
      D.clear();
      if (SamePointL < i) stack.Items(n)->Inner += P;
      P.assign(1, u'<');
    } else if (c == u'>') {
      inTag = false;
      inName = false;
      P += u'>';
      if (!D.empty() && D != u"/") {
        if (D.back() == u'/') D.pop_back();
        bool endTag = false;
        if (!D.empty() && D.front() == u'/') {
          D.erase(0, 1);
          endTag = true;
        }

        if (!titleClosed) {
          int sum = 0;
          for (int k = 0; k < stack.Count(); ++k) sum += stack.Items(k)->CharCount;
          if (sum > 200) titleClosed = true;
        }

        // Paragraphs of one container make one block; the caption may be only the first of
        // them, and the paragraphs after it are text of the topic.
        const bool paragraph = SameText(D, u"p");
        if (IsBlockOrBrTag(D) || paragraph) {
          const String text = BlockText(B);
          if (!text.empty() && !TitleFound && !titleClosed && (IsSimilar(text, Title1) || IsSimilar(text, Title2))) {
            // The caption and everything before it leave the content.
            TitleFound = true;
            titleIdx = n;
            for (int k = 0; k < stack.Count(); ++k) stack.Items(k)->Inner.clear();
            B.clear();
          } else if (!paragraph) {
            B.clear();
          }
        }

        if (!endTag && IsEmptyTag(D)) {
          if (SamePointL < i && i <= SamePointH) {
            if (SameText(D, u"img") && !IsNavigationImage(ImageFileName(P))) stack.Items(n)->CharCount += 150;
            stack.Items(n)->Inner += P;
          }
        } else if (!endTag) {
          auto t = std::make_unique<THtmlTag>();
          t->Name = D;
          t->Start = P;
          t->NonDoc = stack.Items(n)->NonDoc || IsNonDocTag(D);
          t->NotCut = i < SamePointH;
          t->InTop = SamePointL < i;
          n = stack.Add(std::move(t));
        } else {
          const int e = FindOpenElement(stack, n, D);
          if (e < 0) {
            stack.Items(n)->Inner += P;
          } else {
            THtmlTag* el = stack.Items(e);
            el->Tail = P;
            if (i >= SamePointL && el->NotCut) {
              if (el->CharCount > K) {
                R = el->Start + el->Inner + el->Tail;
                K = raise(el->CharCount);
                titleClosed = true;
                titleIdx = -1;
              }
              distill::FoldChain(
                  stack, n, e,
                  [&](int k, bool innerBlank) {
                    // An element opened before the window and closed inside it keeps its
                    // tags, unless nothing of it lies inside: the shell of a heading whose
                    // text was the shared header or the caption would become an empty
                    // heading of the document.
                    distill::FoldStep s;
                    s.full = stack.Items(k)->InTop || (k == e && !innerBlank);
                    if (k == titleIdx) {
                      s.title = true;
                      titleIdx = k - 1;
                    }
                    return s;
                  },
                  [](int, auto&&) {});
            }
            stack.SetCount(e);
            n = e - 1;
          }
        }
      }
      P.clear();
    } else if (inTag) {
      if (inName) {
        if (IsSpaceChar(c))
          inName = false;
        else
          D += c;
      }
      P += c;
    } else if (SamePointL <= i && i < SamePointH) {
      THtmlTag* el = stack.Items(n);
      el->Inner += c;
      if (!el->NonDoc) {
        B += c;
        if (!IsSpaceChar(c)) ++el->CharCount;
      }
    }
  }

  // Elements left open are closed at the end of the body. Those opened after the window are
  // dropped; they lie above all others on the stack.
  int top = n;
  while (top >= 1 && !stack.Items(top)->NotCut) --top;
  if (top >= 1)
    distill::FoldChain(
        stack, top, 1,
        [&](int k, bool) {
          distill::FoldStep s;
          s.full = stack.Items(k)->InTop;
          return s;
        },
        [&](int k, const auto& inner) {
          const THtmlTag* el = stack.Items(k);
          if (IsBlockTag(el->Name) && el->CharCount > K) {
            R = el->Start + inner() + u"</" + el->Name + u">";
            K = raise(el->CharCount);
          }
        });
  stack.SetCount(1);
  const THtmlTag* root = stack.Items(0);

  if (root->CharCount > K) R = root->Inner;
  LeadOut.clear();
  TailOut.clear();
  if (!TrimWhitespace(R).empty() && R.size() < root->Inner.size()) {
    // Text the window holds beside the kept element is kept too, unless it proves to be
    // navigation (RemoveSame decides that across pages).
    if (const size_t at = root->Inner.find(R); at != String::npos) {
      String lead = root->Inner.substr(0, at), tail = root->Inner.substr(at + R.size());
      auto hasText = [](const String& m) {
        for (const TMarkupBlock& b : SplitMarkupBlocks(m))
          if (!b.Text.empty()) return true;
        return false;
      };
      if (hasText(lead) || hasText(tail)) {
        LeadOut = std::move(lead);
        TailOut = std::move(tail);
      }
    }
  }
  if (TrimWhitespace(R).empty()) {
    R = root->Inner;
    if (TrimWhitespace(R).empty()) {
      const int from = std::max(SamePointL, 1);
      const int to = std::min(SamePointH, len + 1);
      R = to > from ? Body.substr(size_t(from - 1), size_t(to - from)) : String();
    }
  }
  return R;
}

}  // namespace qm
