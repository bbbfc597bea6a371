// Anchors and bookmarks of a distilled page, and the cutting of a page that several contents
// entries point into: one section file per fragment, each with its own content extracted.
#include <algorithm>
#include <string>
#include <vector>

#include "ChmTo/ChmTo.h"
#include "ChmTo/DistillText.h"

namespace qm {

using distill::BlockText;

namespace {

// Reads the attributes of every A element of a body (of every element with anyElement).
// onPair(name, value, blockStart) gets each attribute with the position where the block
// holding it begins (see ProcessBookmarks).
template <typename F>
void ScanAnchorAttributes(const String& body, F onPair, bool anyElement = false) {
  const int n = int(body.size());
  int lastLt = 0;
  int blockStart = 1;
  bool inName = false, inAttrs = false, inValue = false;
  char16_t quote = 0;
  String name, attrName, value;
  for (int i = 1; i <= n; ++i) {
    const char16_t c = body[size_t(i - 1)];
    if (inAttrs) {
      if (inValue) {
        const bool ends = quote ? c == quote : (IsSpaceChar(c) || c == u'>');
        if (!ends) {
          value += c;
          continue;
        }
        onPair(attrName, value, blockStart);
        attrName.clear();
        value.clear();
        inValue = false;
        if (!quote && c == u'>') inAttrs = false;
        continue;
      }
      if (c == u'>') {
        inAttrs = false;
      } else if (c == u'=') {
        inValue = true;
        value.clear();
        quote = 0;
        // Whitespace may follow "=" (line breaks too).
        int j = i;
        while (j < n && IsSpaceChar(body[size_t(j)])) ++j;
        if (j < n && body[size_t(j)] != u'>') i = j;
        if (i < n && (body[size_t(i)] == u'"' || body[size_t(i)] == u'\'')) {
          quote = body[size_t(i)];
          ++i;  // the opening quote
        }
      } else if (IsSpaceChar(c)) {
        int j = i;
        while (j < n && IsSpaceChar(body[size_t(j)])) ++j;
        if (attrName.empty() || j >= n || body[size_t(j)] != u'=') attrName.clear();
      } else {
        attrName += c;
      }
      continue;
    }
    if (c == u'<') {
      lastLt = i;
      inName = true;
      name.clear();
      continue;
    }
    if (!inName) continue;
    if (!IsSpaceChar(c) && c != u'>') {
      name += c;
      continue;
    }
    inName = false;
    if (!name.empty() && name.front() == u'/') {
      if (IsBlockOrBrTag(name.substr(1))) blockStart = i + 1;
    } else if (IsBlockOrBrTag(name)) {
      blockStart = lastLt;
    }
    if (c != u'>' && (anyElement || SameText(name, u"a"))) {
      inAttrs = true;
      attrName.clear();
      value.clear();
    }
  }
}

bool IsHeadingName(const String& name) {
  return name.size() == 2 && (name[0] == u'h' || name[0] == u'H') && name[1] >= u'1' && name[1] <= u'6';
}

// Whether element n or one of the elements around it is a heading.
bool InsideHeading(THtmlTags& stack, int n) {
  for (int k = n; k >= 1; --k)
    if (IsHeadingName(stack.Items(k)->Name)) return true;
  return false;
}

String ExtensionOf(const String& path) {
  const size_t p = path.find_last_of(u".\\:");
  if (p == String::npos || path[p] != u'.') return String();
  return path.substr(p);
}

}  // namespace

String SectionFileName(const String& path, int x) {
  const String ext = ExtensionOf(path);
  return path.substr(0, path.size() - ext.size()) + u"_" + FromUtf8(std::to_string(x)) + ext;
}

void TChmTopicFile::FindAnchors() {
  Anchors.Clear();
  ScanAnchorAttributes(Body, [this](const String& name, const String& value, int) {
    if (!IsAnchorAttribute(name) || value.empty()) return;
    Anchors.Add(value[0] == u'#' ? value.substr(1) : value);
  });
}

void TChmTopicFile::ProcessBookmarks() {
  ScanAnchorAttributes(Body, [this](const String& name, const String& value, int blockStart) {
    if (!IsAnchorAttribute(name) || value.empty()) return;
    if (TBookmark* b = Bookmarks.GetItemByName(value)) b->Position = blockStart;
  });
  // A fragment no A element names may name another element by its id (a chapter's div):
  // its section begins there, not at the top of the page.
  bool unplaced = false;
  for (int k = 0; k < Bookmarks.Count(); ++k) unplaced = unplaced || Bookmarks.Items(k)->Position == 0;
  if (!unplaced) return;
  std::vector<bool> placed(size_t(Bookmarks.Count()));
  for (int k = 0; k < Bookmarks.Count(); ++k) placed[size_t(k)] = Bookmarks.Items(k)->Position != 0;
  ScanAnchorAttributes(
      Body,
      [&](const String& name, const String& value, int blockStart) {
        if (!IsAnchorAttribute(name) || value.empty()) return;
        const int k = Bookmarks.GetItemIdByName(value);
        if (k < 0 || placed[size_t(k)]) return;
        placed[size_t(k)] = true;
        Bookmarks.Items(k)->Position = blockStart;
      },
      true);
}

void TChmTopicFile::SplitFileByBookmark() {
  const int len = int(Body.size());
  const int count = Bookmarks.Count();
  for (int x = count - 1; x >= 0; --x) {
    const int from = std::clamp(Bookmarks.Items(x)->Position, 1, len + 1);
    const int to = x == count - 1 ? len + 1 : std::clamp(Bookmarks.Items(x + 1)->Position, 1, len + 1);
    const String section = to > from ? Body.substr(size_t(from - 1), size_t(to - from)) : String();
    const String content = ExtractBookmarkSection(section, Bookmarks.Items(x)->Title);
    SaveTextFile(BeforeBody + content + AfterBody, SectionFileName(Filename, x));
  }
}

bool IsSimilarTitle(const String& blockText, const String& title) {
  if (SameText(blockText, title)) return true;
  const double a = double(blockText.size());
  const double b = double(title.size());
  if (b < a) return (a - b) / a < 0.4 && distill::ContainsNoCase(blockText, title);
  return b > 0 && (b - a) / b < 0.4 && distill::ContainsNoCase(title, blockText);
}

String RepairTableEdges(const String& text) {
  String s = text;

  // End: the name of the last tag.
  {
    String name;
    for (size_t k = s.size(); k-- > 0;) {
      const char16_t c = s[k];
      if (c == u'<') break;
      if (c == u'>') {
        name.clear();
      } else if (IsSpaceChar(c)) {
        name.clear();
      } else {
        name.insert(name.begin(), c);
      }
    }
    if (!name.empty() && name.front() == u'/') name.erase(0, 1);
    if (SameText(name, u"tr"))
      s += u"</table>";
    else if (SameText(name, u"td"))
      s += u"</tr></table>";
  }

  // Start: the name of the first tag.
  {
    size_t k = 0;
    while (k < s.size() && s[k] != u'<') {
      if (s[k] == u'>') return s;
      ++k;
    }
    if (k == s.size()) return s;
    String name;
    for (++k; k < s.size() && !IsSpaceChar(s[k]) && s[k] != u'>'; ++k) name += s[k];
    while (k < s.size() && s[k] != u'>') ++k;
    if (k == s.size()) return s;
    if (!name.empty() && name.front() == u'/') name.erase(0, 1);
    if (SameText(name, u"tr"))
      s.insert(0, u"<table>");
    else if (SameText(name, u"td"))
      s.insert(0, u"<table><tr>");
  }
  return s;
}

String ExtractBookmarkSection(const String& section, const String& title) {
  THtmlTags stack;
  stack.Add(distill::RootTag());
  int n = 0;
  String P, D, B, R;
  int K = 5;
  int titleIdx = -1;
  size_t titleMark = 0;  // length of the title element's markup up to the title's end
  int titleBlock = -1;   // the element that holds the title block itself, while open
  bool titleExamined = false;
  bool inTag = false, inName = false;

  const int len = int(section.size());
  for (int i = 1; i <= len; ++i) {
    const char16_t c = section[size_t(i - 1)];
    if (c == u'<') {
      inTag = true;
      inName = true;
      D.clear();
      stack.Items(n)->Inner += P;
      P.assign(1, u'<');
    } else if (c == u'>') {
      inTag = false;
      inName = false;
      P += u'>';
      if (!D.empty()) {
        // The name is used as collected: "br/" is not "br".
        String name = D;
        const bool endTag = name.front() == u'/';
        if (endTag) name.erase(0, 1);

        if (IsBlockOrBrTag(name)) {
          if (!titleExamined) {
            const String b = BlockText(B);
            if (!b.empty()) {
              titleExamined = true;
              // A short heading that names the section otherwise than its entry is still its
              // caption; any other short first block (a member's type in a row of a member
              // table) is text of the section.
              const bool shortHeading =
                  b.size() < 50 && b.back() != u'.' && b.back() != u':' && InsideHeading(stack, n);
              if (IsSimilarTitle(b, title) || shortHeading) {
                titleIdx = n;
                titleBlock = n;
                titleMark = stack.Items(n)->Inner.size();
                // Whatever was captured so far lies inside the title block (a permalink
                // before the heading's text): it would stand in for the section's text.
                R.clear();
                K = 5;
              }
            }
          }
          B.clear();
        }

        if (!endTag && IsEmptyTag(name)) {
          stack.Items(n)->Inner += P;
        } else if (!endTag) {
          auto t = std::make_unique<THtmlTag>();
          t->Name = name;
          t->Start = P;
          t->NonDoc = stack.Items(n)->NonDoc || IsNonDocTag(name);
          n = stack.Add(std::move(t));
        } else {
          int e = -1;
          for (int k = n; k >= 1; --k)
            if (SameText(stack.Items(k)->Name, name)) {
              e = k;
              break;
            }
          if (e >= 1) {
            THtmlTag* el = stack.Items(e);
            el->Tail = P;
            distill::FoldChain(
                stack, n, e,
                [&](int k, bool) {
                  distill::FoldStep s;
                  s.full = true;
                  if (k == titleIdx) {
                    s.title = true;
                    s.mark = titleMark;
                    titleIdx = k - 1;
                    titleMark = 0;
                  }
                  return s;
                },
                [&](int k, const auto& inner) {
                  // The title block is no candidate for the section's content: captured, it
                  // would stand in for the text that follows it.
                  if (k != e || e == titleBlock || el->CharCount <= K) return;
                  R = el->Start + inner() + el->Tail;
                  K = el->CharCount + 5;
                  titleIdx = -1;
                });
            stack.SetCount(e);
            if (titleBlock >= e) titleBlock = -1;
            n = e - 1;
          }
          // An end tag that closes nothing is dropped.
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
    } else {
      THtmlTag* el = stack.Items(n);
      el->Inner += c;
      if (!el->NonDoc) {
        B += c;
        if (!IsSpaceChar(c)) ++el->CharCount;
      }
    }
  }

  // Elements left open are closed at the end of the section.
  if (n >= 1)
    distill::FoldChain(
        stack, n, 1,
        [](int, bool) {
          distill::FoldStep s;
          s.full = true;
          return s;
        },
        [&](int k, const auto& inner) {
          const THtmlTag* el = stack.Items(k);
          if (IsBlockOrBrTag(el->Name) && el->CharCount > K) {
            R = el->Start + inner() + u"</" + el->Name + u">";
            K = el->CharCount + 5;
          }
        });
  stack.SetCount(1);
  const THtmlTag* root = stack.Items(0);

  // A section is distilled text already: text beside its largest element (a member's name
  // beside its type, a closing line) is part of it too, so then the whole section stays.
  if (root->CharCount > K - 5 || TrimWhitespace(R).empty()) {
    if (!TrimWhitespace(root->Inner).empty())
      R = root->Inner;
    else if (TrimWhitespace(R).empty())
      R = section;
  }
  return RepairTableEdges(R);
}

}  // namespace qm
