/*
 * Turns an aircraft category into a checked table index and that index into a name, so both
 * functions refuse the same values.
 */
#include "aircraftdata/aircraft_category.hpp"

#include <array>
#include <stdexcept>

namespace kiv {

namespace {

// The order has to follow the enum's values: heavy is 3 and finds "Heavy" at index 3.
constexpr std::array<std::string_view, aircraftCategoryCount> categoryNames = {
    "Light", "Buzjets", "Large", "Heavy", "HighPerf", "Rotorcraft",
};

} // namespace

std::size_t gf_categoryIndex(AircraftCategory category) {
    const auto value = static_cast<std::int32_t>(category);
    if (value < 0 || value >= static_cast<std::int32_t>(aircraftCategoryCount))
        throw std::out_of_range("invalid unordered_map<K, T> key");
    return static_cast<std::size_t>(value);
}

std::string_view gf_categoryName(AircraftCategory category) {
    return categoryNames[gf_categoryIndex(category)];
}

} // namespace kiv
