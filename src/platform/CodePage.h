#pragma once
// Windows code pages on top of iconv. Help files name their encodings by Windows code-page
// number (the language table, the charset map); this layer knows which converter stands
// behind each number and converts whole byte strings and texts with it.
#include <string>
#include <string_view>

#include "platform/Text.h"

namespace qm {

// The system's default ANSI code page: 1252 unless set. Code page 0 means this one everywhere.
int SystemAnsiCodePage();
// Throws std::invalid_argument for a code page this layer cannot convert.
void SetSystemAnsiCodePage(int codePage);

// True when bytes in codePage can be converted (0 = the system default).
bool IsCodePageSupported(int codePage);
// The iconv name behind a code page, or empty when none (also for the few code pages whose
// converter is our own, which then report their own name: "CP720", "HZ-GB-2312", "UTF-8").
std::string CodePageConverterName(int codePage);

// Bytes in codePage to text; the whole input, zero bytes included. A byte that the code
// page leaves undefined becomes U+FFFD (bytes 80-9F of a single-byte page become the C1
// control of the same value, so such pages read and write back unchanged). A code page
// that cannot be converted gives empty text.
String DecodeCodePage(std::string_view bytes, int codePage);
// Text to bytes in codePage; a character the code page lacks becomes '?'. The output grows
// as needed (escape sequences, multi-byte forms). A code page that cannot be converted gives
// empty bytes. *lossy (when given) tells whether any character was replaced or the code page
// could not be converted at all.
Bytes EncodeCodePage(std::u16string_view text, int codePage, bool* lossy = nullptr);
// True when codePage can hold every character of text.
bool CanEncodeCodePage(std::u16string_view text, int codePage);

}  // namespace qm
