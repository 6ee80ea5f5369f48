#include "airfields/scenery/bgl/bgl_stand_names.hpp"

#include "airfields/scenery/bgl/bgl_coordinates.hpp"

#include <algorithm>
#include <array>
#include <fmt/format.h>
#include <string_view>

namespace kiv {

namespace {

constexpr std::array<std::string_view, 12> namePrefixes = {"",   "r",  "p",   "np",  "ep", "sep",
                                                           "sp", "swp", "wp", "nwp", "g",  ""};
constexpr std::array<std::string_view, 6> duplicateLetters = {"a", "b", "c", "d", "e", "f"};
constexpr double metresPerNm = 1852.0;

bool isLetteredFrom(const std::string& name, const std::string& baseName) {
    if (name == baseName) return true;
    return name.size() == baseName.size() + 1 && name.starts_with(baseName) &&
           std::ranges::find(duplicateLetters, std::string_view(name).substr(baseName.size())) !=
               duplicateLetters.end();
}

} // namespace

std::string lf_parkingNamePrefix(std::uint32_t nameCode) {
    if (nameCode < namePrefixes.size()) return std::string(namePrefixes[nameCode]);
    return std::string(1, static_cast<char>(nameCode + 53));
}

std::optional<std::string> lf_giveStandName(const std::string& baseName, BglAirportState& state, bool& lettered) {
    lettered = false;
    if (state.standNames.insert(baseName).second) return baseName;
    state.nameTaken = true;
    for (const std::string_view letter : duplicateLetters) {
        std::string name = baseName + std::string(letter);
        if (state.standNames.insert(name).second) {
            lettered = true;
            return name;
        }
    }
    return std::nullopt;
}

void collectDuplicateGroup(BglStand& stand, const std::string& baseName, std::vector<BglDuplicateEntry>& group,
                           int& temporaryNumber) {
    if (!isLetteredFrom(stand.name, baseName)) return;
    stand.duplicateName = false;
    stand.name = fmt::format("tarno{}", temporaryNumber++);
    // The size the stand will have in the airport file, in nautical miles, back in metres.
    group.push_back({"", stand.name, stand.radius_m * bgl::nmPerMetre * metresPerNm});
}

void lf_reletterDuplicateIds(std::vector<BglStand>& stands) {
    for (;;) {
        const auto marked = std::ranges::find_if(stands, [](const BglStand& stand) { return stand.duplicateName; });
        if (marked == stands.end()) return;
        marked->duplicateName = false;
        const std::string baseName = marked->name.substr(0, marked->name.size() - 1);
        std::vector<BglDuplicateEntry> group;
        int temporaryNumber = 1;
        for (BglStand& stand : stands)
            collectDuplicateGroup(stand, baseName, group, temporaryNumber);
        std::ranges::stable_sort(group, std::ranges::greater{}, &BglDuplicateEntry::radius_m);
        for (std::size_t i = 0; i < group.size(); ++i)
            group[i].finalName = i == 0 ? baseName : baseName + std::string(duplicateLetters[i - 1]);
        for (BglStand& stand : stands)
            for (const BglDuplicateEntry& entry : group)
                if (stand.name == entry.temporaryName) stand.name = entry.finalName;
    }
}

} // namespace kiv
