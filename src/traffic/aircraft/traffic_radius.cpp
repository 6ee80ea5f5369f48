#include "traffic/aircraft/traffic_radius.hpp"

#include "airfields/parking/park_airport.hpp"
#include "core/geodesy.hpp"
#include "core/parameters/parameter_table.hpp"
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

} // namespace

void gf_setTrafficRadius(std::int64_t radiusNm) {
    LATERAL_RANGE.setValueClamped(radiusNm);
    const std::int32_t radius = LATERAL_RANGE.current;
    trafficRadiusNm = radius;
    trafficRadiusM = radius * 1852 + 10000;
}

std::int32_t gf_autoRangeNm(bool onGround, double altitude_ft, std::optional<double> distance_nm) {
    if (onGround) return groundRangeNm;
    if (altitude_ft > AUTO_RANGE_ABOVE_HEIGHT.current) return cruiseRangeNm;
    if (altitude_ft > AIRPORT_HEIGHT.current) return climbRangeNm;
    const double distance = distance_nm.value_or(10000);
    if (distance <= nearAirportNm) return groundRangeNm;
    if (distance < approachAirportNm) return static_cast<std::int32_t>(std::round(distance)) + 3;
    return climbRangeNm;
}

void gf_applyAutoRange() {
    const UserAircraftBlock user = gf_simUserAircraft();
    const ParkAirportSnapshot airport = gf_parkAirportSnapshot();
    std::optional<double> distance;
    if (!airport.icao.empty()) distance = gf_distanceNm({user.latitude, user.longitude}, airport.position);
    const std::int32_t radius = gf_autoRangeNm(userOnGround, user.altitude, distance);
    const std::int32_t before = LATERAL_RANGE.current;
    gf_setTrafficRadius(radius);
    // The RealTraffic query box follows trafficRadiusNm when it is next computed.
    if (LATERAL_RANGE.current != before) showIntValue(LATERAL_RANGE);
    autoGroundRange = AUTO_RANGE.current && radius == groundRangeNm;
}

} // namespace kiv
