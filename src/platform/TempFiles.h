#pragma once
// Private work folders under the system temporary folder.
#include <string>

namespace qm {

// A new empty folder only this user can enter, with a name nobody else can have taken
// (mkdtemp): the system temporary folder + prefix + six random characters. Returned in the
// analysis code's form (backslashes, ending with a backslash). Throws std::runtime_error.
std::u16string MakeTempFolder(const std::string& prefix = "quillmere-");

// Deletes a folder and everything in it; true when it is gone (or was never there).
bool DeleteFolder(const std::u16string& folder);

}  // namespace qm
