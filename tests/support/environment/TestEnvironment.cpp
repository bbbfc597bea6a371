// Linked into every test program: it starts in English and without LibreOffice, whatever the
// shell that runs it holds. Tests that want either set it themselves.
#include <stdlib.h>

namespace {

const bool kEnvironment = [] {
  setenv("QUILLMERE_LANG", "en", 1);
  // LibreOffice lays out every document that has a table of contents, which takes seconds.
  setenv("QUILLMERE_SOFFICE", "none", 1);
  return true;
}();

}  // namespace
