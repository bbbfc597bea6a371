/*
 * Keeps one process-wide translator pointer that Tr consults before falling back to the UTF-8
 * source text converted to UTF-16. Arg fills numbered placeholders in a single left-to-right pass,
 * and UserLanguage reduces environment variables to "zh" or "en".
 */
#include "platform/Tr.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>

namespace qm {
namespace {
std::atomic<Translator> g_translator{nullptr};
}  // namespace

void SetTranslator(Translator t) { g_translator = t; }

String Tr(const char* context, const char* source) {
  if (Translator t = g_translator.load()) {
    const int saved = errno;
    String s = t(context, source);
    errno = saved;
    // An empty result means the catalogue has no entry, so the English source is shown instead.
    if (!s.empty()) return s;
  }
  return FromUtf8(source);
}

String Arg(std::u16string_view pattern, const std::vector<std::u16string_view>& args) {
  String out;
  out.reserve(pattern.size());
  for (size_t i = 0; i < pattern.size(); ++i) {
    const char16_t c = pattern[i];
    // Only one digit is read: with args {"3","5"}, "%1 of %2" gives "3 of 5", while "%12" gives
    // "3" then "2"; "%0", a trailing "%" and "%3" with two args are copied literally.
    if (c == u'%' && i + 1 < pattern.size() && pattern[i + 1] >= u'1' && pattern[i + 1] <= u'9') {
      const size_t k = size_t(pattern[i + 1] - u'1');
      if (k < args.size()) {
        out += args[k];
        ++i;
        continue;
      }
    }
    out += c;
  }
  return out;
}

std::string UserLanguage(const char* quillmereLang, const char* lcAll, const char* lcMessages,
                         const char* lang) {
  const auto set = [](const char* v) { return v && *v; };
  if (set(quillmereLang)) {
    const std::string v = quillmereLang;
    if (v.rfind("zh", 0) == 0) return "zh";
    if (v.rfind("en", 0) == 0) return "en";
    // Anything else: as if it were not set.
  }
  // Only the first set variable decides: LC_ALL="C" with LANG="zh_CN.UTF-8" yields "en".
  for (const char* v : {lcAll, lcMessages, lang})
    if (set(v)) return std::string(v).rfind("zh", 0) == 0 ? "zh" : "en";
  return "en";
}

std::string UserLanguage() {
  return UserLanguage(std::getenv("QUILLMERE_LANG"), std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"),
                      std::getenv("LANG"));
}

}  // namespace qm
