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
  if (hasExt && (SameText(pdf.substr(dot), u".docx") || SameText(pdf.substr(dot), u".odt") ||
                 SameText(pdf.substr(dot), u".pdf")))
    return pdf;
  return (hasExt ? pdf.substr(0, dot) : pdf) + u".doc";
}

}  // namespace qm

namespace qm {

bool NeedsOffice(const String& outputFile) {
  size_t slash = outputFile.find_last_of(u"\\/");
  size_t dot = outputFile.rfind(u'.');
  if (dot == String::npos || (slash != String::npos && dot < slash)) return true;
  return !SameText(outputFile.substr(dot), u".docx");
}

}  // namespace qm
