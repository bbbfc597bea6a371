// Style-sheet rewrite: content that help pages hide with a display style is shown, and
// justified paragraphs become left-aligned, so that the document shows every word plainly.
#include "ChmTo/ChmTo.h"
#include "HTMLProcess/HTMLProcess.h"
#include "HTMLProcess/functions.h"

namespace qm {

String UnhideAndLeftAlign(const String& text) {
  // Each replacement runs over the whole text, left to right; a replacement is not searched again.
  String s = text;
  s = ReplaceIgnoringCase(s, u"display:none", u"display:block");
  s = ReplaceIgnoringCase(s, u"display: none", u"display:block");
  s = ReplaceIgnoringCase(s, u"display :none", u"display:block");
  s = ReplaceIgnoringCase(s, u"display : none", u"display:block");
  s = ReplaceIgnoringCase(s, u"Align=justify", u"Align=left");
  s = ReplaceIgnoringCase(s, u"Align=\"justify\"", u"Align=\"left\"");
  s = ReplaceIgnoringCase(s, u"Align='justify'", u"Align='left'");
  return s;
}

void Tchm2word::ChangeCSS() {
  for (int i = 0; i < CSSFiles.Count(); ++i) {
    const String& file = CSSFiles[i];
    const String text = LoadTextFile(file, String());
    if (text.empty()) continue;  // unreadable or empty: nothing to write back
    SaveTextFile(UnhideAndLeftAlign(text), file);
  }
}

}  // namespace qm
