#pragma once
// The per-category figures of the air motion and the common constants of the motion step.

#include "aircraftdata/aircraft_category.hpp"

#include <cstdint>

namespace kiv {

struct AirMotionLimits {
    double maxBank_rad;
    double maxBankChange_radPerTick;
    double rotationSpeed_kt;
    double maxPitchChange_radPerTick;
};

// The figures of a category; raises std::out_of_range for a category outside 0..5.
const AirMotionLimits& gf_airMotionLimits(AircraftCategory category);

namespace motion {
inline constexpr std::int32_t minSegmentTicks = 25;   // the shortest segment, 0.25 s
inline constexpr double ticksPerHour = 360000.0;
inline constexpr double feetPerNm = 6076.11549;
inline constexpr double metresPerNm = 1852.0;
inline constexpr double fiftyMetres_nm = 0.02699784017278618;
inline constexpr double thirtyFiveMetres_nm = 0.018898488120950324;
inline constexpr double twoMetres_nm = 0.0010799136069114472;
inline constexpr double maxFlarePitch_rad = -0.06981317007977318; // 4 degrees nose up
inline constexpr double approachRange_nm = 10.0;
inline constexpr std::int32_t baseWindow = 1000;
} // namespace motion

} // namespace kiv
