#pragma once
// Office Open XML (.docx) output of a document. The same document always gives the same bytes:
// fixed zip times, ids numbered in document order.
#include <filesystem>

#include "Word/Model.h"

namespace qm::word {

struct DocxOptions {
  // true: formatting lives in the document defaults and in styles, and runs and paragraphs state
  // only what differs from them. false: the plain form, every run and paragraph stating its
  // formatting as the model holds it (what a reader sees is the same; for comparing).
  bool lean = true;
};

// The whole package in memory.
Bytes BuildDocx(const DocumentData& doc, const DocxOptions& options = {});
// Writes the package; throws std::runtime_error when the file cannot be written.
void WriteDocx(const DocumentData& doc, const std::filesystem::path& file, const DocxOptions& options = {});

}  // namespace qm::word
