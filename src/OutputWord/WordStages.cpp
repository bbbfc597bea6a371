// The document stages of the conversion job: set-up, cover and table of contents; one heading,
// bookmark and content per topic; pictures, header and footer, the contents update, saving.
#include <cctype>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <thread>

#include "ChmTo/ChmTo.h"
#include "HTMLProcess/HTMLProcess.h"
#include "OutputWord/Office.h"
#include "OutputWord/OrderedPool.h"
#include "OutputWord/OutputWord.h"
#include "Word/BackIndex.h"
#include "Word/PageNumbers.h"
#include "Word/Word.h"
#include "platform/Files.h"
#include "platform/Tr.h"

namespace qm {

using namespace qm::word;

namespace {

// The first run of decimal digits of a version text ("14.0" gives 14); 0 when there is none.
int MajorVersion(const String& v) {
  size_t i = 0;
  while (i < v.size() && !(v[i] >= u'0' && v[i] <= u'9')) ++i;
  int n = 0;
  while (i < v.size() && v[i] >= u'0' && v[i] <= u'9') n = n * 10 + (v[i++] - u'0');
  return n;
}

String Num(int n) { return FromUtf8(std::to_string(n)); }

}  // namespace

class WordStages {
 public:
  WordStages(TOutputWord& job, Tchm2word& conv) : job_(job), conv_(conv) {}

  void Run() {
    job_.Report(Tr("Job", "Launching Word..."));
    Application app;
    // Pages read their style sheets and pictures from the work folder and from nowhere else.
    app.webPageRoot = conv_.rootFolder;
    job_.Report(Tr("Job", "Word launched."));
    major_ = MajorVersion(app.Version());

    job_.Report(Tr("Job", "Creating document..."));
    Document& doc = app.Documents().Add();
    // Pictures are stored only from the work folder; the title is the document's property too.
    doc.Data().fileRoot = conv_.rootFolder;
    doc.Data().title = job_.Title;
    SetUp(doc);
    if (job_.Cover) Cover();
    if (job_.Toc) Contents(doc);
    Topics(app, doc);
    if (job_.Index && !index_.empty()) {
      job_.Report(Tr("Job", "Creating index..."));
      AppendIndex(doc.Data(), job_.IndexCaption, index_);
    }
    Pictures(doc);
    HeaderAndFooter(doc);
    job_.Report(95, Tr("Job", "Updating TOC..."));
    const bool toc = job_.Toc && doc.TablesOfContents().Count() > 0;
    if (toc) doc.TablesOfContents().Item(1).Update();
    if ((toc || !index_.empty()) && job_.PageNumbers) PageNumbers(doc);
    job_.Report(98, Tr("Job", "Saving the document..."));
    Save(doc);
    doc.Close(wdDoNotSaveChanges);
    app.Quit(wdDoNotSaveChanges);
    job_.done_ = !abort_;
  }

 private:
  // ---- Set-up, cover, table of contents ----

  void SetUp(Document& doc) {
    auto ps = doc.PageSetup();
    ps.SetPaperSize(job_.PaperSize);
    if (job_.PaperSize == 41) {
      ps.SetPageHeight(R(job_.Height * 2.85));
      ps.SetPageWidth(R(job_.Width * 2.85));
    }
    ps.SetTopMargin(R(job_.Top * 2.85));
    ps.SetBottomMargin(R(job_.Bottom * 2.85));
    ps.SetLeftMargin(R(job_.Left * 2.85));
    ps.SetRightMargin(R(job_.Right * 2.85));
    pageWidth_ = R(ps.PageWidth());
    leftMargin_ = R(ps.LeftMargin());
    rightMargin_ = R(ps.RightMargin());
    textWidth_ = R(ps.PageWidth() - ps.LeftMargin() - ps.RightMargin());
    doc.WebOptions().SetAllowPNG(true);
    doc.WebOptions().SetTargetBrowser(wdBrowserVersionMicrosoftInternetExplorer6);
    doc.Bookmarks().SetShowHidden(true);
    range_.emplace(doc.Content());
  }

  void Cover() {
    job_.Report(Tr("Job", "Creating cover..."));
    Range& r = *range_;
    r.SetStyle(wdStyleNormal);
    for (int k = 0; k < 6; ++k) r.InsertParagraphAfter();
    r.Collapse(wdCollapseEnd);
    r.InsertAfter(job_.Title);
    r.Font().SetSize(36);
    r.ParagraphFormat().SetAlignment(wdAlignParagraphCenter);
    r.Collapse(wdCollapseEnd);
    r.InsertParagraphAfter();
    r.InsertParagraphAfter();
    r.Collapse(wdCollapseEnd);
    r.InsertParagraphAfter();
    r.ParagraphFormat().SetAlignment(wdAlignParagraphLeft);
    r.Collapse(wdCollapseEnd);
    r.InsertBreak(wdSectionBreakNextPage);
  }

