/*
 * Test helpers that read a written .docx back with libzip and pugixml, run outside checkers over
 * it, and resolve Word's style inheritance. DocxPackage records the entry names once when it is
 * built, then opens the zip afresh for each Read, and Xml parses what Read returns. ValidateDocx
 * and OpenWithLibreOffice find python3 and soffice through FindProgram and run them, and
 * ExpectSoundDocx turns both verdicts into gtest expectations. ResolvedStyles holds the parsed
 * word/styles.xml and answers a lookup by trying direct formatting first, then style chains, then
 * the document defaults.
 */
#include "support/Docx.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <iostream>

#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "support/TestSupport.h"

namespace qm::test {

DocxPackage::DocxPackage(const std::filesystem::path& file) : file_(file) {
  int err = 0;
  // The zip is opened only to copy the names and is closed at once; Read opens it again, so no
  // handle stays open between calls.
  zip_t* z = zip_open(file.c_str(), ZIP_RDONLY, &err);
  if (!z) throw std::runtime_error("not a zip package: " + file.string());
  zip_int64_t n = zip_get_num_entries(z, 0);
  for (zip_int64_t i = 0; i < n; ++i) names_.push_back(zip_get_name(z, zip_uint64_t(i), 0));
  zip_close(z);
}

bool DocxPackage::Has(const std::string& part) const {
  for (const auto& n : names_)
    if (n == part) return true;
  return false;
}

std::string DocxPackage::Read(const std::string& part) const {
  int err = 0;
  zip_t* z = zip_open(file_.c_str(), ZIP_RDONLY, &err);
  if (!z) throw std::runtime_error("not a zip package: " + file_.string());
  zip_stat_t st;
  // Looking the part up by name gives its uncompressed size, which sizes the buffer.
  if (zip_stat(z, part.c_str(), 0, &st) != 0) {
    zip_close(z);
    throw std::runtime_error("no part " + part + " in " + file_.string());
  }
  std::string data(size_t(st.size), '\0');
  zip_file_t* f = zip_fopen(z, part.c_str(), 0);
  // A failed open counts as -1 read, so a missing or short read reaches the throw only after both
  // handles are closed.
  zip_int64_t got = f ? zip_fread(f, data.data(), st.size) : -1;
  if (f) zip_fclose(f);
  zip_close(z);
  if (got != zip_int64_t(st.size)) throw std::runtime_error("cannot read part " + part);
  return data;
}

std::unique_ptr<pugi::xml_document> DocxPackage::Xml(const std::string& part) const {
  auto doc = std::make_unique<pugi::xml_document>();
  std::string data = Read(part);
  // Whitespace-only text (a run holding one space) is content in a document.
  auto r = doc->load_buffer(data.data(), data.size(), pugi::parse_default | pugi::parse_ws_pcdata);
  if (!r) throw std::runtime_error(part + " is not well-formed: " + r.description());
  return doc;
}

std::filesystem::path FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  // With PATH unset, only /usr/bin and /bin are searched.
  std::stringstream ss(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(ss, dir, ':')) {
    std::filesystem::path p = std::filesystem::path(dir) / name;
    std::error_code ec;
    // Empty PATH entries are skipped instead of meaning the current folder. Only a regular file is
    // required; whether it can be executed is not checked.
    if (!dir.empty() && std::filesystem::is_regular_file(p, ec)) return p;
  }
  return {};
}

std::string ValidateDocx(const std::filesystem::path& file) {
  auto python = FindProgram("python3");
  if (python.empty()) return "python3 is missing: the document cannot be validated";
  // The macro QM_VALIDATOR supplies the script path; exit status 0 means the document passed.
  RunResult r = RunProgram(python, {QM_VALIDATOR, file.string()});
  if (r.exitCode == 0) return {};
  return r.out + r.err;
}

OfficeCheck OpenWithLibreOffice(const std::filesystem::path& file, const std::filesystem::path& outDir) {
  OfficeCheck c;
  auto soffice = FindProgram("soffice");
  if (soffice.empty()) {
    c.message = "LibreOffice (soffice) is not installed: the document was not opened";
    return c;
  }
  c.available = true;
  TempDir profile;
  std::filesystem::create_directories(outDir);
  // A new user profile in a TempDir is removed when profile goes out of scope, so no settings
  // carry over between conversions.
  RunResult r = RunProgram(soffice, {"-env:UserInstallation=file://" + profile.path().string(), "--headless", "--norestore",
                                     "--convert-to", "pdf", "--outdir", outDir.string(), file.string()});
  // soffice names the PDF after the input's stem, e.g. report.docx becomes outDir/report.pdf.
  c.pdf = outDir / (file.stem().string() + ".pdf");
  std::error_code ec;
  // On error, file_size returns the largest uintmax_t, which is greater than 0, so the !ec test is
  // what catches a missing PDF.
  c.opened = r.exitCode == 0 && std::filesystem::file_size(c.pdf, ec) > 0 && !ec;
  if (!c.opened) c.message = "LibreOffice could not convert " + file.string() + ": " + r.out + r.err;
  return c;
}

