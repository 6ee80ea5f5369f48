#pragma once
// Small text helpers shared across the program: trimming and splitting fields,
// comparisons, number texts and a random variation of a value. Texts are UTF-8.

#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kiv {

// The text without blanks, tabs, line feeds and carriage returns at both ends.
std::string gf_trim(std::string_view text);

// Fields split at ';' or ',', each trimmed. A separator at the very end gives no further
// field; an empty field at the start or between two separators is a field; the empty
// text gives no field.
std::vector<std::string> gf_splitSemicolon(std::string_view text);
std::vector<std::string> gf_splitComma(std::string_view text);
std::list<std::string> gf_splitCommaToList(std::string_view text);

// When the text holds a blank, tab, line feed or carriage return anywhere, it becomes its
// comma fields, trimmed and joined with ','; otherwise it stays as it is.
void gf_normaliseCommaList(std::string& text);

// The text between the first "<Path>" and the "</Path>" that follows it; empty when either
// tag is missing. With "</Path>" only before "<Path>" the result runs to the end.
std::string gf_extractPathElement(std::string_view text);

// `text` followed by "*" equals `other` (a static aircraft's callsign carries a '*').
bool gf_equalsWithAsterisk(std::string_view text, std::string_view other);

// `other`, with a to z made upper case, equals `upperText` byte for byte.
bool gf_equalsUppercased(std::string_view upperText, std::string_view other);

// `c` with a to z made upper case.
inline char gf_upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// "3" for a whole number, "2.3" otherwise (one decimal; "INF" and "NAN" in upper case).
std::string gf_formatNumber(float value);

// a - b% of a or a + b% of a, with equal chance (the calling thread's random engine);
// b <= 0 gives a.
double gf_randomPercent(double a, double b);

// "" for 1 and for negative counts, "s" otherwise: "{} liverie{} read".
std::string_view gf_pluralSuffix(int count);

// The first bytes of a UTF-8 text, at most `maxBytes`, cut before a character that would
// not fit whole.
std::string_view gf_cutUtf8(std::string_view text, std::size_t maxBytes);

} // namespace kiv
