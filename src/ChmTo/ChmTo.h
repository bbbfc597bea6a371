#pragma once
// The project loader (Tchm) and the converter (Tchm2word): loading a help file, collecting its
// pages, distilling topics, numbering chapters and rewriting pages for the document.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "HTMLProcess/HTMLProcess.h"
#include "platform/StringList.h"
#include "platform/Text.h"

namespace qm {

// ---- Table of contents ------------------------------------------------------------------

struct TTitleList {
  String Topic;
  int Index = 0;
  int Level = 0;
  String Url;
  int Icon = 0;
  int Status = 0;  // 0 local page, 2 heading only, 3 web link
  String Keywords;
  String ContextNumber;
  String ChapterNumber;
  String Bookmark;
};

class TTitleLists {
 public:
  TTitleLists() : Urls(true, false, true) {}
  int Count() const { return int(items_.size()); }
  TTitleList* Items(int i) const { return items_.at(size_t(i)).get(); }
  TTitleList* Add(std::unique_ptr<TTitleList> e) {
    items_.push_back(std::move(e));
    return items_.back().get();
  }
  void initializeUrls();
  TTitleList* GetItemByUrl(const String& url) const;

  TStringList<TTitleList> Urls;  // lower-cased Url -> entry; sorted, case-insensitive, no duplicates

 private:
  std::vector<std::unique_ptr<TTitleList>> items_;
};

// ---- Project loader ---------------------------------------------------------------------

class Tchm {
 public:
  Tchm();
  virtual ~Tchm();

  TTitleLists List;
  Bytes rTitle;
  Bytes rDefaultPage;
  int rCodePage = 0;
  String LangID;
  String Title;
  String DefaultPage;
  int CodePage = 0;
  String hhcFile;
  String hhkFile;
  String rootFolder;  // backslash form, ends with a backslash
  String DefaultWindow;
  TStringList<> Context;
  String chmFile;
  String FileName;
  int AttachedKeywords = 0;  // index keywords the index reader attached to entries
  // The pages the index points to, as written, in index order, each with its keyword.
  struct TIndexPage {
    String Url;
    String Keyword;
  };
  std::vector<TIndexPage> IndexPages;

  // Reads title, default topic and language from the help file's system records.
  void LoadFromCHM(const String& ChmFile);
  // Extracts chmFile into rootFolder and reads the contents and index into List.
  void decompile();
  // Sitemap readers (contents, index) with CodePage.
  void LoadContents(const String& hhc);
  void LoadIndex(const String& hhk);
};

// Full path (folder + name) of the first file in Folder whose name ends in "." + Ext, letter
// case ignored, in the order the help system's file system lists names; empty when none.
String FindFileByExt(const String& Folder, const String& Ext);

// ---- Topic file model -------------------------------------------------------------------

class Tchm2word;

struct TBookmark {
  String Name;
  String Title;
  int Position = 0;
};

class TBookmarks {
 public:
  int Count() const { return int(items_.size()); }
  TBookmark* Items(int i) const { return items_.at(size_t(i)).get(); }
  TBookmark* Add(std::unique_ptr<TBookmark> b) {
    items_.push_back(std::move(b));
    return items_.back().get();
  }
  TBookmark* GetItemByName(const String& name) const;
  int GetItemIdByName(const String& name) const;
  void Sort();

 private:
  std::vector<std::unique_ptr<TBookmark>> items_;
};

class TChmTopicFile {
 public:
  TChmTopicFile();
  TChmTopicFile(const String& TopicFile, const String& Title, Tchm2word* Owner);

