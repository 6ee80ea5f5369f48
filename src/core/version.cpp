#include "core/version.hpp"

#include "platform/numbers.hpp"

#include <regex>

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

Version gf_parseVersion(std::string_view text) {
    if (text.empty()) return {};
    static const std::regex dotted(R"((\d+).(\d+).(\d+))");
    std::match_results<std::string_view::const_iterator> groups;
    if (std::regex_match(text.begin(), text.end(), groups, dotted)) {
        return {platform::stoi(groups[1].str()), platform::stoi(groups[2].str()), platform::stoi(groups[3].str())};
    }
    const nlohmann::json json = nlohmann::json::parse(text);
    return {json.at("major").get<std::int32_t>(), json.at("minor").get<std::int32_t>(),
            json.at("patch").get<std::int32_t>()};
}

const Version programVersion = gf_parseVersion("10.9.8");

} // namespace kiv
