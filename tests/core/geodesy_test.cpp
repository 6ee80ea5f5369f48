/*
 * Checks the spherical position arithmetic and the GroundCurve that moves a point along a curved
 * ground path. Positions are in degrees, bearings and headings in radians clockwise from north,
 * distances in nautical miles or, for the destination point, in feet. The expected values are
 * worked out by hand or by going one way and measuring back. The edge cases are the date line, the
 * turn through north and NaN input.
 */
#include "core/geodesy.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace kiv {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TEST(Geodesy, DistanceInNauticalMiles) {
    struct Case {
        LatLon a, b;
        double distance_nm;
    };
    const Case cases[] = {
        {{52, 4}, {53, 4}, 60},       // one degree of latitude: 60 arc minutes
        {{0, 0}, {0, 1}, 60},         // one degree of longitude on the equator
        {{52.3, 4.76}, {52.3, 4.76}, 0},
        {{60, 10}, {60, 11}, 30},     // a degree of longitude at 60 degrees north, about half
        {{0, 0}, {0, 180}, 10800},    // half the earth
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(gf_latLonText(c.a) + " " + gf_latLonText(c.b));
        // The tolerance is a thousandth of the distance, 0.06 for 60 miles. The small constant
        // keeps it above zero for two equal points.
        EXPECT_NEAR(gf_distanceNm(c.a, c.b), c.distance_nm, c.distance_nm * 1e-3 + 1e-9);
        EXPECT_NEAR(gf_distanceNm(c.b, c.a), gf_distanceNm(c.a, c.b), 1e-9);
    }
    EXPECT_NEAR(gf_distanceNm({52, 4}, {53, 4}), 60, 1e-9);
}

TEST(Geodesy, DestinationPoint) {
    const double feetPerNm = 6076.11549;
    const LatLon east = gf_destinationPoint({0, 0}, pi / 2, feetPerNm);
    EXPECT_NEAR(east.lat, 0, 1e-12);
    // One nautical mile is one arc minute, which on the equator is a sixtieth of a degree of
    // longitude.
    EXPECT_NEAR(east.lon, 1.0 / 60, 1e-9);

    const LatLon north = gf_destinationPoint({52, 4}, 0, 60 * feetPerNm);
    EXPECT_NEAR(north.lat, 53, 1e-9);
    EXPECT_NEAR(north.lon, 4, 1e-9);

    // Across the date line the longitude comes back near -180 instead of going beyond 180.
    const LatLon wrapped = gf_destinationPoint({0, 179.99}, pi / 2, 2 * feetPerNm);
    // 179.99 plus 2/60 is about 180.0233, which comes back as about -179.9767.
    EXPECT_NEAR(wrapped.lon, 179.99 + 2.0 / 60 - 360, 1e-9);
    const LatLon westward = gf_destinationPoint({10, -179.95}, 3 * pi / 2, 10 * feetPerNm);
    // The opposite crossing: ten miles west at 10 degrees north is about 0.169 degrees, so
    // -180.119 has to return as about 179.881.
    EXPECT_GT(westward.lon, 179);
    EXPECT_LE(westward.lon, 180);

    // Going there and measuring gives the distance back.
    const LatLon start{47.46, 8.55};
    const LatLon there = gf_destinationPoint(start, 1.0, 25 * feetPerNm);
    EXPECT_NEAR(gf_distanceNm(start, there), 25, 1e-6);
    EXPECT_NEAR(start.bearingTo(there), 1.0, 1e-9);
}

