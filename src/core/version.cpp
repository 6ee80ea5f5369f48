#include "core/version.hpp"

#include "platform/numbers.hpp"

#include <limits>
#include <regex>
#include <tuple>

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

// A member of the JSON form: an integer within 32 bits, else the JSON library's exception
// (a fraction or a larger number would otherwise be cut silently).
std::int32_t versionMember(const nlohmann::json& json, const char* name) {
    const nlohmann::json& member = json.at(name);
    if (!member.is_number_integer())
        throw nlohmann::json::type_error::create(302, fmt::format("{} must be an integer, but is {}", name,
                                                                  member.type_name()), &member);
    constexpr auto low = std::numeric_limits<std::int32_t>::min();
    constexpr auto high = std::numeric_limits<std::int32_t>::max();
    const bool fits = member.is_number_unsigned()
                          ? member.get<std::uint64_t>() <= static_cast<std::uint64_t>(high)
                          : member.get<std::int64_t>() >= low && member.get<std::int64_t>() <= high;
    if (!fits) throw nlohmann::json::out_of_range::create(406, fmt::format("{} is beyond 32 bits", name), &member);
    return member.get<std::int32_t>();
}

} // namespace

Version gf_parseVersion(std::string_view text) {
    if (text.empty()) return {};
    static const std::regex dotted(R"((\d+).(\d+).(\d+))");
    std::match_results<std::string_view::const_iterator> groups;
    if (std::regex_match(text.begin(), text.end(), groups, dotted)) {
        return {platform::stoi(groups[1].str()), platform::stoi(groups[2].str()), platform::stoi(groups[3].str())};
    }
    const nlohmann::json json = nlohmann::json::parse(text);
    return {versionMember(json, "major"), versionMember(json, "minor"), versionMember(json, "patch")};
}

const Version programVersion = gf_parseVersion("10.9.8");

} // namespace kiv
