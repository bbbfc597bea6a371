#pragma once
// Office Open XML (.docx) output of a document. The same document always gives the same bytes:
// fixed zip times, ids numbered in document order.
#include <filesystem>

#include "Word/Model.h"

namespace qm::word {

// The whole package in memory.
Bytes BuildDocx(const DocumentData& doc);
// Writes the package; throws std::runtime_error when the file cannot be written.
void WriteDocx(const DocumentData& doc, const std::filesystem::path& file);

}  // namespace qm::word
