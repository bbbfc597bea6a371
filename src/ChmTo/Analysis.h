#pragma once
// The analysis stages of a conversion, run in the job's order on one converter: loading the
// help file, decompiling it into the work folder and every stage up to the final rewrite of
// the pages. The conversion job and `quillmere analyze` both run them through here.
#include <functional>

#include "ChmTo/ChmTo.h"

namespace qm {

// A stage report: gauge position (0..100) and stage text. The caller's cancel check goes here
// too: an exception thrown from it stops the analysis.
using AnalysisReport = std::function<void(int position, const String& info)>;

// Runs after the help file's system information is read and before it is decompiled: the
// caller makes the work folder and hands its options to the converter (rootFolder, CodePage,
// SourceChmFile, AddHint, HintFormat, Discard, Addenda).
using AnalysisSetup = std::function<void(Tchm2word& conv)>;

// LoadFromCHM(chm); setup; "Decompiling..." decompile; "Analyzing..." ProcessTocLink,
// FillFileList, ChangeCSS; "Preparing to distill pages..." RemoveSame, NonTocFileToToc,
// GetChapterNumber, GetBookmark, List.initializeUrls; "Distilling pages..." DistillPages,
// ProcessTocLink2, LinkRepeatedPages, ReleasePages. A help file without a table of contents gets one entry for its default
// topic; without that either, it fails.
void RunAnalysis(Tchm2word& conv, const String& chm, const AnalysisSetup& setup,
                 const AnalysisReport& report);

}  // namespace qm
