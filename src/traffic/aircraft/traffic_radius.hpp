#pragma once
// The traffic radius around the user aircraft, kept together with LATERAL_RANGE:
// in nautical miles, and in metres for the simulator's by-type data request.

#include <atomic>
#include <cstdint>
#include <optional>

namespace kiv {

extern std::atomic<double> trafficRadiusNm;
extern std::atomic<std::int32_t> trafficRadiusM;  // always trafficRadiusNm × 1852 + 10000
// AUTO_RANGE is on and the automatic radius chose 10 nm: the user is on the ground or
// close to the park airport, so traffic far above that airport is of no interest.
extern std::atomic<bool> autoGroundRange;

// LATERAL_RANGE := the radius clamped into its limits, and both forms above := that value,
// so that the three always agree. The edit box is not touched.
void gf_setTrafficRadius(std::int64_t radiusNm);

// The automatic radius from the user aircraft's state: 10 nm on the ground, 100 nm above
// AUTO_RANGE_ABOVE_HEIGHT, 40 nm above AIRPORT_HEIGHT, and below that 10 to 40 nm by the
// distance to the park airport. A changed LATERAL_RANGE is shown in its box.
void gf_applyAutoRange();
// The radius gf_applyAutoRange chooses for that state; distance_nm is the distance to
// the park airport, or none without one.
std::int32_t gf_autoRangeNm(bool onGround, double altitude_ft, std::optional<double> distance_nm);

} // namespace kiv
