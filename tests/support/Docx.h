#pragma once
// Reading a written .docx back, and the two judges every written document must satisfy: the
// standard's schemas (the validator script) and LibreOffice opening it.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <pugixml.hpp>

namespace qm::test {

// The parts of a .docx package. Throws std::runtime_error when the file is not a zip.
class DocxPackage {
 public:
  explicit DocxPackage(const std::filesystem::path& file);
  bool Has(const std::string& part) const;
  std::string Read(const std::string& part) const;  // throws when the part is missing
  std::vector<std::string> Names() const { return names_; }
  // The part parsed; throws when missing or not well-formed.
  std::unique_ptr<pugi::xml_document> Xml(const std::string& part) const;

 private:
  std::filesystem::path file_;
  std::vector<std::string> names_;
};

// A program on PATH, or empty.
std::filesystem::path FindProgram(const std::string& name);

// Runs the schema validator over the file: empty when valid, otherwise its report.
std::string ValidateDocx(const std::filesystem::path& file);

struct OfficeCheck {
  bool available = false;  // LibreOffice is installed
  bool opened = false;     // it turned the document into a PDF
  std::string message;
  std::filesystem::path pdf;
};
// Converts the document to PDF with LibreOffice (a private profile, no shell) into outDir.
OfficeCheck OpenWithLibreOffice(const std::filesystem::path& file, const std::filesystem::path& outDir);

// The checks every written document must pass: no schema problem, and LibreOffice opens it
// (skipped with a message where LibreOffice is missing). Records failures with EXPECT.
void ExpectSoundDocx(const std::filesystem::path& file);

// Text of every w:t under a node, in order.
std::string TextOf(const pugi::xml_node& n);

// The element that gives a run (w:r) or a paragraph (w:p) a property, e.g. "w:sz" or "w:jc", the
// way a reader resolves it: direct formatting, then the character style's chain (runs), the
// paragraph style's chain, then the document defaults. With an attribute, the element that states
// that attribute (w:rFonts carries several faces, each inherited alone). An empty node when
// nothing states it.
class ResolvedStyles {
 public:
  explicit ResolvedStyles(const DocxPackage& pkg);
  pugi::xml_node RunProperty(const pugi::xml_node& run, const char* name, const char* attribute = nullptr) const;
  pugi::xml_node ParaProperty(const pugi::xml_node& para, const char* name, const char* attribute = nullptr) const;

 private:
  pugi::xml_node Chain(std::string styleId, const char* props, const char* name, const char* attribute) const;
  std::unique_ptr<pugi::xml_document> styles_;
};

}  // namespace qm::test
