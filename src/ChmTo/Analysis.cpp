/*
 * Runs a conversion's analysis stages on one converter in their fixed order, reporting gauge
 * positions 1 to 20 between groups, and gives a help file without contents one entry for its
 * default topic.
 */
#include "ChmTo/Analysis.h"

#include <memory>
#include <stdexcept>

#include "platform/Tr.h"

namespace qm {

void RunAnalysis(Tchm2word& conv, const String& chm, const AnalysisSetup& setup,
                 const AnalysisReport& report) {
  conv.LoadFromCHM(chm);
  if (setup) setup(conv);
  if (conv.rootFolder.empty()) throw std::logic_error("analysis needs a work folder");

  report(1, Tr("Job", "Decompiling..."));
  conv.decompile();
  if (conv.List.Count() == 0) {
    // No contents file: the default topic becomes the one first-level topic.
    if (conv.DefaultPage.empty())
      throw std::runtime_error(ToUtf8(
          Tr("Job", "The help file has no table of contents and no default topic: nothing to convert.")));
    auto e = std::make_unique<TTitleList>();
    // The help file's title names the entry when it has one, else the default page's path does;
    // Status 0 marks a local page.
    e->Topic = conv.Title.empty() ? conv.DefaultPage : conv.Title;
    e->Url = conv.DefaultPage;
    e->Status = 0;
    conv.List.Add(std::move(e));
  }

  report(5, Tr("Job", "Analyzing..."));
  conv.ProcessTocLink();
  conv.FillFileList();
  conv.ChangeCSS();

  report(10, Tr("Job", "Preparing to distill pages..."));
  conv.RemoveSame();
  conv.NonTocFileToToc();
  conv.GetChapterNumber();
  conv.GetBookmark();
  conv.List.initializeUrls();

  report(15, Tr("Job", "Distilling pages..."));
  conv.DistillPages();
  conv.ProcessTocLink2();
  conv.LinkRepeatedPages();
  conv.ReleasePages();
  report(20, Tr("Job", "Distilling pages..."));
}

}  // namespace qm
