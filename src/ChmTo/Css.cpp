// Style-sheet rewrite: content that help pages hide with a display style is shown, and
// justified paragraphs become left-aligned, so that the document shows every word plainly.
#include <string_view>

#include "ChmTo/ChmTo.h"
#include "HTMLProcess/HTMLProcess.h"

namespace qm {

namespace {

// Replaces every occurrence of from (ASCII letters in any case) by to, left to right; the
// replacement text is not searched again.
void ReplaceAllIgnoreCase(String& s, std::u16string_view from, std::u16string_view to) {
  const String needle = LowerAscii(String(from));
  String folded = LowerAscii(s);
  if (folded.find(needle) == String::npos) return;
  String out;
  out.reserve(s.size());
  size_t pos = 0;
  for (size_t hit; (hit = folded.find(needle, pos)) != String::npos; pos = hit + needle.size()) {
    out.append(s, pos, hit - pos);
    out.append(to);
  }
  out.append(s, pos, String::npos);
  s = std::move(out);
}

}  // namespace

String UnhideAndLeftAlign(const String& text) {
  String s = text;
  ReplaceAllIgnoreCase(s, u"display:none", u"display:block");
  ReplaceAllIgnoreCase(s, u"display: none", u"display:block");
  ReplaceAllIgnoreCase(s, u"display :none", u"display:block");
  ReplaceAllIgnoreCase(s, u"display : none", u"display:block");
  ReplaceAllIgnoreCase(s, u"Align=justify", u"Align=left");
  ReplaceAllIgnoreCase(s, u"Align=\"justify\"", u"Align=\"left\"");
  ReplaceAllIgnoreCase(s, u"Align='justify'", u"Align='left'");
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
