#include <cmath>

#include "OutputWord/OutputWord.h"
#include "platform/StringList.h"

namespace qm {

int R(double x) { return int(std::nearbyint(x)); }  // default rounding mode: halves to even

String OutputFileName(const String& pdf) {
  // The extension is what follows the last dot of the last path component.
  size_t slash = pdf.find_last_of(u"\\/");
  size_t dot = pdf.rfind(u'.');
  bool hasExt = dot != String::npos && (slash == String::npos || dot > slash);
  if (hasExt && SameText(pdf.substr(dot), u".docx")) return pdf;
  return (hasExt ? pdf.substr(0, dot) : pdf) + u".doc";
}

}  // namespace qm
