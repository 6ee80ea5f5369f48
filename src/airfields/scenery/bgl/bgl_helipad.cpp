/*
 * Turns a helipad subrecord into a stand. Fields are read first, then the position is tested, and
 * the state's number is taken only for an accepted helipad, so the names run without gaps.
 */
#include "airfields/scenery/bgl/bgl_helipad.hpp"

#include "airfields/scenery/bgl/bgl_coordinates.hpp"
#include "airfields/scenery/scan_log.hpp"

#include <algorithm>
#include <fmt/format.h>

namespace kiv {

namespace {

constexpr std::uint32_t longitudeOffset = 0x0C;
constexpr std::uint32_t latitudeOffset = 0x10;
constexpr std::uint32_t widthOffset = 0x1C;
constexpr std::uint32_t headingOffset = 0x20;

} // namespace

void lf_decodeHelipad(const bgl::BglRecord& record, BglAirport& airport, BglAirportState& state) {
    const LatLon position{bgl::lf_decodeLatitude(record.u32(latitudeOffset, "helipad latitude")),
                          bgl::lf_decodeLongitude(record.u32(longitudeOffset, "helipad longitude"))};
    const float width_m = record.f32(widthOffset, "helipad width");
    if (!bgl::lf_isUsablePosition(position)) {
        gf_addScanLogLine("lat/lon helipad incorrect (skipped): " + gf_latLonText(position));
        return;
    }
    // The insertion is also the duplicate test. Comparing doubles exactly works here because equal
    // packed values decode to equal doubles.
    if (!state.helipadPositions.emplace(position.lat, position.lon).second) {
        gf_addScanLogLine("double helipad " + airport.name + " (skipped) " + gf_latLonText(position));
        return;
    }
    BglStand stand;
    stand.name = fmt::format("helipad{}", state.helipadNumber++);
    stand.lat = position.lat;
    stand.lon = position.lon;
    stand.heading_rad = bgl::lf_headingRadians(record.f32(headingOffset, "helipad heading"));
    // A width of 20 m gives a radius of 10 m.
    stand.radius_m = static_cast<double>(width_m) / 2;
    stand.heli = true;
    airport.stands.push_back(std::move(stand));
}

} // namespace kiv
