/*
 * Cuts, compares and formats short texts and varies numbers at random. The three splitters share
 * forEachField, which finds the separators and trims each piece with gf_trim;
 * gf_normaliseCommaList builds on gf_splitComma and rewrites its argument. gf_cutUtf8 returns a
 * view into the caller's text, which must outlive it.
 */
#include "core/strings.hpp"

#include "core/program_folders.hpp"
#include "platform/random.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <fmt/format.h>

namespace kiv {

namespace {

// First guesses for the memory to reserve, not limits: longer lists grow past them.
constexpr std::size_t semicolonFieldsReserved = 16;
constexpr std::size_t commaFieldsReserved = 24;
constexpr std::size_t commaListReserved = 271;

// Calls `add` with every trimmed field of `text` split at `separator`.
template <typename Add>
void forEachField(std::string_view text, char separator, Add add) {
    std::size_t start = 0;
    // The loop ends once start reaches the size, which is why "a;;b;" gives "a", "" and "b" but no
    // fourth field.
    while (start < text.size()) {
        const std::size_t end = text.find(separator, start);
        if (end == std::string_view::npos) {
            add(gf_trim(text.substr(start)));
            return;
        }
        add(gf_trim(text.substr(start, end - start)));
        start = end + 1;
    }
}

} // namespace

std::string gf_trim(std::string_view text) {
    const std::size_t first = text.find_first_not_of(trimCharacters);
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(trimCharacters);
    return std::string(text.substr(first, last - first + 1));
}

std::vector<std::string> gf_splitSemicolon(std::string_view text) {
    std::vector<std::string> fields;
    fields.reserve(semicolonFieldsReserved);
    forEachField(text, ';', [&](std::string field) { fields.push_back(std::move(field)); });
    return fields;
}

std::vector<std::string> gf_splitComma(std::string_view text) {
    std::vector<std::string> fields;
    fields.reserve(commaFieldsReserved);
    forEachField(text, ',', [&](std::string field) { fields.push_back(std::move(field)); });
    return fields;
}

std::list<std::string> gf_splitCommaToList(std::string_view text) {
    std::list<std::string> fields;
    forEachField(text, ',', [&](std::string field) { fields.push_back(std::move(field)); });
    return fields;
}

void gf_normaliseCommaList(std::string& text) {
    // A text without blanks keeps even its trailing comma: "a,b," stays as it is, while "a, b,"
    // becomes "a,b".
    if (text.find_first_of(trimCharacters) == std::string::npos) return;
    std::string joined;
    joined.reserve(commaListReserved);
    for (const std::string& field : gf_splitComma(text)) {
        joined += field;
        joined += ',';
    }
    if (!joined.empty()) joined.pop_back();
    text = std::move(joined);
}

std::string gf_extractPathElement(std::string_view text) {
    static constexpr std::string_view openTag = "<Path>";
    static constexpr std::string_view closeTag = "</Path>";
    const std::size_t open = text.find(openTag);
    if (open == std::string_view::npos) return {};
    const std::size_t start = open + openTag.size();
    const std::size_t close = text.find(closeTag, start);
    if (close != std::string_view::npos) return std::string(text.substr(start, close - start));
    if (text.find(closeTag) == std::string_view::npos) return {};
    return std::string(text.substr(start));
}

bool gf_equalsWithAsterisk(std::string_view text, std::string_view other) {
    // The size test comes first: it guarantees at least one character, without which back() would
    // be undefined.
    return other.size() == text.size() + 1 && other.back() == '*' && other.starts_with(text);
}

bool gf_equalsUppercased(std::string_view upperText, std::string_view other) {
    if (upperText.size() != other.size()) return false;
    for (std::size_t i = 0; i < other.size(); ++i)
        if (gf_upperAscii(other[i]) != upperText[i]) return false;
    return true;
}

std::string gf_formatNumber(float value) {
    // An infinity or NaN gives a NaN remainder, which differs from 0, so it takes this branch.
    // 2.96 does too and rounds to "3.0".
    if (std::fmod(value, 1.0f) != 0) return fmt::format("{:.1F}", value);
    return fmt::format("{:.0f}", value);
}

double gf_randomPercent(double a, double b) {
    const std::uint32_t draw = platform::threadRandomEngine()();
    // The result is one of the two ends, nothing between: a = 200 and b = 10 give d = 20, so 180
    // or 220.
    const double d = b > 0 ? a * b / 100 : 0;
    return (draw & 1u) != 0 ? a - d : a + d;
}

std::string_view gf_pluralSuffix(int count) { return count == 1 || count < 0 ? std::string_view() : pluralSuffixText; }

std::string_view gf_cutUtf8(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    // text[end] is the first byte left out. For the bytes 61 C3 A9 and a limit of 2 it is A9, a
    // continuation byte, so end steps back to 1, where C3 starts the character, and only "a"
    // remains.
    std::size_t end = maxBytes;
    // Step back over continuation bytes (10xxxxxx) to the start of the cut character.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

} // namespace kiv
