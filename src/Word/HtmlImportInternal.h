#pragma once
// The page importer's working parts, shared by its files (blocks and text; tables).
#include <gumbo.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Word/CssCascade.h"
#include "Word/HtmlImport.h"

namespace qm::word::html {

// Where paragraphs go and how they are laid out: one per open block box.
struct BlockContext {
  double indentLeft = 0, indentRight = 0;   // points from the container's edges
  const css::ComputedStyle* block = nullptr;  // the nearest block's style (alignment, indent)
  Color shading;                            // the nearest block background
  Borders borders;                          // the nearest bordered block's borders
  int listDepth = 0;                        // lists open around here
  int heading = 0;                          // 1..6 inside <h1>..<h6>
  std::optional<ListRef> list;              // the list whose items come next
  double containerWidth = 0;                // width the content is laid in, points
};

// Carried through inline elements down to the text.
struct InlineContext {
  LinkPtr link;
  Color background;
  VerticalAlign verticalAlign = VerticalAlign::Baseline;
  double baseSizePt = 0;  // size of the text around a sub/superscript
};

class Importer {
 public:
  Importer(DocumentData& doc, const String& pageFile, const HtmlImportOptions& options);
  ~Importer();
  void Import(const String& html);

  // ---- used by the table code ----
  void Walk(const GumboNode* node, const css::ComputedStyle& parent, BlockContext& ctx,
            const InlineContext& ictx);
  void Children(const GumboNode* el, const css::ComputedStyle& cs, BlockContext& ctx,
                const InlineContext& ictx);
  void EndParagraph();
  void AddTable(const GumboNode* el, const css::ComputedStyle& cs, BlockContext& ctx,
             const InlineContext& ictx);
  void PutBlock(Block b);
  void TakePendingSpaceAsSpaceAfter();
  static Borders BordersOf(const css::ComputedStyle& cs);
  const css::ComputedStyle& StyleOf(const GumboNode* el, const css::ComputedStyle& parent);

  DocumentData& doc_;
  std::shared_ptr<css::StyleCache> styles_;
  std::shared_ptr<const css::StyleEngine> engine_;
  css::PageStyles pageStyles_;

  // Output state.
  std::vector<Block>* container_ = nullptr;
  std::optional<Paragraph> para_;
  const BlockContext* paraCtx_ = nullptr;
  double pendingSpace_ = 0;
  bool atContainerStart_ = true;
  std::vector<String> pendingBookmarks_;
  std::optional<ListRef> listItem_;  // number for the next paragraph
  bool lineStart_ = true;
  bool lastWasSpace_ = false;
  bool forced_ = false;  // keep the open paragraph even when it stays empty
  int depth_ = 0;        // elements open around the one being read

 private:
  void Element(const GumboNode* el, const css::ComputedStyle& parent, BlockContext& ctx,
               const InlineContext& ictx);
  void AddText(const std::string& utf8, const css::ComputedStyle& cs, const BlockContext& ctx,
            const InlineContext& ictx);
  void LineBreak(const css::ComputedStyle& cs, const BlockContext& ctx, const InlineContext& ictx);
  void AddPicture(const GumboNode* el, const css::ComputedStyle& cs, const BlockContext& ctx,
               const InlineContext& ictx);
  void AddRule(const css::ComputedStyle& cs, const BlockContext& ctx);
  void BeginBlock(const GumboNode* el, const css::ComputedStyle& cs, const BlockContext& outer,
                  BlockContext& inner);
  void EndBlock(const css::ComputedStyle& cs);
  void BeginList(const GumboNode* el, const css::ComputedStyle& cs, BlockContext& inner);
  void AddBookmark(const String& name);
  Paragraph& OpenParagraph(const BlockContext& ctx);
  RunProps RunPropsFor(const css::ComputedStyle& cs, const InlineContext& ictx, const String& text) const;
  void AddRun(String text, const css::ComputedStyle& cs, const InlineContext& ictx);
  void TrimTrailingSpace();
  void NoteHeadingStyle(int level, const css::ComputedStyle& cs);
  LinkPtr LinkFor(const GumboNode* a) const;
  void LoadSheets(const GumboNode* root);
  // Loads the sheet a link or style element brings; false for any other element.
  bool LoadSheetOf(const GumboNode* node);
  unsigned FormEnd(const GumboNode* form) const;
  void LoadSheetFile(const String& file, int depth);
  void DetectLanguage(const GumboNode* root, const String& html);

 public:
  // Files the page refers to, confined to the root folder; empty when not there.
  String ResolveLocal(const std::string& url, const String& baseFolder) const;

 private:
  String pageFile_, pageFolder_, root_;
  std::string_view source_;  // the page as parsed (UTF-8)
  std::set<String> bookmarks_;
  std::set<String> sheetsSeen_;
  std::vector<std::shared_ptr<const css::StyleSheet>> sheets_;  // author sheets in cascade order
  bool headingStyled_[7] = {};
  String lang_, langEastAsia_;
  String eastAsiaFont_;
};

// Text measuring for table layout.
double EstimateWidth(const std::vector<Block>& blocks, double* minWidth);

}  // namespace qm::word::html
