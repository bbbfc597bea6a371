/*
 * DecodeEntities turns named and decimal character references in a String into characters, and
 * these tests fix its exact matching rules. Named references need no closing ';', are
 * case-sensitive, and match the shortest table name that begins the text. Some upper-case and
 * legacy aliases are also decoded. Decimal references keep the low 16 bits of any value up to the
 * int maximum and are copied through when larger. Anything unrecognised comes out unchanged. Check
 * runs a list of input and output pairs and reports the failing input.
 */
#include <gtest/gtest.h>

#include <vector>

#include "HTMLProcess/HTMLProcess.h"

namespace qm {
namespace {

// The character is cut to one 16-bit unit; every code point passed in here lies below 0x10000, so
// nothing is lost.
String Ch(char32_t c) { return String(1, char16_t(c)); }

struct Case {
  String in, out;
};

void Check(const std::vector<Case>& cases) {
  for (const auto& c : cases) EXPECT_EQ(DecodeEntities(c.in), c.out) << ToUtf8(c.in);
}

// A ';' is consumed only when it directly follows the matched name. So in "&sup2;" the match "sup"
// leaves "2;" as text, and in "&notin;" the match "not" leaves "in;".
TEST(DecodeEntities, NamedReferences) {
  Check({
      {u"&lt;b&gt;", u"<b>"},
      {u"&nbsp;&NBSP;", u"  "},
      {u"a&amp;b", u"a&b"},
      {u"AT&amp", u"AT&"},          // no ';' needed at the end
      {u"&ampx", u"&x"},            // nor before a letter
      {u"&lt;;", u"<;"},            // only the one ';' that ends the reference goes
      {u"&lt&gt;x", u"<>x"},
      {u"&and;&or;&sum;&asymp;", u"\u2227\u2228\u2211\u2248"},
      {u"&sup2;", u"\u22832;"},     // the shorter name "sup" wins
      {u"&notin;", u"\u00ACin;"},
      {u"&thetasym;", u"\u03B8sym;"},
      {u"&uml;", u"\u00A8l;"},      // through the legacy "um"
      {u"&euro;", u"&euro;"},
      {u"&Amp;", u"&Amp;"},         // names are case-sensitive
      {u"\u00E9&eacute;\u4E2D", u"\u00E9\u00E9\u4E2D"},
  });
}

// Each Latin-1 name at index k must decode to character 160 + k; for example index 9, "copy",
// gives 169.
TEST(DecodeEntities, TableCoversEachSet) {
  // Latin-1 runs from 160 (nbsp, here a plain space) to 255, in order.
  const char* latin1[] = {
      "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",
      "ordf",   "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",
      "acute",  "micro",  "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12",
      "frac34", "iquest", "Agrave", "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil",
      "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave", "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde",
      "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",   "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",
      "Uuml",   "Yacute", "THORN",  "szlig",  "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",
      "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",
      "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide", "oslash", "ugrave",
      "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml"};
  // The array must hold exactly the 96 names for 160..255. A dropped name then fails the build
  // instead of shifting every later expected character by one.
  static_assert(sizeof(latin1) / sizeof(latin1[0]) == 96);
  for (int k = 0; k < 96; ++k) {
    const String name = U(latin1[k]);
    // Names that begin with a shorter name decode through it; "uml" is left out on purpose.
    if (name == u"uml" || name == u"ordf" || name == u"ordm" || name.rfind(u"sup", 0) == 0) continue;
    const String expected = k == 0 ? u" " : Ch(char32_t(160 + k));
    EXPECT_EQ(DecodeEntities(u"&" + name + u";"), expected) << latin1[k];
  }
  // Greek letters run from Alpha (913) and alpha (945); the gap is 930 (no capital letter) and
  // 962 (final sigma, a name of its own).
  const char* greek[] = {"Alpha", "Beta", "Gamma", "Delta", "Epsilon", "Zeta", "Eta", "Theta", "Iota",
                         "Kappa", "Lambda", "Mu", "Nu", "Xi", "Omicron", "Pi", "Rho", nullptr, "Sigma",
                         "Tau", "Upsilon", "Phi", "Chi", "Psi", "Omega"};
  // Index k maps the capital name to 913 + k and the small name to 945 + k; Sigma at index 18
  // gives 931 and sigma gives 963. The null entry at 17 skips the gap.
  for (int k = 0; k < 25; ++k) {
    if (!greek[k]) continue;
    const String upper = U(greek[k]);
    // The small-letter names are the capital names lowered, for example "Omega" to "omega".
    const String lower = LowerAscii(upper);
    EXPECT_EQ(DecodeEntities(u"&" + upper + u";"), Ch(char32_t(913 + k))) << greek[k];
    EXPECT_EQ(DecodeEntities(u"&" + lower + u";"), Ch(char32_t(945 + k))) << greek[k];
  }
  // sigmaf and piv extend the Greek names sigma and pi, so they decode through them and keep the
  // rest as text. The other rows cover the remaining symbol blocks and the upper-case and legacy
  // aliases.
  Check({
      {u"&sigmaf;", u"\u03C3f;"},
      {u"&piv;", u"\u03C0v;"},
      {u"&upsih;&fnof;&bull;&hellip;&prime;&Prime;&oline;&frasl;", u"\u03D2\u0192\u2022\u2026\u2032\u2033\u203E\u2044"},
      {u"&weierp;&image;&real;&trade;&alefsym;", u"\u2118\u2111\u211C\u2122\u2135"},
      {u"&larr;&uarr;&rarr;&darr;&harr;&crarr;&lArr;&uArr;&rArr;&dArr;&hArr;",
       u"\u2190\u2191\u2192\u2193\u2194\u21B5\u21D0\u21D1\u21D2\u21D3\u21D4"},
      {u"&forall;&part;&exist;&empty;&nabla;&isin;&ni;&prod;&minus;&lowast;&radic;&prop;&infin;",
       u"\u2200\u2202\u2203\u2205\u2207\u2208\u220B\u220F\u2212\u2217\u221A\u221D\u221E"},
      {u"&ang;&cap;&cup;&int;&there4;&sim;&cong;&ne;&equiv;&le;&ge;&sub;&nsub;&oplus;&otimes;&perp;&sdot;",
       u"\u2220\u2229\u222A\u222B\u2234\u223C\u2245\u2260\u2261\u2264\u2265\u2282\u2284\u2295\u2297\u22A5\u22C5"},
      {u"&lceil;&rceil;&lfloor;&rfloor;&lang;&rang;&loz;&spades;&clubs;&hearts;&diams;",
       u"\u2308\u2309\u230A\u230B\u2329\u232A\u25CA\u2660\u2663\u2665\u2666"},
      {u"&quot;&OElig;&oelig;&Scaron;&scaron;&Yuml;&circ;&tilde;&ensp;&emsp;&thinsp;&zwnj;&zwj;&lrm;&rlm;",
       u"\"\u0152\u0153\u0160\u0161\u0178\u02C6\u02DC\u2002\u2003\u2009\u200C\u200D\u200E\u200F"},
      {u"&ndash;&mdash;&lsquo;&rsquo;&sbquo;&ldquo;&rdquo;&bdquo;&dagger;&Dagger;&permil;&lsaquo;&rsaquo;",
       u"\u2013\u2014\u2018\u2019\u201A\u201C\u201D\u201E\u2020\u2021\u2030\u2039\u203A"},
      {u"&AMP;&COPY;&GT;&LT;&QUOT;&REG;&brkbar;&die;&hibar;", u"&\u00A9><\"\u00AE\u00A6\u00A8\u00AF"},
  });
}

// Digits are read up to the first non-digit, leading zeros included. The value keeps its low 16
// bits, so 2147483647 gives 0xFFFF. "&#" followed by no digits, or by 'x', stays as written, and
// zero yields a NUL character.
TEST(DecodeEntities, NumericReferences) {
  Check({
      {u"&#65;", u"A"},
      {u"&#65", u"A"},
      {u"&#65x", u"Ax"},
      {u"&#0065;", u"A"},
      {u"&#;", u"&#;"},
      {u"&#x41;", u"&#x41;"},       // hexadecimal is not decoded
      {u"a&#", u"a&#"},
      {u"&#65&lt;", u"&#65<"},       // a new '&' flushes the pending reference
      {u"&#65601;", u"A"},           // 65536 + 65: low 16 bits
      {u"&#2147483647;", u"\uFFFF"},
      {u"&#0;x", String(1, u'\0') + u"x"},
  });
}

// Once the digit run is larger than 2147483647, the whole reference is copied as text, and
// decoding goes on normally after it.
TEST(DecodeEntities, NumbersBeyondAnIntegerAreCopiedThrough) {
  Check({
      {u"&#99999999999;", u"&#99999999999;"},
      {u"x&#2147483648;y", u"x&#2147483648;y"},
      {u"&#99999999999", u"&#99999999999"},
      {u"&#99999999999 and &lt;", u"&#99999999999 and <"},
  });
}

// An '&' that starts no known name is kept. In "&&lt;" the first '&' is given up when the second
// one begins a new reference.
TEST(DecodeEntities, UnrecognisedTextIsCopiedThrough) {
  Check({
      {u"", u""},
      {u"plain; text", u"plain; text"},
      {u"&T", u"&T"},
      {u"a & b", u"a & b"},
      {u"&foo;bar &", u"&foo;bar &"},
      {u"&abcdefghijklmnop;", u"&abcdefghijklmnop;"},  // given up after ten characters
      {u"&&lt;", u"&<"},
  });
}

}  // namespace
}  // namespace qm
