/*
 * Recognises the key lines and livery headers of a configuration file, one line per call and
 * without any state. The readers of single keys all go through lf_matchCfgKey, which returns a
 * view into the caller's line; readKey copies that view as it stands, while readNameKey cuts an
 * inline comment first. The copies outlive the line, the views do not.
 */
#include "aircraftdata/cfg_keys.hpp"

#include "platform/files.hpp"

#include <cstddef>

namespace kiv {

namespace {

constexpr std::string_view commentMark = "//";
constexpr std::string_view headerStart = "[fltsim.";
constexpr std::string_view upperHeaderStart = "[FLTSIM.";

// `text` begins with `prefix` when case is ignored.
bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    // substr clamps the length, so a text shorter than the prefix is compared whole and not read
    // past its end.
    return platform::equalsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

std::size_t skipBlanks(std::string_view text, std::size_t pos) {
    while (pos < text.size() && lf_isBlank(text[pos]))
        ++pos;
    return pos;
}

bool readKey(std::string_view line, std::string_view key, std::string& value) {
    const std::string_view found = lf_matchCfgKey(line, key);
    if (found.empty()) return false;
    value.assign(found);
    return true;
}

bool readNameKey(std::string_view line, std::string_view key, std::string& value) {
    const std::string_view found = lf_matchCfgKey(line, key);
    // The test for empty comes before the cut: "texture= //none" counts as found with an empty
    // name, while "texture=" returns false and leaves an earlier value in place.
    if (found.empty()) return false;
    value.assign(lf_cutInlineComment(found));
    return true;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

std::string_view lf_matchCfgKey(std::string_view line, std::string_view key) {
    std::size_t pos = skipBlanks(line, 0);
    if (!startsWithIgnoringCase(line.substr(pos), key)) return {};
    pos = skipBlanks(line, pos + key.size());
    // Only blanks may stand between the key and '=', which keeps longer keys apart: for "sim" the
    // line "simulator=x" stops at 'u' and gives nothing.
    if (pos == line.size() || line[pos] != '=') return {};
    // In "  Title = Foo " the '=' is at 8, first becomes 10 and end drops from 14 to 13, which
    // leaves "Foo".
    const std::size_t first = skipBlanks(line, pos + 1);
    std::size_t end = line.size();
    while (end > first && lf_isBlank(line[end - 1]))
        --end;
    if (end == first) return {};
    const std::string_view value = line.substr(first, end - first);
    // '.' of the pattern takes no line break, so a value holding one gives no match.
    if (value.find_first_of("\n\r") != std::string_view::npos) return {};
    return value;
}

bool lf_readTitleKey(std::string_view line, std::string& value) {
    return readKey(line, "title", value);
}
bool lf_readAtcModelKey(std::string_view line, std::string& value) {
    return readKey(line, "atc_model", value);
}
bool lf_readAtcIdKey(std::string_view line, std::string& value) {
    return readKey(line, "atc_id", value);
}
bool lf_readAtcParkingTypesKey(std::string_view line, std::string& value) {
    return readKey(line, "atc_parking_types", value);
}
bool lf_readAtcParkingCodesKey(std::string_view line, std::string& value) {
    return readKey(line, "atc_parking_codes", value);
}

bool lf_readSimKey(std::string_view line, std::string& value) {
    return readNameKey(line, "sim", value);
}
bool lf_readModelKey(std::string_view line, std::string& value) {
    return readNameKey(line, "model", value);
}
bool lf_readTextureKey(std::string_view line, std::string& value) {
    return readNameKey(line, "texture", value);
}

std::string_view lf_cutInlineComment(std::string_view value) {
    std::size_t end = value.find(commentMark);
    if (end == std::string_view::npos) end = value.size();
    while (end > 0 && lf_isBlank(value[end - 1]))
        --end;
    return value.substr(0, end);
}

std::string_view lf_fltsimSectionNumber(std::string_view line) {
    if (line.starts_with(commentMark)) return {};
    // A whole-line match of \s*(\[fltsim\.)(\d+)\]\s* with case ignored.
    std::size_t pos = skipBlanks(line, 0);
    if (startsWithIgnoringCase(line.substr(pos), headerStart)) {
        const std::size_t digits = pos + headerStart.size();
        std::size_t end = digits;
        while (end < line.size() && isDigit(line[end]))
            ++end;
        // The order of the tests keeps line[end] inside the line. In "[fltsim.12]" the digits run
        // from 8 up to 10; they are returned as text, so leading zeros stay.
        if (end > digits && end < line.size() && line[end] == ']' && skipBlanks(line, end + 1) == line.size())
            return line.substr(digits, end - digits);
    }
    // This search knows only the two spellings but finds them anywhere in the line: "[fltsim.x]"
    // gives "10000", "[Fltsim.x]" gives nothing.
    if (line.find(headerStart) != std::string_view::npos ||
        line.find(upperHeaderStart) != std::string_view::npos)
        return brokenHeaderNumber;
    return {};
}

} // namespace kiv