  Tchm2word* Owner = nullptr;
  String Filename;
  // Anchor names as written (two names may differ only in letter case); see AnchorSpelling.
  TStringList<> Anchors{true, true, true};
  TBookmarks Bookmarks;
  int QuoteCount = 0;
  // The page is cut into sections for contents entries below the one that names it whole,
  // which then shows only the text before the first section (a class, then its members).
  bool HeadOnly = false;
  String BeforeBody;
  String Body;
  String AfterBody;
  String Title1;
  String Title2;
  String Title3;
  // With the block a scanner reports: its markup skeleton when the block looks like
  // navigation (links, at most a few words outside them), else empty. See NavigationSkeleton.
  String Skeleton;
  bool InTag = false;
  bool IsTagName = false;
  bool IsStartTag = false;
  bool FindText = false;
  String TagAll;
  String TagName;
  String Text;
  int CurrentIndex = 0;
  int i = 0;
  int L = 0;
  int h = 0;
  int SamePointH = 0;
  int SamePointL = 0;
  bool TitleFound = false;
  // What the content window holds before and after the element Distiller kept, when it holds
  // text there (else both empty). RemoveSame puts it back around Body, less its navigation.
  String LeadOut;
  String TailOut;
  THtmlTags Tags;
  THtmlTag* T = nullptr;

  void IniticalizeTags();
  bool IsSimilar(const String& S1, const String& S2);
  bool IsTitle(const String& Str);
  int SearchUp();
  int SearchDown();
  String Distiller();
  void FindAnchors();
  void ProcessBookmarks();
  void SplitFileByBookmark();
};

class TChmTopicFileList {
 public:
  int Count() const { return int(items_.size()); }
  TChmTopicFile* Items(int i) const { return items_.at(size_t(i)).get(); }
  TChmTopicFile* Add(std::unique_ptr<TChmTopicFile> f) {
    items_.push_back(std::move(f));
    byName_.emplace(LowerAscii(items_.back()->Filename), items_.back().get());  // the first of a name wins
    return items_.back().get();
  }
  // The first page whose Filename equals FileName ignoring letter case, or null. Looked up through
  // an index (the distiller asks once per contents entry).
  TChmTopicFile* GetItemByFilename(const String& FileName) const;
  void Clear() {
    items_.clear();
    byName_.clear();
  }

 private:
  std::vector<std::unique_ptr<TChmTopicFile>> items_;
  std::unordered_map<String, TChmTopicFile*> byName_;
};

// The attributes of an A element that name an anchor: "name", and "id", which pages written
// for later browsers use instead (a link to such an anchor must land as well).
inline bool IsAnchorAttribute(const String& attr) { return SameText(attr, u"name") || SameText(attr, u"id"); }

// The skeleton of a block of markup that reads as navigation: its tag names with their classes
// and the text outside its links, with what the links say and where they lead left out (so
// "previous/next" bars naming the neighbouring topics compare equal). Empty when the block
// holds no link, or more than a few words outside links: such a block is content.
String NavigationSkeleton(std::u16string_view markup);

// One block of markup between two block tags: [From, To) is its inline content, Text its text
// as the block scanners read it, Skeleton that of its markup with the block tags around it.
struct TMarkupBlock {
  size_t From = 0;
  size_t To = 0;
  String Text;
  String Skeleton;
};
std::vector<TMarkupBlock> SplitMarkupBlocks(const String& markup);

// Blocks the shared-block search removed, by the rule that recognised them.
struct TRemovedBlocks {
  int Shared = 0;      // the same text on most contents pages
  int Navigation = 0;  // the same navigation skeleton, links differing
  int Captions = 0;    // each page's first block, when most pages open with their caption
  int Beside = 0;      // blocks beside each page's main element: navigation, by either rule
};

// Section-cutting helpers (free functions of the splitting code).
String ExtractBookmarkSection(const String& section, const String& title);
bool IsSimilarTitle(const String& blockText, const String& title);
String RepairTableEdges(const String& text);
// Style-sheet rewrite of one text.
String UnhideAndLeftAlign(const String& text);

// ---- Converter ----------------------------------------------------------------------------

class Tchm2word : public Tchm {
 public:
  Tchm2word();
  ~Tchm2word() override;

  TStringList<TTitleList> Files{true, false, true};
  bool AddHint = false;
  String HintFormat;
  bool Discard = false;
  String Addenda;
  // A page that a later contents entry names again is printed again in full; otherwise that
  // entry gets one line linking to the first place the page is printed.
  bool FullRepeats = false;
  TStringList<TTitleList> NonTocicFiles{true, false, true};
  // Pages only the index reaches, by full path (lower case): the keyword names such a page
  // when it has no title of its own.
  std::unordered_map<String, String> IndexOnlyPages;
  TStringList<> CSSFiles{true, false, true};
  TChmTopicFileList TopicList;

