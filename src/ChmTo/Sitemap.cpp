// The contents (.hhc) and index (.hhk) readers. Neither parses HTML: each recognises the bare
// list and item tags and the param tags of the items, exactly as the help compiler writes them.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "ChmTo/ChmTo.h"
#include "HTMLProcess/functions.h"

namespace qm {

namespace {

const String kKeywordSeparator = u"`\\";

char16_t FoldUpper(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; }

// Rewrites every occurrence of pattern, in any letter case, to exactly that spelling, so that
// the searches after it can be exact.
void Respell(String& s, const String& pattern) {
  const size_t m = pattern.size();
  if (s.size() < m) return;
  for (size_t i = 0; i + m <= s.size(); ++i) {
    size_t k = 0;
    while (k < m && FoldUpper(s[i + k]) == FoldUpper(pattern[k])) ++k;
    if (k == m) {
      s.replace(i, m, pattern);
      i += m - 1;
    }
  }
}

String Unescape20(const String& s) { return ReplaceIgnoringCase(s, u"%20", u" "); }

// A decimal integer with an optional sign; anything else counts as 0.
int DecimalOrZero(const String& s) {
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) negative = s[i++] == u'-';
  if (i == s.size()) return 0;
  long long v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < u'0' || s[i] > u'9') return 0;
    v = v * 10 + (s[i] - u'0');
    if (v > 2147483648LL) return 0;
  }
  if (negative) v = -v;
  if (v > 2147483647LL) return 0;
  return int(v);
}

// One param tag: the text from "<param" to (not including) the next ">".
struct ParamTag {
  String Text;
  bool HasValue = false;
  String Value;  // entities decoded
};

// The param tags of an item's text, in order; reading ends at a tag without a closing ">".
std::vector<ParamTag> ReadParamTags(const String& item) {
  std::vector<ParamTag> tags;
  size_t pos = 0;
  for (;;) {
    const size_t a = item.find(u"<param", pos);
    if (a == String::npos) break;
    const size_t b = item.find(u'>', a);
    if (b == String::npos) break;
    ParamTag t;
    t.Text = item.substr(a, b - a);
    const size_t v = t.Text.find(u"value=\"");
    if (v != String::npos) {
      const size_t e = t.Text.find(u'"', v + 7);
      if (e != String::npos) {
        t.HasValue = true;
        t.Value = DecodeEntities(t.Text.substr(v + 7, e - v - 7));
      }
    }
    tags.push_back(std::move(t));
    pos = b + 1;
  }
  return tags;
}

bool Contains(const String& s, const char16_t* what) { return s.find(what) != String::npos; }

// The shared scan: the three tokens, the pending item text and when items are finished.
// finish(text) returns true; open(finishedNow) and close() follow the lists.
template <class Finish, class Open, class Close>
void ScanSitemap(const String& text, Finish finish, Open open, Close close) {
  bool inItem = false;
  String pending;
  auto finishPending = [&]() {
    if (pending.empty()) return false;
    finish(pending);
    pending.clear();
    return true;
  };
  const size_t n = text.size();
  for (size_t i = 0; i < n; ++i) {
    const char16_t c = text[i];
    if (c == u'<' && i + 3 < n) {
      const char16_t a = FoldUpper(text[i + 1]), b = FoldUpper(text[i + 2]), d = FoldUpper(text[i + 3]);
      if (a == u'U' && b == u'L' && d == u'>') {
        open(finishPending());
        inItem = false;
        continue;
      }
      if (a == u'/' && b == u'U' && d == u'L') {
        finishPending();
        close();
        inItem = false;
        continue;
      }
      if (a == u'L' && b == u'I' && d == u'>') {
        finishPending();
        inItem = true;
        i += 3;
        continue;
      }
    }
    if (inItem) pending.push_back(c);
  }
}

// Sitemaps are read as pages are: mark, then declaration, then the help file's code page.
String ReadSitemap(const String& file, int codePage) {
  if (file.empty()) return {};
  return ReadDeclaredTextFile(file, codePage);
}

}  // namespace

void Tchm::LoadContents(const String& hhc) {
  const String text = ReadSitemap(hhc, CodePage);
  int level = -1, entries = 0, context = 1000;

  auto finish = [&](String item) {
    for (const char16_t* p : {u"<param", u"name=\"Name\"", u"name=\"Local\"", u"value=", u"name=\"ImageNumber\""})
      Respell(item, p);
    bool haveName = false;
    String name;
    std::vector<String> locals;
    int image = 0;
    for (const ParamTag& t : ReadParamTags(item)) {
      if (Contains(t.Text, u"name=\"Name\"")) {
        if (!haveName) name = t.Value;
        haveName = true;
      } else if (Contains(t.Text, u"name=\"Local\"")) {
        locals.push_back(t.Value);
      } else if (Contains(t.Text, u"name=\"ImageNumber\"")) {
        image = DecimalOrZero(t.Value);
      }
    }
    // Separator lines ("---") and nameless items make no entry.
    if (ReplaceIgnoringCase(name, u"-", u"").empty()) return;
    auto e = std::make_unique<TTitleList>();
    e->Topic = name;
    e->Level = level;
    e->Index = entries;
    e->Icon = image;
    if (!locals.empty() && !locals.front().empty()) {
      e->Url = Unescape20(locals.front());
      e->Status = 0;
    } else {
      e->Status = 2;
    }
    e->ContextNumber = FromUtf8(std::to_string(context++));
    ++entries;
    List.Add(std::move(e));
  };
  ScanSitemap(text, finish, [&](bool) { ++level; }, [&]() { --level; });
}

void Tchm::LoadIndex(const String& hhk) {
  const String text = ReadSitemap(hhk, CodePage);
  if (text.empty()) return;

  // Entries by page, in list order: the same entries, in the same order, as comparing every
  // target with every entry, without the cost of doing so.
  std::unordered_map<String, std::vector<TTitleList*>> byUrl;
  for (int i = 0; i < List.Count(); ++i) byUrl[LowerAscii(List.Items(i)->Url)].push_back(List.Items(i));

  std::vector<String> parents;
  String lastKeyword;
  auto finish = [&](String item) {
    for (const char16_t* p : {u"<param", u"name=\"Name\"", u"name=\"Local\"", u"value="}) Respell(item, p);
    const std::vector<ParamTag> tags = ReadParamTags(item);
    lastKeyword = tags.empty() ? String() : ReplaceIgnoringCase(tags.front().Value, u"/", u"//");
    String path;
    for (const String& p : parents) path += p + u"/";
    const String keyword = path + lastKeyword;
    for (size_t k = 1; k < tags.size(); ++k) {
      if (!Contains(tags[k].Text, u"name=\"Local\"")) continue;
      IndexPages.push_back({Unescape20(tags[k].Value), tags.front().Value});
      auto it = byUrl.find(LowerAscii(Unescape20(tags[k].Value)));
      if (it == byUrl.end()) continue;  // a page outside the contents
      for (TTitleList* e : it->second) {
        if (!e->Keywords.empty()) e->Keywords += kKeywordSeparator;
        e->Keywords += keyword;
        ++AttachedKeywords;
      }
    }
  };
  ScanSitemap(
      text, finish,
      [&](bool finishedNow) {
        if (finishedNow) parents.push_back(lastKeyword);
      },
      [&]() {
        if (!parents.empty()) parents.pop_back();
      });
}

}  // namespace qm
