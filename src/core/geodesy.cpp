/*
 * Computes bearings, distances and shifted positions from coordinates held in degrees, converting
 * to radians for the trigonometry. Great-circle work uses spherical formulas, while a curved
 * ground path is evaluated in flat metres and then turned back into degrees. The functions keep no
 * state between calls.
 */
#include "core/geodesy.hpp"

#include <cmath>

#include <fmt/format.h>

namespace kiv {

double LatLon::bearingTo(const LatLon& target) const {
    const double lat1 = lat * degreesToRadians;
    const double lat2 = target.lat * degreesToRadians;
    const double deltaLon = (target.lon - lon) * degreesToRadians;
    double bearing = std::atan2(std::sin(deltaLon) * std::cos(lat2),
                                std::cos(lat1) * std::sin(lat2) - std::sin(lat1) * std::cos(lat2) * std::cos(deltaLon));
    // atan2 gives -pi to pi, so due west comes out as -pi/2 and becomes 3 pi/2 here.
    if (bearing < 0) bearing += twoPi;
    return bearing;
}

// The outputs are written after the last check, so on false the caller's position and heading keep
// their old values.
bool GroundCurve::positionAt(double t, LatLon& position, double& heading) const {
    if (std::isnan(controlEast_m) || std::isnan(controlNorth_m)) return false;
    // Written as a negated range test so that a NaN time is rejected too.
    if (!(t >= t0 && t <= t1)) return false;
    const double u = (t - t0) / (t1 - t0);
    if (!(u >= 0 && u <= 1)) return false;  // also t0 == t1: no span to move along

    // The start point's Bezier weight is missing because the start is the frame's origin. Halfway,
    // at u = 0.5, the control point weighs 0.5 and the end point 0.25.
    const double a = 2 * (1 - u) * u;
    const double b = u * u;
    const double east = a * controlEast_m + b * endEast_m;
    const double north = a * controlNorth_m + b * endNorth_m;
    // A NaN or infinite offset gives no usable position.
    if (!std::isfinite(east) || !std::isfinite(north)) return false;

    // Direction of the path's derivative.
    double direction = std::atan2(2 * (1 - u) * controlEast_m + 2 * u * (endEast_m - controlEast_m),
                                  2 * (1 - u) * controlNorth_m + 2 * u * (endNorth_m - controlNorth_m));
    if (direction < 0) direction += twoPi;
    if (direction > twoPi) direction -= twoPi;

    const double latForCosine = originLat > 180 ? originLat - 360 : originLat;
    position.lat = originLat + north / metresPerDegree;
    position.lon = originLon + east / (metresPerDegree * std::cos(latForCosine * degreesToRadians));
    heading = direction;
    return true;
}

double gf_distanceNm(const LatLon& a, const LatLon& b) {
    const double latA = a.lat * degreesToRadians;
    const double latB = b.lat * degreesToRadians;
    const double halfDeltaLat = std::sin((latA - latB) / 2);
    const double halfDeltaLon = std::sin((a.lon - b.lon) * degreesToRadians / 2);
    const double h = halfDeltaLat * halfDeltaLat + std::cos(latA) * std::cos(latB) * halfDeltaLon * halfDeltaLon;
    // The haversine angle is twice the arcsine; multiplying by the diameter supplies that factor.
    // One degree along a meridian gives 60 nm.
    return std::asin(std::sqrt(h)) * earthDiameter_nm;
}

LatLon gf_destinationPoint(const LatLon& start, double bearing, double distance_ft) {
    const double arc = distance_ft * arcPerFoot_rad;
    const double lat1 = start.lat * degreesToRadians;
    const double lon1 = start.lon * degreesToRadians;
    const double lat2 = std::asin(std::sin(lat1) * std::cos(arc) + std::cos(lat1) * std::sin(arc) * std::cos(bearing));
    const double deltaLon =
        std::atan2(std::sin(bearing) * std::sin(arc) * std::cos(lat1), std::cos(arc) - std::sin(lat1) * std::sin(lat2));
    // fmod keeps the sign of its dividend, so the result can still lie outside the range: a sum of
    // 190 degrees stays 190 here and becomes -170 below.
    double lon2 = pi - std::fmod(-lon1 - deltaLon + pi, twoPi);
    if (lon2 < -pi) {
        lon2 += twoPi;
    } else if (lon2 > pi) {
        lon2 -= twoPi;
    }
    return {lat2 * radiansToDegrees, lon2 * radiansToDegrees};
}

double gf_angleDiff(double a, double b) {
    if (a < b) {
        const double d = b - a;
        return d > pi ? d - twoPi : d;
    }
    // Swapping the arguments leaves one case to wrap: from 350 to 10 degrees, the swapped call
    // turns 340 into -20, and the negation gives 20.
    if (a > b) return -gf_angleDiff(b, a);
    return 0;
}

std::string gf_latLonText(const LatLon& position) { return fmt::format("{:.6f},{:.6f}", position.lat, position.lon); }

bool gf_isPositionSet(const LatLon& position) {
    const bool latUnset = position.lat >= 0 && position.lat <= unsetLatitudeMax_deg;
    const bool lonUnset = position.lon >= 0 && position.lon <= unsetLongitudeMax_deg;
    // Both coordinates must lie in the corner, so a point on the equator at longitude 10 counts as
    // set.
    return !(latUnset && lonUnset);
}

} // namespace kiv