  // The help file the user chose (the job works on a temporary copy in chmFile): links of the
  // "ms-its:" and "mk:@MSITStore:" forms naming it, or a help file beside it, are compared
  // against this name and folder. Empty means chmFile itself.
  String SourceChmFile;

  // Page collection and URL resolution.
  void FillFileList();
  void GetLinkPages(const String& f);
  // Files have appeared in the work folder (another help file decompiled into it): what the
  // crawl learnt about link targets is to be learnt again.
  void ForgetLinkTargets() { linkTargets_.clear(); }
  String ProcessDecompiledUrl(const String& Url, const String& CurrentUrl);
  bool IsOutOfRootfolder(const String& url);
  String ProcessSCR(const String& S, const String& CurrentUrl);
  void ProcessTocLink();
  // Entries that name only a fragment get the page holding that anchor (ProcessTocLink does
  // this last).
  void ResolveFragmentEntries();
  // Style sheets.
  void ChangeCSS();
  // Shared blocks and pages outside the contents.
  void RemoveSame();
  TRemovedBlocks RemovedBlocks;  // what RemoveSame took away
  void NonTocFileToToc();
  // Numbering.
  void GetChapterNumber();
  void GetBookmark();
  // Final page rewrite.
  String DistillPages();
  String ChangeUrlBookmark(const String& str, TTitleList* Base);
  // The new value of one attribute of an A tag in Base's page; Pending is the chapter number
  // of the hyperlink being read (set for a link to another topic, cleared for an unknown one).
  String RewriteAttributeValue(const String& N, const String& V, TTitleList* Base,
                               std::optional<String>& Pending);
  void ProcessTocLink2();
  // Unless FullRepeats: every entry showing a file an earlier entry shows is pointed at a page
  // of one line, "see <number>" (in HintFormat) linking to that earlier entry.
  void LinkRepeatedPages();
  // Frees the pages of the analysis (their texts, section records and look-ups). The document
  // is made from the rewritten pages in the work folder and the contents alone; a large
  // reference holds hundreds of megabytes of page text that would otherwise stay alive.
  void ReleasePages();

  // A section file of a cut page, the entry that shows it and the anchors it holds. Filled by
  // DistillPages, so that section files are rewritten like whole pages and links into a cut
  // page land on the section that holds their anchor.
  struct TSectionFile {
    TChmTopicFile* Page = nullptr;
    int Index = 0;               // the bookmark's index in Position order
    String FileName;             // full path
    TTitleList* Entry = nullptr;  // first entry in contents order that shows it
    TStringList<> Anchors{true, true, true};
  };
  std::vector<std::unique_ptr<TSectionFile>> SectionFiles;

 private:
  // The crawl's link handler: the page to visit next when link value V of a page in folder
  // base names a page not collected yet (it is then in NonTocicFiles), else empty.
  String AddLinkedFile(const String& base, const String& V);
  // What one link value of a page in one folder leads to, worked out once: a large reference
  // holds hundreds of thousands of links to a few thousand targets.
  struct LinkTarget {
    enum Kind { None, StyleSheet, Page } kind = None;
    String path;             // normalised full path
    bool collected = false;  // a page already in Files or NonTocicFiles (the lists only grow)
  };
  std::unordered_map<String, LinkTarget> linkTargets_;  // by folder + value

  // Look-ups of the page rewrite (pages by path, sections by page and by entry), built again
  // whenever the page or section lists have changed size: a link costs no walk over all pages.
  void IndexForRewrite();  // the sections; RewritePage keeps the pages
  TChmTopicFile* RewritePage(const String& path);
  std::unordered_map<String, TChmTopicFile*> rewritePages_;
  std::unordered_map<const TChmTopicFile*, std::vector<TSectionFile*>> rewriteSections_;
  std::unordered_map<const TTitleList*, TSectionFile*> rewriteShownBy_;
  int rewritePageCount_ = -1;
  size_t rewriteSectionCount_ = 0;
};

// The section file of bookmark index x of a page: the path without its extension, "_", x and
// the extension ("dir\topic.htm", 1 -> "dir\topic_1.htm").
String SectionFileName(const String& path, int x);

}  // namespace qm
