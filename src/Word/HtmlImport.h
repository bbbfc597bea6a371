#pragma once
// Opening a page as a web page: the page is decoded as every other page of the program is,
// parsed, styled (user-agent sheet, linked sheets, <style>, style= and the old presentational
// attributes) and laid into the document model as paragraphs, headings, lists, tables,
// pictures, bookmarks and hyperlinks, looking as it does in a browser, simplified.
#include <memory>

#include "Word/Model.h"

namespace qm::css {
class StyleCache;
}

namespace qm::word {

struct HtmlImportOptions {
  // Style sheets and pictures are only read from inside this folder (internal backslash form,
  // ending with a backslash); a page cannot reach other files of the machine. Empty: the
  // page's own folder.
  String rootFolder;
  // Sheets and computed styles shared with the other pages of the conversion; none: the page
  // has its own.
  std::shared_ptr<css::StyleCache> styles;
};

// Reads and imports fileName into doc (whose body is replaced). Throws WordError when the page
// cannot be read. Malformed markup never fails.
void ImportHtmlFile(const String& fileName, DocumentData& doc, const HtmlImportOptions& options = {});
// The same for a page already decoded; fileName places its relative references.
void ImportHtmlText(const String& html, const String& fileName, DocumentData& doc,
                    const HtmlImportOptions& options = {});

// The bookmark name an anchor of a page becomes, used alike for the anchor and for every link
// to it. A name Word accepts (an ASCII letter, then letters, digits and "_", at most 40) stays
// as it is; any other is made into one, with a digest of the original so names stay distinct.
String HtmlBookmarkName(const String& anchor);

}  // namespace qm::word