void ExpectSoundDocx(const std::filesystem::path& file) {
  EXPECT_EQ(ValidateDocx(file), "") << file;
  TempDir pdf;
  OfficeCheck office = OpenWithLibreOffice(file, pdf.path());
  if (!office.available) {
    // Printed, not skipped through gtest, so the schema expectation above still counts.
    std::cout << "[ SKIPPED  ] " << office.message << "\n";
    return;
  }
  EXPECT_TRUE(office.opened) << office.message;
}

std::string TextOf(const pugi::xml_node& n) {
  std::string s;
  // ".//w:t" matches text elements at any depth, in document order.
  for (pugi::xpath_node t : n.select_nodes(".//w:t")) s += t.node().text().get();
  return s;
}

ResolvedStyles::ResolvedStyles(const DocxPackage& pkg) : styles_(pkg.Xml("word/styles.xml")) {}

namespace {
pugi::xml_node Stating(const pugi::xml_node& props, const char* name, const char* attribute) {
  pugi::xml_node n = props.child(name);
  // With no attribute, the element counts if it is present. With one, it counts only if it carries
  // that attribute, so a w:rFonts stating only w:eastAsia lets a search for w:ascii go on.
  return n && (!attribute || n.attribute(attribute)) ? n : pugi::xml_node();
}
}  // namespace

pugi::xml_node ResolvedStyles::Chain(std::string styleId, const char* props, const char* name, const char* attribute) const {
  pugi::xml_node root = styles_->child("w:styles");
  // The walk ends at an empty id, at a style id that is not defined, or after 20 steps, which
  // stops a cycle of w:basedOn links.
  for (int depth = 0; !styleId.empty() && depth < 20; ++depth) {
    pugi::xml_node st = root.find_child_by_attribute("w:style", "w:styleId", styleId.c_str());
    if (!st) break;
    if (pugi::xml_node n = Stating(st.child(props), name, attribute)) return n;
    // A missing w:basedOn gives an empty id, which ends the loop.
    styleId = st.child("w:basedOn").attribute("w:val").value();
  }
  return {};
}

pugi::xml_node ResolvedStyles::RunProperty(const pugi::xml_node& run, const char* name, const char* attribute) const {
  pugi::xml_node rpr = run.child("w:rPr");
  if (pugi::xml_node n = Stating(rpr, name, attribute)) return n;
  // Without w:rStyle the id is empty, so Chain returns an empty node at once.
  if (pugi::xml_node n = Chain(rpr.child("w:rStyle").attribute("w:val").value(), "w:rPr", name, attribute)) return n;
  pugi::xml_node p = run.parent();
  while (p && std::string(p.name()) != "w:p") p = p.parent();
  std::string style = p.child("w:pPr").child("w:pStyle").attribute("w:val").value();
  // With no w:pStyle, the paragraph takes the Normal style.
  if (style.empty()) style = "Normal";
  if (pugi::xml_node n = Chain(style, "w:rPr", name, attribute)) return n;
  return Stating(styles_->child("w:styles").child("w:docDefaults").child("w:rPrDefault").child("w:rPr"), name, attribute);
}

pugi::xml_node ResolvedStyles::ParaProperty(const pugi::xml_node& para, const char* name, const char* attribute) const {
  if (pugi::xml_node n = Stating(para.child("w:pPr"), name, attribute)) return n;
  std::string style = para.child("w:pPr").child("w:pStyle").attribute("w:val").value();
  if (style.empty()) style = "Normal";
  if (pugi::xml_node n = Chain(style, "w:pPr", name, attribute)) return n;
  // The last resort is the document-wide paragraph defaults; an empty node means nothing states
  // the property.
  return Stating(styles_->child("w:styles").child("w:docDefaults").child("w:pPrDefault").child("w:pPr"), name, attribute);
}

}  // namespace qm::test
