#pragma once
// The traffic radius around the user aircraft, kept together with LATERAL_RANGE:
// in nautical miles, and in metres for the simulator's by-type data request.

#include <atomic>
#include <cstdint>

namespace kiv {

extern std::atomic<double> trafficRadiusNm;
extern std::atomic<std::int32_t> trafficRadiusM;  // always trafficRadiusNm × 1852 + 10000
// The automatic radius has chosen its 10 nm ground radius (the user on or near the ground
// at the park airport); the Traffic Reader then keeps only traffic near the field's height.
extern std::atomic<bool> autoGroundRange;

// LATERAL_RANGE := the radius clamped into its limits, and both forms above := that value,
// so that the three always agree. The edit box is not touched.
void gf_setTrafficRadius(std::int64_t radiusNm);

} // namespace kiv
