#pragma once
// The traffic radius around the user aircraft, kept together with LATERAL_RANGE:
// in nautical miles, and in metres for the simulator's by-type data request.

#include <atomic>
#include <cstdint>

namespace kiv {

extern std::atomic<double> trafficRadiusNm;
extern std::atomic<std::int32_t> trafficRadiusM;  // always trafficRadiusNm × 1852 + 10000

// LATERAL_RANGE := the radius clamped into its limits, and both forms above := that value,
// so that the three always agree. The edit box is not touched.
void gf_setTrafficRadius(std::int64_t radiusNm);

} // namespace kiv
