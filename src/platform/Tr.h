#pragma once
// Texts the user reads, in the user's language. The core names each text by a context and its
// English source text (the key of the catalogues, and what is shown when no catalogue is
// installed); the host that has the catalogues (the window, the command line) installs the
// translator. The core itself stays free of any toolkit.
#include <string>
#include <string_view>
#include <vector>

#include "platform/Text.h"

namespace qm {

// A translator: the text for (context, UTF-8 source), or an empty text when it has none.
using Translator = String (*)(const char* context, const char* source);

// Installs the translator (nullptr: the English source texts). Set before any job starts; the
// translator must be safe to call from any thread.
void SetTranslator(Translator t);

// The source text in the user's language. Leaves errno as it found it, so a message may be
// made from strerror(errno) in any order.
String Tr(const char* context, const char* source);

// Marks a source text for the catalogues where it is stored to be translated later.
#define QM_TR_NOOP(context, source) source

// The pattern with %1 .. %9 replaced by the arguments, in one pass (an argument holding "%2"
// stays as it is).
String Arg(std::u16string_view pattern, const std::vector<std::u16string_view>& args);

// The language of the user's messages: "zh" or "en". QUILLMERE_LANG (zh|en) decides when set;
// otherwise the first of LC_ALL, LC_MESSAGES and LANG that is set and not empty: Chinese for
// a locale starting with "zh", English for anything else.
std::string UserLanguage();
// The same from given values (for tests); a null pointer is an unset variable.
std::string UserLanguage(const char* quillmereLang, const char* lcAll, const char* lcMessages,
                         const char* lang);

}  // namespace qm
