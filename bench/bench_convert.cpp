// Times a whole conversion, help file in, .docx out, on a generated help project that looks like
// real documentation (BenchSupport.h's MakeHelpProject, plain shape).
// Prints the time of each stage as the job reports it, the total, and the document's size.
// Usage: bench_convert [PAGES] [HELP.chm]   (default 2000 generated pages; or an existing file)
// With QM_BENCH_KEEP=FILE.docx the document (and the generated help file beside it) is kept.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "OutputWord/OutputWord.h"
#include "OutputWord/StageTimes.h"
#include "platform/Files.h"
#include "BenchSupport.h"
#include "platform/TempFiles.h"

namespace fs = std::filesystem;
using namespace qm;

namespace {

using Clock = std::chrono::steady_clock;

class TimingHost : public IJobHost {
 public:
  StageTimes times;
  void UpdateProgress(const JobReport& r) override { times.Enter(r.info); }
  bool AskDeniedFile(const String&) override { return false; }
  void Warning(const String& m) override { std::fprintf(stderr, "warning: %s\n", ToUtf8(m).c_str()); }
  void OpenDocument(const String&) override {}
};

}  // namespace

int main(int argc, char** argv) {
  const int n = argc > 1 ? std::atoi(argv[1]) : 2000;
  const String work = MakeTempFolder("qmbench-");
  fs::path chm;
  if (argc > 2) {
    chm = fs::absolute(argv[2]);
  } else {
    auto t = Clock::now();
    bench::ProjectShape shape;
    shape.pages = n;
    chm = bench::MakeHelpProject(ToNativePath(work) / "project", shape);
    std::printf("generated and compiled %d pages: %.2f s\n", n,
                std::chrono::duration<double>(Clock::now() - t).count());
  }
  const fs::path out = ToNativePath(work) / "out.docx";
  TimingHost host;
  TOutputWord job(host);
  job.chm = FromNativePath(chm);
  job.pdf = FromNativePath(out);
  job.Title = u"Benchmark";
  job.TOCCaption = u"Contents";
  job.HintFormat = u"see [Title No.]";
  job.Addenda = u"Addenda";
  job.OpenResult = false;
  auto t = Clock::now();
  job.Start();
  job.Wait();
  const double total = std::chrono::duration<double>(Clock::now() - t).count();
  host.times.Stop();
  for (const auto& stage : host.times.Stages())
    std::printf("  %-34s %7.2f s  cpu %7.2f s\n", stage.name.c_str(), stage.seconds, stage.cpuSeconds);
  if (!job.Done()) {
    std::printf("conversion failed: %s\n", ToUtf8(job.FailureMessage()).c_str());
    DeleteFolder(work);
    return 1;
  }
  std::printf("total %.2f s, document %.2f MB\n", total, double(fs::file_size(out)) / 1e6);
  if (const char* keep = std::getenv("QM_BENCH_KEEP")) {
    std::error_code ec;
    fs::copy(out, keep, fs::copy_options::overwrite_existing, ec);
    fs::copy(chm, fs::path(keep).replace_extension(".chm"), fs::copy_options::overwrite_existing, ec);
  }
  DeleteFolder(work);
  return 0;
}
