#pragma once
// Distances, bearings and position shifts on a sphere whose size is set by the nautical
// mile: one nautical mile is one minute of arc. Distances are in nautical miles (feet for
// gf_destinationPoint), bearings and headings in radians clockwise from true north,
// latitudes and longitudes in degrees (north and east positive).

#include <string>

namespace kiv {

inline constexpr double degreesToRadians = 0.017453292519943295;  // pi / 180
inline constexpr double radiansToDegrees = 57.29577951308232;     // 180 / pi
inline constexpr double pi = 3.141592653589793;
inline constexpr double twoPi = 6.283185307179586;
// 2 x 10800 / pi: the earth radius is 3437.746770784939 nm, one nautical mile per arc minute.
inline constexpr double earthDiameter_nm = 6875.493541569878;
// 1 / (6076.11549 ft per nm x 10800 / pi nm per radian).
inline constexpr double arcPerFoot_rad = 4.787404208238998e-8;
// North-south metres per degree of latitude in the flat frame of GroundCurve; east-west
// uses the same value times the cosine of the latitude.
inline constexpr double metresPerDegree = 111132.95;
// A position nothing has set yet lies in this corner north-east of (0, 0).
inline constexpr double unsetLatitudeMax_deg = 0.0009;
inline constexpr double unsetLongitudeMax_deg = 0.05;

struct LatLon {
    double lat = 0;  // degrees
    double lon = 0;  // degrees

    // Initial great-circle bearing from this position to the target, 0 to 2 pi.
    double bearingTo(const LatLon& target) const;
};

// A quadratic Bezier ground path in a flat local frame whose origin is the path's start:
// it leaves the origin towards the control point and ends at the end point. Offsets are
// metres; times are in the caller's unit, only their ratio counts. A NaN control point
// means there is no curve.
struct GroundCurve {
    double originLat = 0;  // degrees
    double originLon = 0;  // degrees
    double t0 = 0;
    double endNorth_m = 0;
    double endEast_m = 0;
    double t1 = 0;
    double controlEast_m = 0;
    double controlNorth_m = 0;

    // The position and heading (radians) at time t; false when the curve has no position
    // at that time (no curve, t outside [t0, t1], or a degenerate curve).
    bool positionAt(double t, LatLon& position, double& heading) const;
};

// Great-circle (haversine) distance in nautical miles.
double gf_distanceNm(const LatLon& a, const LatLon& b);

// The position reached along the great circle that leaves `start` on `bearing` (radians)
// after `distance_ft`; the longitude ends between -180 and 180 degrees.
LatLon gf_destinationPoint(const LatLon& start, double bearing, double distance_ft);

// b - a brought into -pi to pi (for angles within one turn of each other).
double gf_angleDiff(double a, double b);

// "52.300000,4.760000"
std::string gf_latLonText(const LatLon& position);

// False for the unset position: 0 <= lat <= 0.0009 and 0 <= lon <= 0.05; true otherwise (NaN too).
bool gf_isPositionSet(const LatLon& position);

} // namespace kiv
