#include "core/version.hpp"

#include "platform/numbers.hpp"

#include <algorithm>
#include <limits>
#include <optional>
#include <tuple>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace kiv {

std::string Version::toString() const { return fmt::format("{}.{}.{}", major, minor, patch); }

bool Version::isNewerThan(const Version& other) const {
    const auto key = [](const Version& v) {
        return std::tuple(static_cast<std::uint32_t>(v.major), static_cast<std::uint32_t>(v.minor),
                          static_cast<std::uint32_t>(v.patch));
    };
    return key(*this) > key(other);
}

namespace {

// A member of the JSON form: an integer from 0 to the 32-bit maximum, else the JSON
// library's exception (a fraction or a larger number would otherwise be cut silently, and
// a negative one, compared unsigned, would count as newer than any version).
std::int32_t versionMember(const nlohmann::json& json, const char* name) {
    const nlohmann::json& member = json.at(name);
    if (!member.is_number_integer())
        throw nlohmann::json::type_error::create(302, fmt::format("{} must be an integer, but is {}", name,
                                                                  member.type_name()), &member);
    if (!member.is_number_unsigned() && member.get<std::int64_t>() < 0)
        throw nlohmann::json::out_of_range::create(406, fmt::format("{} is negative", name), &member);
    constexpr auto high = static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
    if (member.get<std::uint64_t>() > high)
        throw nlohmann::json::out_of_range::create(406, fmt::format("{} is beyond 32 bits", name), &member);
    return member.get<std::int32_t>();
}

// Three numbers of 32 bits and two joints fit in far less; a longer text is not taken for
// the dotted form, so no server's or file's text can make the matching long.
constexpr std::size_t longestDottedText = 64;

bool isDigit(char c) { return c >= '0' && c <= '9'; }
// What a "." of a pattern does not stand for.
bool isLineEnd(char c) { return c == '\n' || c == '\r'; }

struct DottedParts {
    std::string_view major, minor, patch;
};

// The dotted form: three runs of digits joined by any one character but a line end, the
// whole text. Where a joint could be a digit itself, the first run is the longest that
// still leaves a match, then the second (as a backtracking pattern match would choose:
// "12345" gives 1, 3, 5). One pass per joint candidate, each constant work: linear.
std::optional<DottedParts> splitDotted(std::string_view text) {
    const std::size_t n = text.size();
    if (n < 5 || n > longestDottedText) return std::nullopt;
    // digitsFrom[i]: the length of the run of digits that starts at i.
    std::vector<std::size_t> digitsFrom(n + 1, 0);
    for (std::size_t i = n; i-- > 0;)
        digitsFrom[i] = isDigit(text[i]) ? digitsFrom[i + 1] + 1 : 0;
    std::size_t trailingDigits = 0;
    while (trailingDigits < n && isDigit(text[n - 1 - trailingDigits])) ++trailingDigits;
    // The first joint at `first`: the major number is text[0, first).
    for (std::size_t first = std::min(digitsFrom[0], n - 4); first >= 1; --first) {
        if (isLineEnd(text[first])) continue;
        const std::size_t minorStart = first + 1;
        // The second joint: as far right as the minor number's digits and the patch's room allow.
        std::size_t second = std::min(n - 2, minorStart + digitsFrom[minorStart]);
        if (isLineEnd(text[second])) --second; // the one before is a digit of the minor number
        // The patch number, text[second + 1, n), must be digits only, and the minor number not empty.
        if (second <= minorStart || second + 1 < n - trailingDigits) continue;
        return DottedParts{text.substr(0, first), text.substr(minorStart, second - minorStart),
                           text.substr(second + 1)};
    }
    return std::nullopt;
}

} // namespace

Version gf_parseVersion(std::string_view text) {
    if (text.empty()) return {};
    if (const std::optional<DottedParts> parts = splitDotted(text))
        return {platform::stoi(std::string(parts->major)), platform::stoi(std::string(parts->minor)),
                platform::stoi(std::string(parts->patch))};
    const nlohmann::json json = nlohmann::json::parse(text);
    return {versionMember(json, "major"), versionMember(json, "minor"), versionMember(json, "patch")};
}

const Version programVersion = gf_parseVersion("10.9.8");

} // namespace kiv