  void Contents(Document& doc) {
    job_.Report(Tr("Job", "Creating TOC..."));
    Range& r = *range_;
    r.Collapse(wdCollapseEnd);
    r.InsertAfter(job_.TOCCaption);
    r.Font().SetSize(28);
    r.ParagraphFormat().SetAlignment(wdAlignParagraphLeft);
    r.InsertParagraphAfter();
    r.Collapse(wdCollapseEnd);
    TocOptions o;
    o.rightAlignPageNumbers = true;
    o.useHeadingStyles = true;
    o.upperHeadingLevel = 1;
    o.lowerHeadingLevel = job_.ShowLevel;
    o.includePageNumbers = true;
    o.useHyperlinks = true;
    o.hidePageNumbersInWeb = true;
    o.useOutlineLevels = true;
    auto toc = doc.TablesOfContents().Add(r, o);
    range_.emplace(toc.Range());
    range_->Collapse(wdCollapseEnd);
    range_->InsertBreak(wdSectionBreakNextPage);
  }

  // ---- Topics ----

  // A page opened as a web page, its headings flattened, ready to be pasted.
  struct PageContent {
    std::optional<DocumentData> data;  // none when the page could not be opened
    String error;                      // why
  };

  // Pages are opened and imported on a pool of threads, each with an Application of its own,
  // while this thread pastes them into the document in contents order: only this thread
  // touches the document and the job, so the result does not depend on the number of threads.
  void Topics(Application& app, Document& doc) {
    const int count = conv_.List.Count();
    std::vector<int> pageOf(size_t(count), -1);  // topic -> page to import, in contents order
    std::vector<String> files;
    for (int n = 0; n < count; ++n) {
      const TTitleList* e = conv_.List.Items(n);
      if (e->Status != 0) continue;
      const String file = conv_.rootFolder + e->Url;
      if (!FileExists(file)) continue;
      pageOf[size_t(n)] = int(files.size());
      files.push_back(file);
    }
    const int threads = job_.Threads > 0 ? job_.Threads : std::max(1, int(std::thread::hardware_concurrency()));
    std::vector<std::unique_ptr<Application>> importers(static_cast<size_t>(threads));  // one per pool slot
    OrderedPool<PageContent> pages(int(files.size()), threads - 1, 4 * threads, [&](int i, int slot) {
      auto& importer = importers[size_t(slot)];
      if (!importer) {
        importer = std::make_unique<Application>();
        // Pages read their style sheets and pictures from the work folder and from nowhere else.
        importer->webPageRoot = conv_.rootFolder;
      }
      return ImportPage(*importer, files[size_t(i)]);
    });
    for (int n = 0; n < count; ++n) {
      TTitleList* e = conv_.List.Items(n);
      job_.Check();
      job_.Report(20 + R(n * 60.0 / count),
                  Arg(Tr("Job", "Processing (%1 of %2) %3..."), {Num(n + 1), Num(count), e->Url}));
      Topic(app, doc, *e, n, pageOf[size_t(n)] >= 0 ? &pages : nullptr, pageOf[size_t(n)]);
    }
  }

  void Topic(Application& app, Document& doc, const TTitleList& e, int n, OrderedPool<PageContent>* pages,
             int page) {
    Range& r = *range_;
    if (((job_.StartNewPage == 1 && e.Level == 0) || job_.StartNewPage == 2) && n > 0) {
      r.Collapse(wdCollapseEnd);
      r.InsertParagraphAfter();
      r.Collapse(wdCollapseEnd);
      r.InsertBreak(wdSectionBreakNextPage);
    }
    // Heading: levels deeper than 8 share Heading 9.
    const int style = wdStyleHeading1 - std::min(std::max(e.Level, 0), 8);
    r.Collapse(wdCollapseEnd);
    r.SetStyle(style);
    r.InsertAfter(job_.TitleNumber ? e.ChapterNumber + u" " + e.Topic : e.Topic);
    r.SetStyle(style);
    auto bm = doc.Bookmarks().Add(e.Bookmark, r);
    range_.emplace(bm.Range());
    range_->Collapse(wdCollapseEnd);
    if (job_.Index) IndexEntries(doc, e);
    range_->InsertParagraphAfter();
    range_->Collapse(wdCollapseEnd);

    if (pages) {
      Paste(app, pages->Take(page), e);
    } else if (e.Status == 3) {
      Range& r2 = *range_;
      r2.Collapse(wdCollapseEnd);
      r2.SetStyle(wdStyleNormal);
      auto link = doc.Hyperlinks().Add(r2, e.Url, String(), String(), e.Url);
      range_.emplace(link.Range());
      range_->Collapse(wdCollapseEnd);
      range_->InsertParagraphAfter();
    }
  }

