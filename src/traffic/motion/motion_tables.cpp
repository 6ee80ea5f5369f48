/*
 * Keeps the air motion limits of each category in a constant table, with angles converted from
 * degrees to radians. The lookup uses the category's numeric value as the index, so the row order
 * must follow the enum.
 */
#include "traffic/motion/motion_tables.hpp"

#include "core/geodesy.hpp"

#include <array>
#include <stdexcept>

namespace kiv {

namespace {

constexpr AirMotionLimits lf_limits(double bank_deg, double bankChange_deg, double rotation_kt, double pitchChange_deg) {
    return {bank_deg * degreesToRadians, bankChange_deg * degreesToRadians, rotation_kt,
            pitchChange_deg * degreesToRadians};
}

constexpr std::array<AirMotionLimits, 6> airLimits{
    lf_limits(40, 0.035, 90, 0.01),    // Light
    lf_limits(35, 0.0275, 110, 0.0085), // Buzjets
    lf_limits(30, 0.02, 140, 0.0075),   // Large
    lf_limits(20, 0.015, 150, 0.005),   // Heavy
    lf_limits(90, 0.1, 220, 0.03),      // HighPerf
    lf_limits(75, 0.06, 0, 0.03),       // Rotorcraft
};

} // namespace

const AirMotionLimits& gf_airMotionLimits(AircraftCategory category) {
    const auto index = static_cast<std::size_t>(category);
    // A negative value would turn into a huge index in the cast and fail this same test.
    if (index >= airLimits.size()) throw std::out_of_range("invalid unordered_map<K, T> key");
    return airLimits[index];
}

} // namespace kiv
