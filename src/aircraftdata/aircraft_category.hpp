#pragma once
// The kind of an aircraft, from the category sets of the data base. Every per-category
// table of the program is indexed by it; a value outside 0..5 fails the lookup with the
// standard out-of-range error.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kiv {

enum class AircraftCategory : std::int32_t {
    light = 0, // in no category set, also every code the data base does not know
    buzjets = 1,
    large = 2,
    heavy = 3,
    highPerf = 4,
    rotorcraft = 5,
};

inline constexpr std::size_t aircraftCategoryCount = 6;

// The index of the category in a per-category table; raises std::out_of_range with
// "invalid unordered_map<K, T> key" for a value outside 0..5.
std::size_t gf_categoryIndex(AircraftCategory category);

// "Light", "Buzjets", "Large", "Heavy", "HighPerf" or "Rotorcraft"; raises as gf_categoryIndex.
std::string_view gf_categoryName(AircraftCategory category);

} // namespace kiv
