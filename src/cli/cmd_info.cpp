// quillmere info: what a help file says about itself, and what its contents and index hold.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "ChmTo/ChmTo.h"
#include "LanguageProcess/LanguageProcess.h"
#include "cli/Commands.h"
#include "platform/Files.h"
#include "platform/TempFiles.h"
#include "platform/Text.h"

namespace qm::cli {

namespace {

constexpr const char* kUsage = "info HELP.chm [--json] [--toc]";

void PrintJson(const Tchm& chm, bool toc) {
  std::string o = "{";
  o += "\"title\": " + JsonString(chm.Title);
  o += ", \"default_topic\": " + JsonString(chm.DefaultPage);
  o += ", \"language_id\": " + JsonString(chm.LangID);
  o += ", \"codepage\": " + std::to_string(chm.CodePage);
  o += ", \"toc_entries\": " + std::to_string(chm.List.Count());
  o += ", \"index_keywords\": " + std::to_string(chm.AttachedKeywords);
  if (toc) {
    o += ", \"toc\": [";
    for (int i = 0; i < chm.List.Count(); ++i) {
      const TTitleList* e = chm.List.Items(i);
      if (i) o += ",";
      o += "\n  {\"level\": " + std::to_string(e->Level) + ", \"status\": " + std::to_string(e->Status) +
           ", \"url\": " + JsonString(e->Url) + ", \"topic\": " + JsonString(e->Topic) + "}";
    }
    o += chm.List.Count() ? "\n]" : "]";
  }
  o += "}\n";
  std::fputs(o.c_str(), stdout);
}

void PrintText(const Tchm& chm, bool toc) {
  const String language = LanguageTable().GetNameById(chm.LangID);
  std::printf("Title:            %s\n", ToUtf8(chm.Title).c_str());
  std::printf("Default topic:    %s\n", ToUtf8(chm.DefaultPage).c_str());
  std::printf("Language:         %s%s%s\n", ToUtf8(chm.LangID).c_str(), language.empty() ? "" : " ",
              ToUtf8(language).c_str());
  std::printf("Code page:        %d\n", chm.CodePage);
  std::printf("Contents entries: %d\n", chm.List.Count());
  std::printf("Index keywords:   %d\n", chm.AttachedKeywords);
  if (!toc) return;
  // One line per entry: level, status, the topic indented by its level, the page.
  std::printf("\nLevel\tStatus\tTopic\tUrl\n");
  for (int i = 0; i < chm.List.Count(); ++i) {
    const TTitleList* e = chm.List.Items(i);
    const std::string indent(size_t(e->Level > 0 ? 2 * e->Level : 0), ' ');
    std::printf("%d\t%d\t%s%s\t%s\n", e->Level, e->Status, indent.c_str(), ToUtf8(e->Topic).c_str(),
                ToUtf8(e->Url).c_str());
  }
}

int RunInfo(const std::vector<std::string>& args) {
  bool json = false, toc = false;
  std::string file;
  for (const std::string& a : args) {
    if (a == "--json") {
      json = true;
    } else if (a == "--toc") {
      toc = true;
    } else if (a == "--help" || a == "-h") {
      std::printf("Usage: quillmere %s\n", kUsage);
      return kExitOk;
    } else if (a.size() > 1 && a[0] == '-') {
      PrintError("info: unknown option '" + a + "' (usage: quillmere " + kUsage + ")");
      return kExitUsage;
    } else if (file.empty()) {
      file = a;
    } else {
      PrintError("info: one help file at a time (usage: quillmere " + std::string(kUsage) + ")");
      return kExitUsage;
    }
  }
  if (file.empty()) {
    PrintError(std::string("info: no help file given (usage: quillmere ") + kUsage + ")");
    return kExitUsage;
  }

  String work;
  try {
    Tchm chm;
    chm.LoadFromCHM(FromNativePath(file));
    work = MakeTempFolder("quillmere-info-");
    chm.rootFolder = work;
    chm.decompile();
    DeleteFolder(work);
    work.clear();
    if (json)
      PrintJson(chm, toc);
    else
      PrintText(chm, toc);
    return kExitOk;
  } catch (const std::exception& e) {
    if (!work.empty()) DeleteFolder(work);
    PrintError(e.what());
    return kExitFailed;
  }
}

const CommandRegistrar kInfo{Command{"info", kUsage,
                                     "shows a help file's title, default topic, language, code page, "
                                     "and the size of its contents and index",
                                     RunInfo}};

}  // namespace

}  // namespace qm::cli
