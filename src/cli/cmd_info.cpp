// quillmere info: what a help file says about itself, and what its contents and index hold.
#include <algorithm>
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

// Shown by --help and appended to every usage error RunInfo prints.
constexpr const char* kUsage = "info HELP.chm [--json] [--toc]";

// Builds one JSON object on a single line. With --toc it adds a "toc" array holding one object per
// contents entry, each on its own line; an empty list prints as [].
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
  // This is empty when the identifier is not in the table, and then the Language line shows the
  // identifier alone.
  const String language = LanguageTable().GetNameById(chm.LangID);
  // The labels are padded to one width in either language (a CJK character takes two columns).
  const auto line = [](const std::string& label, const std::string& value) {
    int columns = 0;
    for (size_t i = 0; i < label.size(); ++i) {
      const auto c = static_cast<unsigned char>(label[i]);
      if ((c & 0xC0) == 0x80) continue;
      columns += c >= 0xE0 ? 2 : 1;
    }
    std::printf("%s%s %s\n", label.c_str(), std::string(size_t(std::max(0, 17 - columns)), ' ').c_str(),
                value.c_str());
  };
  line(Text("Title:"), ToUtf8(chm.Title));
  line(Text("Default topic:"), ToUtf8(chm.DefaultPage));
  line(Text("Language:"), ToUtf8(chm.LangID) + (language.empty() ? "" : " ") + ToUtf8(language));
  line(Text("Code page:"), std::to_string(chm.CodePage));
  line(Text("Contents entries:"), std::to_string(chm.List.Count()));
  line(Text("Index keywords:"), std::to_string(chm.AttachedKeywords));
  if (!toc) return;
  // One line per entry: level, status, the topic indented by its level, the page.
  std::printf("\nLevel\tStatus\tTopic\tUrl\n");
  for (int i = 0; i < chm.List.Count(); ++i) {
    const TTitleList* e = chm.List.Items(i);
    // Two spaces per level; a level of 0 or below is not indented.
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
      std::printf("%s\n", Text("Usage: quillmere %1", {kUsage}).c_str());
      return kExitOk;
    } else if (a.size() > 1 && a[0] == '-') {
      PrintError(Text("info: unknown option '%1' (usage: quillmere %2)", {a, kUsage}));
      return kExitUsage;
    } else if (file.empty()) {
      file = a;
    } else {
      PrintError(Text("info: one help file at a time (usage: quillmere %1)", {kUsage}));
      return kExitUsage;
    }
  }
  if (file.empty()) {
    PrintError(Text("info: no help file given (usage: quillmere %1)", {kUsage}));
    return kExitUsage;
  }

  // Holds the temporary folder's path only while that folder exists, so the catch deletes it only
  // when it is still there.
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

// Registers "info" with RunInfo, using kUsage as its usage line.
const CommandRegistrar kInfo{Command{"info", kUsage,
                                     QM_TR_NOOP("qm::cli",
                                                "shows a help file's title, default topic, language, "
                                                "code page, and the size of its contents and index"),
                                     RunInfo}};

}  // namespace

}  // namespace qm::cli
