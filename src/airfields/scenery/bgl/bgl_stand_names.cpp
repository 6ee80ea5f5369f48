#include "airfields/scenery/bgl/bgl_stand_names.hpp"

#include "airfields/scenery/bgl/bgl_coordinates.hpp"

#include <algorithm>
#include <array>
#include <fmt/format.h>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kiv {

namespace {

constexpr std::array<std::string_view, 12> namePrefixes = {"",   "r",  "p",   "np",  "ep", "sep",
                                                           "sp", "swp", "wp", "nwp", "g",  ""};
constexpr std::array<std::string_view, 6> duplicateLetters = {"a", "b", "c", "d", "e", "f"};
constexpr double metresPerNm = 1852.0;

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

namespace {

// The stands by name, each name's indices ascending, kept in step with the renames.
class StandNameIndex {
public:
    explicit StandNameIndex(const std::vector<BglStand>& stands) {
        for (std::size_t i = 0; i < stands.size(); ++i) indices_[stands[i].name].push_back(i);
    }

    // The stands named `baseName` or `baseName` with one letter a to f, in stand order.
    std::vector<std::size_t> letteredFrom(const std::string& baseName) const {
        std::vector<std::size_t> found = named(baseName);
        for (const std::string_view letter : duplicateLetters) {
            const std::vector<std::size_t> more = named(baseName + std::string(letter));
            found.insert(found.end(), more.begin(), more.end());
        }
        std::ranges::sort(found);
        return found;
    }

    std::vector<std::size_t> named(const std::string& name) const {
        const auto it = indices_.find(name);
        return it == indices_.end() ? std::vector<std::size_t>{} : it->second;
    }

    void rename(std::vector<BglStand>& stands, std::size_t i, std::string name) {
        std::vector<std::size_t>& old = indices_[stands[i].name];
        std::erase(old, i);
        std::vector<std::size_t>& now = indices_[name];
        now.insert(std::ranges::lower_bound(now, i), i);
        stands[i].name = std::move(name);
    }

private:
    std::unordered_map<std::string, std::vector<std::size_t>> indices_;
};

// Gives the group's stands temporary names in stand order and returns the group.
std::vector<BglDuplicateEntry> renameGroup(std::vector<BglStand>& stands, const std::string& baseName,
                                           StandNameIndex& index) {
    std::vector<BglDuplicateEntry> group;
    int temporaryNumber = 1;
    for (const std::size_t i : index.letteredFrom(baseName)) {
        BglStand& stand = stands[i];
        stand.duplicateName = false;
        index.rename(stands, i, fmt::format("tarno{}", temporaryNumber++));
        // The size the stand will have in the airport file, in nautical miles, back in metres.
        group.push_back({"", stand.name, stand.radius_m * bgl::nmPerMetre * metresPerNm});
    }
    return group;
}

// Each stand holding a temporary name takes the final name of its entry (entries in group
// order, as a walk over every stand would apply them).
void giveFinalNames(std::vector<BglStand>& stands, const std::vector<BglDuplicateEntry>& group, StandNameIndex& index) {
    std::vector<std::size_t> holders;
    for (const BglDuplicateEntry& entry : group) {
        const std::vector<std::size_t> named = index.named(entry.temporaryName);
        holders.insert(holders.end(), named.begin(), named.end());
    }
    std::ranges::sort(holders);
    holders.erase(std::unique(holders.begin(), holders.end()), holders.end());
    for (const std::size_t i : holders)
        for (const BglDuplicateEntry& entry : group)
            if (stands[i].name == entry.temporaryName) index.rename(stands, i, entry.finalName);
}

} // namespace

void lf_reletterDuplicateIds(std::vector<BglStand>& stands) {
    StandNameIndex index(stands);
    // Renames only clear marks, so the marked stands come up in stand order.
    for (std::size_t next = 0; next < stands.size(); ++next) {
        if (!stands[next].duplicateName) continue;
        stands[next].duplicateName = false;
        const std::string baseName = stands[next].name.substr(0, stands[next].name.size() - 1);
        std::vector<BglDuplicateEntry> group = renameGroup(stands, baseName, index);
        std::ranges::stable_sort(group, std::ranges::greater{}, &BglDuplicateEntry::radius_m);
        for (std::size_t i = 0; i < group.size(); ++i)
            group[i].finalName =
                i == 0 ? baseName : baseName + std::string(duplicateLetters[std::min(i - 1, duplicateLetters.size() - 1)]);
        giveFinalNames(stands, group, index);
    }
}

} // namespace kiv
