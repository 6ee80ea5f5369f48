/*
 * Keeps the traffic radius in LATERAL_RANGE and in two atomics derived from it, and can choose
 * that radius from the state of the user aircraft. gf_applyAutoRange collects the ground flag, the
 * altitude and the distance to the first listed airport, gf_autoRangeNm turns them into a radius,
 * and gf_setTrafficRadius stores it. The airport list is read under its mutex, and the position is
 * returned by value.
 */
#include "traffic/aircraft/traffic_radius.hpp"

#include "airfields/parking/park_airport.hpp"
#include "airfields/parking/park_airport_list.hpp"
#include "core/geodesy.hpp"
#include "core/parameters/parameter_table.hpp"
#include "traffic/realtraffic/traffic_line.hpp"
#include "traffic/simlink/user_aircraft.hpp"
#include "shared/control_values.hpp"

#include <cmath>

namespace kiv {

std::atomic<double> trafficRadiusNm{40.0};
std::atomic<std::int32_t> trafficRadiusM{40 * 1852 + 10000};
std::atomic<bool> autoGroundRange{false};

namespace {

constexpr std::int32_t groundRangeNm = 10;
constexpr std::int32_t cruiseRangeNm = 100;
constexpr std::int32_t climbRangeNm = 40;
constexpr double nearAirportNm = 7;
constexpr double approachAirportNm = 37;

// The position of the first airport of the park-airport list, the one the user is heading
// for or standing at; none while the list is empty.
std::optional<LatLon> lf_firstListedAirport() {
    const std::lock_guard lock(parkAirportMutex);
    if (parkAirports.empty()) return std::nullopt;
    return parkAirports.front().position;
}

} // namespace

void gf_setTrafficRadius(std::int64_t radiusNm) {
    LATERAL_RANGE.setValueClamped(radiusNm);
    // Read back after the clamp, so a radius outside the limits never reaches the two atomics.
    const std::int32_t radius = LATERAL_RANGE.current;
    trafficRadiusNm = radius;
    trafficRadiusM = radius * 1852 + 10000;
}

std::int32_t gf_autoRangeNm(bool onGround, double altitude_ft, std::optional<double> distance_nm) {
    if (onGround) return groundRangeNm;
    if (altitude_ft > AUTO_RANGE_ABOVE_HEIGHT.current) return cruiseRangeNm;
    if (altitude_ft > AIRPORT_HEIGHT.current) return climbRangeNm;
    // Without an airport the distance counts as 10000 nm, which ends in the 40 nm case.
    const double distance = distance_nm.value_or(10000);
    if (distance <= nearAirportNm) return groundRangeNm;
    // The 3 nm margin joins the neighbouring cases: 7.2 nm gives 10, 20.4 gives 23 and 36.8 gives
    // 40.
    if (distance < approachAirportNm) return static_cast<std::int32_t>(std::round(distance)) + 3;
    return climbRangeNm;
}

void gf_applyAutoRange() {
    const UserAircraftBlock user = gf_simUserAircraft();
    std::optional<double> distance;
    if (const std::optional<LatLon> airport = lf_firstListedAirport())
        distance = gf_distanceNm({user.latitude, user.longitude}, *airport);
    const std::int32_t radius = gf_autoRangeNm(userOnGround, user.altitude, distance);
    const std::int32_t before = LATERAL_RANGE.current;
    gf_setTrafficRadius(radius);
    if (LATERAL_RANGE.current != before) {
        showIntValue(LATERAL_RANGE);
        gf_updateQueryBox();
    }
    // Compares the radius that was asked for, not the clamped one.
    autoGroundRange = AUTO_RANGE.current && radius == groundRangeNm;
}

} // namespace kiv