  // Runs on any thread of the pool, with that thread's own Application: the page's model is
  // made there and handed over whole.
  static PageContent ImportPage(Application& importer, const String& file) {
    PageContent page;
    try {
      Document& topic = importer.Documents().Open(file, wdOpenFormatWebPages, false, true);
      try {
        Flatten(topic);
        page.data = std::move(topic.Data());
      } catch (...) {
        topic.Close(wdDoNotSaveChanges);
        throw;
      }
      topic.Close(wdDoNotSaveChanges);
    } catch (const std::exception& ex) {
      page.data.reset();
      page.error = FromUtf8(ex.what());
    }
    return page;
  }

  // Pastes a page's content at the end of the document, through a document of the job's own
  // Application that holds the page for as long as it takes.
  void Paste(Application& app, PageContent page, const TTitleList& e) {
    Document* topic = nullptr;
    try {
      if (!page.data) throw WordError(ToUtf8(page.error));
      topic = &app.Documents().Add();
      topic->Data() = std::move(*page.data);
      Range content = topic->Content();
      if (content.End() > content.Start()) {
        content.Copy();
        range_->Collapse(wdCollapseEnd);
        range_->SetStyle(wdStyleNormal);
        range_->Paste();
      }
      // Nothing reads the topic document again: close it rather than keep every page in memory
      // until the end.
      topic->Close(wdDoNotSaveChanges);
    } catch (const std::exception& ex) {
      if (topic) {
        try {
          topic->Close(wdDoNotSaveChanges);
        } catch (...) {
        }
      }
      String w = e.Url + u": " + FromUtf8(ex.what());
      job_.skipped_.push_back(e.Url);
      job_.host_.Warning(w);
    }
  }

  // Headings inside a page keep their look but become body text, so that only the topic
  // headings carry outline levels.
  static void Flatten(Document& topic) {
    Range p = topic.GoTo(wdGoToHeading, wdGoToFirst);
    p.Expand(wdParagraph);
    long start = p.Start();
    for (;;) {
      auto pf = p.ParagraphFormat();
      if (pf.OutlineLevel() < 10) {
        String style = pf.Style();
        p.SetStyle(wdStyleNormal);
        StyleRef s = topic.Styles().Item(style);
        auto src = s.Font();
        auto dst = p.Font();
        dst.SetName(src.Name());
        dst.SetColor(src.Color());
        dst.SetSize(src.Size());
        dst.SetBold(src.Bold());
        p.ParagraphFormat().SetAlignment(s.ParagraphFormat().Alignment());
      }
      Range next = p.GoTo(wdGoToHeading, wdGoToNext);
      if (next.Start() == start) break;
      start = next.Start();
      p = next;
      p.Expand(wdParagraph);
    }
  }

  // ---- Pictures, header and footer ----

  void Pictures(Document& doc) {
    job_.Report(80, Tr("Job", "Resizing inline Shapes..."));
    const int nI = doc.InlineShapes().Count();
    const int nS = doc.Shapes().Count();
    const int total = nI + nS;
    if (total == 0) return;
    auto report = [&](int k) {
      job_.Check();
      job_.Report(80 + R(k * 10.0 / total),
                  Arg(Tr("Job", "Resizing inline Shapes (%1 of %2)..."), {Num(k), Num(total)}));
    };
    for (int i = 1; i <= nI; ++i) {
      report(i);
      Shape s = doc.InlineShapes().Item(i);
      if (s.Type() != wdInlineShapeLinkedPicture) continue;
      s.LinkFormat().SetSavePictureWithDocument(true);
      s.SetLockAspectRatio(false);
      double sh = s.ScaleHeight(), sw = s.ScaleWidth();
      if (sh != 100 && sw == 100) s.SetScaleWidth(sh);
      else if (sw != 100 && sh == 100) s.SetScaleHeight(sw);
      s.SetLockAspectRatio(true);
      if (s.Width() > textWidth_) {
        try {
          s.SetWidth(textWidth_);
        } catch (const std::exception&) {
        }
      }
      s.LinkFormat().BreakLink();
    }
    for (int j = 1; j <= nS; ++j) {
      report(nI + j);
      Shape s = doc.Shapes().Item(j);
      if (s.Type() != msoLinkedPicture) continue;
      s.LinkFormat().SetSavePictureWithDocument(true);
      if (s.Width() > textWidth_) {
        double p = textWidth_ / s.Width() * 100;
        try {
          s.SetWidth(textWidth_);
        } catch (const std::exception&) {
          s.SetScaleHeight(p);
          s.SetScaleWidth(p);
        }
      }
      s.LinkFormat().BreakLink();
    }
  }

