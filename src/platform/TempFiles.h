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

#include <filesystem>

namespace qm {

// True when dir does not exist or is an empty folder: the only places a copy of the work folder
// is made, so that it never mixes with (or replaces) what a user keeps there.
bool IsNewOrEmptyFolder(const std::filesystem::path& dir);

// Copies the folder's contents into dir (created when missing). Empty on success, otherwise a
// message saying what failed.
std::string CopyFolderInto(const std::u16string& folder, const std::filesystem::path& dir);

}  // namespace qm
