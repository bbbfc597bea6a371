#include "Word/BackIndex.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "platform/StringList.h"

namespace qm::word {

namespace {

const String kIndexCode = u"INDEX \\e \", \" \\h \"A\"";

// The index styles (Word's "index 1" .. "index 9"): each level indented further, a long entry's
// next lines hanging under its text.
void EnsureIndexStyles(DocumentData& doc, int levels) {
  for (int i = 0; i < levels && i < 9; ++i) {
    const std::string n = std::to_string(i + 1);
    if (doc.FindStyle(FromUtf8("Index" + n))) continue;
    Style s;
    s.id = FromUtf8("Index" + n);
    s.name = FromUtf8("index " + n);
    s.type = StyleType::Paragraph;
    s.basedOn = u"Normal";
    s.next = u"Normal";
    s.builtinNumber = -11 - i;
    s.para.indentLeft = 10.0 * (i + 1);
    s.para.indentFirstLine = -10.0;
    s.para.spaceAfter = 0;
    doc.styles.push_back(std::move(s));
  }
}

TocBlock* FindIndex(DocumentData& doc) {
  for (Block& b : doc.body.blocks)
    if (TocBlock* t = b.AsToc())
      if (t->fieldCode == kIndexCode) return t;
  return nullptr;
}

// Every level of every entry once, in the order a reader looks them up: a parent (even one
// without places of its own) right before its subentries.
std::vector<Paragraph> IndexResult(DocumentData& doc, const std::vector<IndexEntry>& entries,
                                   const std::function<std::optional<int>(const String&)>& pageOf) {
  struct Node {
    String text;
    std::set<int> pages;
    std::map<std::pair<String, String>, Node> children;  // (sort key, text)
  };
  Node root;
  int depth = 0;
  for (const IndexEntry& e : entries) {
    Node* n = &root;
    for (const String& part : e.path) n = &n->children[{LowerAscii(part), part}];
    if (n == &root) continue;
    n->text = e.path.back();
    depth = std::max(depth, int(e.path.size()));
    for (const String& b : e.bookmarks)
      if (pageOf)
        if (auto p = pageOf(b)) n->pages.insert(*p);
  }
  EnsureIndexStyles(doc, depth);
  std::vector<Paragraph> out;
  std::function<void(const Node&, int)> walk = [&](const Node& n, int level) {
    for (const auto& [key, child] : n.children) {
      Paragraph p;
      p.props.Edit([&](ParaProps& pp) { pp.styleId = FromUtf8("Index" + std::to_string(std::min(level, 8) + 1)); });
      String text = key.second;
      for (int page : child.pages) text += u", " + FromUtf8(std::to_string(page));
      p.items.push_back(Run{text, RunProps{}, nullptr});
      out.push_back(std::move(p));
      walk(child, level + 1);
    }
  };
  walk(root, 0);
  if (out.empty()) out.emplace_back();
  return out;
}

}  // namespace

String IndexEntryFieldCode(const std::vector<String>& path) {
  String text;
  for (size_t i = 0; i < path.size(); ++i) {
    if (i) text += u':';
    for (char16_t c : path[i]) {
      // A colon would start a subentry and a quotation mark end the text.
      if (c == u':' || c == u'"' || c == u'\\') text += u'\\';
      text += c;
    }
  }
  return u"XE \"" + text + u"\"";
}

void AppendIndex(DocumentData& doc, const String& caption, const std::vector<IndexEntry>& entries) {
  Story& body = doc.body;
  std::vector<Block> blocks;
  Paragraph cap;
  cap.props.Edit([](ParaProps& pp) {
    pp.pageBreakBefore = true;
    pp.keepNext = true;
  });
  RunProps big;
  big.size = 28;
  cap.markProps = big;
  cap.items.push_back(Run{caption, big, nullptr});
  blocks.emplace_back(std::move(cap));
  TocBlock index;
  index.fieldCode = kIndexCode;
  index.result = IndexResult(doc, entries, nullptr);
  blocks.emplace_back(std::move(index));
  // Before the story's final paragraph mark, which stays last.
  const long end = StoryLength(body) - ParagraphLength(*body.blocks.back().AsParagraph());
  InsertBlocks(body, end, std::move(blocks));
  doc.updateFieldsOnOpen = true;
}

bool FillIndex(DocumentData& doc, const std::vector<IndexEntry>& entries,
               const std::function<std::optional<int>(const String&)>& pageOf) {
  TocBlock* index = FindIndex(doc);
  if (!index) return false;
  EditStory(doc.body, [&]() -> std::optional<long> {
    index->result = IndexResult(doc, entries, pageOf);
    return std::nullopt;  // the index's paragraphs count as positions
  });
  return true;
}

}  // namespace qm::word