  void HeaderAndFooter(Document& doc) {
    job_.Report(90, Tr("Job", "Header and footer..."));
    const int startSection = job_.Cover ? 2 : 1;
    if (doc.Sections().Count() < startSection) return;  // nothing after the cover
    if (job_.Footer) {
      job_.Check();
      HeaderFooter f = doc.Sections().Item(startSection).Footers(wdHeaderFooterPrimary);
      f.SetLinkToPrevious(false);
      auto pn = f.PageNumbers();
      pn.SetRestartNumberingAtSection(true);
      pn.SetStartingNumber(1);
      pn.Add(wdAlignPageNumberCenter, true);
    }
    if (job_.Header) {
      job_.Check();
      HeaderFooter h = doc.Sections().Item(startSection).Headers(wdHeaderFooterPrimary);
      h.SetLinkToPrevious(false);
      if (major_ > 12)
        h.Shapes().AddLine(leftMargin_, 53, pageWidth_ - rightMargin_, 53, h.Range());
      else if (major_ == 12)
        h.Shapes().AddLine(0, 12, pageWidth_ - leftMargin_ - rightMargin_, 12, h.Range());
      Range hr = h.Range();
      hr.InsertAfter(job_.Title);
      h.Range().Paragraphs().SetAlignment(wdAlignParagraphCenter);
    }
  }

  // ---- Index ----

  // An index entry field at the topic's heading for each of its keywords ("Files/opening" is
  // the subentry "opening" of "Files"; "//" is a slash of the keyword itself).
  void IndexEntries(Document& doc, const TTitleList& e) {
    if (e.Keywords.empty()) return;
    static const String kSeparator = u"`\\";
    long pos = range_->End();
    size_t from = 0;
    for (;;) {
      size_t to = e.Keywords.find(kSeparator, from);
      const String keyword = e.Keywords.substr(from, to == String::npos ? String::npos : to - from);
      std::vector<String> path(1);
      for (size_t i = 0; i < keyword.size(); ++i) {
        if (keyword[i] != u'/') path.back() += keyword[i];
        else if (i + 1 < keyword.size() && keyword[i + 1] == u'/') path.back() += keyword[++i];
        else path.emplace_back();
      }
      std::erase_if(path, [](const String& p) { return p.find_first_not_of(u" ") == String::npos; });
      if (!path.empty()) {
        pos += InsertInline(doc.Data(), doc.Data().body, pos, Field{IndexEntryFieldCode(path), String(), RunProps{}, nullptr});
        index_.push_back(IndexEntry{path, {e.Bookmark}});
      }
      if (to == String::npos) break;
      from = to + kSeparator.size();
    }
    range_.emplace(doc.MakeRange(pos, pos));
  }

  // ---- Page numbers ----

  std::function<bool()> Cancelled() const {
    return [this] { return job_.WantToExit.load(); };
  }