TEST(Geodesy, BearingFromNorthClockwise) {
    struct Case {
        LatLon to;
        double bearing;
    };
    const Case cases[] = {
        {{0, 1}, pi / 2}, {{1, 0}, 0}, {{0, -1}, 3 * pi / 2}, {{-1, 0}, pi}, {{1, 1}, pi / 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(gf_latLonText(c.to));
        // The tolerance is this wide for the diagonal case: the great circle to {1, 1} starts
        // about 0.00008 radians short of pi / 4.
        EXPECT_NEAR((LatLon{0, 0}.bearingTo(c.to)), c.bearing, 1e-4);
    }
    // A hair west of due south, where a plain atan2 gives nearly -pi; a bearing must not be
    // negative.
    EXPECT_GE((LatLon{0, 0}.bearingTo({-1, -1e-9})), 0);
}

TEST(Geodesy, AngleDifferenceTakesTheShortWay) {
    struct Case {
        double a, b, difference;
    };
    // The result is b minus a, brought into -pi to pi. From 0.1 to 6.2 that is 6.1, more than half
    // a turn, so it becomes 6.1 - twoPi, about -0.183. An exact half turn keeps its sign.
    const Case cases[] = {
        {0.1, 6.2, 6.1 - twoPi}, {6.2, 0.1, twoPi - 6.1}, {1.0, 2.0, 1.0}, {2.0, 1.0, -1.0},
        {0.0, pi, pi},           {pi, 0.0, -pi},          {1.5, 1.5, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " " << c.b);
        EXPECT_NEAR(gf_angleDiff(c.a, c.b), c.difference, 1e-12);
    }
    EXPECT_NEAR(gf_angleDiff(0.1, 6.2), -0.183, 1e-3);
}

TEST(Geodesy, PositionSetAndItsText) {
    struct Case {
        LatLon position;
        bool set;
    };
    // Unset means a small box at the origin: latitude from 0 to below 0.001 and longitude from 0
    // to 0.05. Slightly negative values already count as set, and so does NaN, so this check does
    // not rule out a broken position.
    const Case cases[] = {
        {{0, 0}, false},      {{0.0005, 0.04}, false}, {{0.0009, 0.05}, false}, {{0.001, 0}, true},
        {{-0.0001, 0}, true}, {{0, 0.051}, true},      {{0, -0.01}, true},      {{nan, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(gf_latLonText(c.position));
        EXPECT_EQ(gf_isPositionSet(c.position), c.set);
    }
    EXPECT_EQ(gf_latLonText({52.3, 4.76}), "52.300000,4.760000");
    EXPECT_EQ(gf_latLonText({-33.9461, -151.1772}), "-33.946100,-151.177200");
}

// From the origin 200 m east then bending north to an end 200 m east, 200 m north.
GroundCurve taxiCurve() {
    GroundCurve curve;
    curve.originLat = 52.3;
    curve.originLon = 4.76;
    curve.t0 = 100;
    curve.t1 = 200;
    // The control point sits at the corner, so the curve leaves due east and arrives due north.
    curve.controlEast_m = 200;
    curve.controlNorth_m = 0;
    curve.endEast_m = 200;
    curve.endNorth_m = 200;
    return curve;
}

TEST(GroundCurve, FollowsTheCurveFromStartToEnd) {
    const GroundCurve curve = taxiCurve();
    // A degree of longitude shrinks with the cosine of the latitude, here to about 0.61 of a
    // degree of latitude.
    const double metresPerDegreeEast = metresPerDegree * std::cos(52.3 * degreesToRadians);
    LatLon position;
    double heading = -1;

    ASSERT_TRUE(curve.positionAt(100, position, heading));
    EXPECT_DOUBLE_EQ(position.lat, 52.3);
    EXPECT_DOUBLE_EQ(position.lon, 4.76);
    EXPECT_NEAR(heading, pi / 2, 1e-12) << "towards the control point";

    ASSERT_TRUE(curve.positionAt(200, position, heading));
    EXPECT_NEAR(position.lat, 52.3 + 200 / metresPerDegree, 1e-12);
    EXPECT_NEAR(position.lon, 4.76 + 200 / metresPerDegreeEast, 1e-12);
    EXPECT_NEAR(heading, 0, 1e-12) << "from the control point towards the end";

    // Halfway the start, control and end points weigh 1/4, 1/2 and 1/4: east is 100 + 50 and north
    // 0 + 50. The direction there has equal east and north parts, hence pi / 4.
    ASSERT_TRUE(curve.positionAt(150, position, heading));  // u = 0.5: east 150, north 50
    EXPECT_NEAR(position.lat, 52.3 + 50 / metresPerDegree, 1e-12);
    EXPECT_NEAR(position.lon, 4.76 + 150 / metresPerDegreeEast, 1e-12);
    EXPECT_NEAR(heading, pi / 4, 1e-12);
}

TEST(GroundCurve, HasNoPositionOutsideItsTimesOrWithoutACurve) {
    const GroundCurve curve = taxiCurve();
    // Recognisable values: a refused call must leave both outputs untouched, which the end of the
    // test checks.
    LatLon position{1, 2};
    double heading = 3;
    EXPECT_FALSE(curve.positionAt(99.999, position, heading));
    EXPECT_FALSE(curve.positionAt(200.001, position, heading));
    // NaN is neither below t0 nor above t1, so a check for those two alone would let it through.
    EXPECT_FALSE(curve.positionAt(nan, position, heading));

    GroundCurve none = curve;
    none.controlNorth_m = nan;
    EXPECT_FALSE(none.positionAt(150, position, heading));
    none = curve;
    none.controlEast_m = nan;
    EXPECT_FALSE(none.positionAt(150, position, heading));

    // A curve without a time span, and one with a broken end point, give no position rather than NaN.
    GroundCurve instant = curve;
    // With t1 equal to t0 the fraction of the way would be 0 / 0, even though the time asked for
    // matches both ends.
    instant.t1 = instant.t0;
    EXPECT_FALSE(instant.positionAt(100, position, heading));
    GroundCurve broken = curve;
    broken.endNorth_m = nan;
    EXPECT_FALSE(broken.positionAt(150, position, heading));

    EXPECT_EQ(position.lat, 1);
    EXPECT_EQ(position.lon, 2);
    EXPECT_EQ(heading, 3);
}

TEST(GroundCurve, HeadingWestIsBelowTwoPi) {
    GroundCurve curve = taxiCurve();
    // Control and end point coincide, so the path is straight and halfway lies 75 m west. An atan2
    // heading would be -pi / 2 there; the expected form is 3 * pi / 2.
    curve.controlEast_m = -100;
    curve.endEast_m = -100;
    curve.endNorth_m = 0;  // a straight line west
    LatLon position;
    double heading = 0;
    ASSERT_TRUE(curve.positionAt(150, position, heading));
    EXPECT_NEAR(heading, 3 * pi / 2, 1e-12);
    EXPECT_LT(position.lon, 4.76);
}

} // namespace
} // namespace kiv
