#pragma once
// UTF-8 <-> UTF-16 at the program's edges (files names, terminal, Qt, XML).
#include <string>
#include <string_view>

namespace qm {

using String = std::u16string;  // the program's in-memory text
using Bytes = std::string;      // bytes that carry no code page of their own

// Invalid sequences become U+FFFD; never throws.
std::u16string FromUtf8(std::string_view s);
std::string ToUtf8(std::u16string_view s);

// ASCII-only helpers used all over the analysis code.
inline std::u16string U(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

}  // namespace qm