  // LibreOffice lays a copy of the document out and reports the page of every heading's
  // bookmark; the numbers go into the contents' page references. Without LibreOffice (or when
  // it fails) the fields keep asking the reader to refresh them.
  void PageNumbers(Document& doc) {
    const auto program = Office::Find();
    if (!program) {
      job_.notices_.push_back(Arg(Tr("Job",
                                     "The table of contents and the index get their page numbers when the "
                                     "document is opened in Word (to have them filled in here, install "
                                     "LibreOffice: package %1)."),
                                  {FromUtf8(Office::kPackage)}));
      return;
    }
    // Page numbers start again at 1 on the first section after the cover when there is a
    // footer; a bookmark there tells which page of the layout that is.
    static const String kPageOne = u"_QmPageOne";
    const int startSection = job_.Cover ? 2 : 1;
    const bool restart = job_.Footer && doc.Sections().Count() >= startSection;
    if (restart) {
      Range r = doc.Sections().Item(startSection).Range();
      r.Collapse(wdCollapseStart);
      doc.Bookmarks().Add(kPageOne, r);
    }
    const auto layout = ToNativePath(conv_.rootFolder) / "layout.docx";
    try {
      doc.SaveAs(FromNativePath(layout), wdFormatXMLDocument, false);
    } catch (...) {
      if (restart) RemoveBookmark(doc.Data(), kPageOne);
      throw;
    }
    if (restart) RemoveBookmark(doc.Data(), kPageOne);
    std::map<std::string, int> pages;
    job_.Report(Tr("Job", "Laying out pages for the contents' page numbers (LibreOffice)..."));
    try {
      Office office(*program, Cancelled());
      pages = office.BookmarkPages(layout);
    } catch (const OfficeError& e) {
      job_.Check();
      job_.notices_.push_back(Arg(Tr("Job", "The table of contents and the index have no page numbers: %1"),
                                  {FromUtf8(e.what())}));
      return;
    }
    std::error_code ec;
    std::filesystem::remove(layout, ec);
    int offset = 0;
    if (restart) {
      auto it = pages.find(DestinationName(ToUtf8(kPageOne)));
      if (it == pages.end()) {
        job_.notices_.push_back(
            Tr("Job",
               "The table of contents and the index have no page numbers: the layout did not report them."));
        return;
      }
      offset = it->second - 1;
    }
    auto pageOf = [&](const String& bookmark) -> std::optional<int> {
      auto it = pages.find(DestinationName(ToUtf8(bookmark)));
      if (it == pages.end()) return std::nullopt;
      return std::max(1, it->second - offset);
    };
    const FilledReferences n = FillPageReferences(doc.Data(), pageOf);
    if (!index_.empty()) FillIndex(doc.Data(), index_, pageOf);
    // Numbers that are all there need no refresh when the document is opened.
    if (n.filled == n.found) doc.Data().updateFieldsOnOpen = false;
  }

  // ---- Saving ----

  void Save(Document& doc) {
    const String out = OutputFileName(job_.pdf);
    const auto native = ToNativePath(out);
    std::error_code ec;
    if (native.has_parent_path()) {
      std::filesystem::create_directories(native.parent_path(), ec);
      if (ec)
        throw std::runtime_error(
            ToUtf8(Arg(Tr("Job", "Cannot create the folder %1: %2"),
                       {FromUtf8(native.parent_path().string()), FromUtf8(ec.message())})));
    }
    abort_ = false;
    while (IsFileLocked(out)) {
      String msg =
          Arg(Tr("Job", "\"%1 access denied! It probably has been opened. Please close it and retry."),
              {FromUtf8(native.string())});
      if (!job_.host_.AskDeniedFile(msg)) {
        abort_ = true;
        break;
      }
    }
    if (abort_)
      throw std::runtime_error(
          ToUtf8(Arg(Tr("Job", "The document was not saved: %1 is in use."), {FromUtf8(native.string())})));
    // Written beside the target and renamed over it only when complete and not cancelled, so
    // that a failure or a cancel leaves what was there before untouched.
    const auto partial = native.parent_path() / ("." + native.filename().string() + ".partial");
    if (!SameText(native.extension().u16string(), u".docx")) {
      // Other formats are LibreOffice's conversion of the finished .docx; it replaces the
      // output only once it has succeeded.
      const auto program = Office::Find();
      if (!program) throw std::runtime_error(NeedsOfficeMessage(native));
      const auto staged = ToNativePath(conv_.rootFolder) / "document.docx";
      doc.SaveAs(FromNativePath(staged), wdFormatXMLDocument, false);
      job_.Check();
      try {
        Office office(*program, Cancelled());
        office.Convert(staged, native, PdfView{job_.Panes, job_.Magnification, job_.PageLayout});
      } catch (const OfficeError&) {
        job_.Check();
        throw;
      }
      std::filesystem::remove(staged, ec);
      job_.savedFile_ = out;
      return;
    }
    try {
      doc.SaveAs(FromNativePath(partial), wdFormatXMLDocument, false);
      job_.Check();
      std::filesystem::rename(partial, native);
    } catch (...) {
      std::filesystem::remove(partial, ec);
      throw;
    }
    job_.savedFile_ = out;
  }

  TOutputWord& job_;
  Tchm2word& conv_;
  std::optional<Range> range_;
  int major_ = 0;
  double pageWidth_ = 0, leftMargin_ = 0, rightMargin_ = 0, textWidth_ = 0;
  bool abort_ = false;
  std::vector<IndexEntry> index_;
};

void TOutputWord::RunWordStages(Tchm2word& conv) { WordStages(*this, conv).Run(); }

std::string NeedsOfficeMessage(const std::filesystem::path& out) {
  return ToUtf8(Arg(Tr("Job", "Saving as %1 needs LibreOffice, which is not installed (package %2)."),
                    {FromUtf8(out.extension().string()), FromUtf8(Office::kPackage)}));
}

}  // namespace qm
