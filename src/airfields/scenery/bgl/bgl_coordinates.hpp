#pragma once
// The packed positions and headings of helipads and parking entries.
//   latitude  = 90 - raw x 180 / 2^29 degrees
//   longitude = raw x 360 / (3 x 2^28) - 180 degrees
// A heading in degrees becomes radians; exactly 0 is kept as 2 pi, so that a stand facing
// north is told from one whose heading was never read.

#include "core/geodesy.hpp"

#include <cstdint>

namespace kiv::bgl {

inline constexpr double nmPerMetre = 0.0005399568034557236;  // 1 / 1852

inline double lf_decodeLatitude(std::uint32_t raw) { return 90.0 - static_cast<double>(raw) * 180.0 / 536870912.0; }
inline double lf_decodeLongitude(std::uint32_t raw) {
    return static_cast<double>(raw) * 360.0 / 805306368.0 - 180.0;
}

inline double lf_headingRadians(float heading_deg) {
    if (heading_deg == 0.0f) return twoPi;
    return static_cast<double>(heading_deg) * degreesToRadians;
}

// False for a position off the globe or one that was never set.
inline bool lf_isUsablePosition(const LatLon& position) {
    if (position.lat < -90 || position.lat > 90 || position.lon < -180 || position.lon > 180) return false;
    return gf_isPositionSet(position);
}

} // namespace kiv::bgl
