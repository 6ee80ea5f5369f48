#include "traffic/motion/motion_driver.hpp"

#include "traffic/motion/motion_test.hpp"
#include "traffic/aircraft/live_traffic_state.hpp"

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

namespace kiv {
namespace {

using test::groundSample;
using test::hasEvent;
using test::offsetPos;
using test::placedAircraft;

class GroundMotionTest : public test::MotionTest {
protected:
    GroundMotionTest() : airport_(home_) { stand_ = airport_.addStand("A12", home_, 0, 22); }

    // A parked aircraft on the stand (heading north) whose next report lies on the bearing.
    LiveAircraft parkedLeaving(AircraftCategory category, double exitBearing_deg) {
        PositionSample atStand = groundSample(home_, 0, start);
        atStand.stopped = true;
        LiveAircraft ac = placedAircraft(test::motionIdentity(category), {atStand, groundSample(offsetPos(home_, exitBearing_deg, 80), 8, start + 3000)},
                                         true, MotionState::parked);
        ac.heading = 0;
        ac.standId = stand_;
        ac.standPos = home_;
        ac.standHeading = 0;
        ac.leaveStandPending = true;
        return ac;
    }

    // A taxiing aircraft heading north to s1 40 m ahead, then turning by `turn_deg` to s2.
    LiveAircraft taxiTurn(double turn_deg, double speed_kt = 15, std::int32_t s1Due = start + 520, double leg_m = 40) {
        const LatLon s1 = offsetPos(home_, 0, leg_m);
        const LatLon s2 = offsetPos(s1, turn_deg, 100);
        LiveAircraft ac = placedAircraft(test::motionIdentity(AircraftCategory::large),
                                         {groundSample(home_, speed_kt, start), groundSample(s1, speed_kt, s1Due),
                                          groundSample(s2, speed_kt, s1Due + 1300)},
                                         true, MotionState::taxi);
        ac.heading = 0;
        return ac;
    }

    test::FakeParkAirport airport_;
    std::int32_t stand_ = 0;
};

TEST_F(GroundMotionTest, AnExitUpTo89DegreesOffTheStandHeadingPullsOutForwardFrom90ItPushesBack) {
    struct Case {
        double bearing_deg;
        MotionState want;
    };
    for (const Case c : {Case{89, MotionState::taxi}, Case{271, MotionState::taxi}, Case{90, MotionState::pushbackTurn},
                         Case{180, MotionState::pushbackTurn}}) {
        LiveAircraft ac = parkedLeaving(AircraftCategory::large, c.bearing_deg);
        nextPosMain(ac);
        EXPECT_EQ(ac.motionState, c.want) << c.bearing_deg;
        const auto events = test::takeEventTexts();
        EXPECT_TRUE(hasEvent(events, "TAXI_LIGHTS_SET 1")) << c.bearing_deg;
        EXPECT_EQ(hasEvent(events, "ENGINE_AUTO_START 0"), c.want == MotionState::taxi) << c.bearing_deg;
        if (c.want == MotionState::taxi) {
            // Forward by one wing span along the stand heading.
            const PositionSample& out = ac.samples.front();
            EXPECT_NEAR(gf_distanceNm(home_, {out.latitude, out.longitude}), 2 * 0.0095, 1e-6);
            EXPECT_NEAR(gf_angleDiff(0, home_.bearingTo({out.latitude, out.longitude})), 0, 1e-6);
        }
    }
}

TEST_F(GroundMotionTest, AHeavyOnA22MetreStandPushesBack55MetresAt3KnotsIn3564Ticks) {
    LiveAircraft ac = parkedLeaving(AircraftCategory::heavy, 180);
    nextPosMain(ac);
    ASSERT_EQ(ac.motionState, MotionState::pushbackTurn);
    ASSERT_EQ(ac.samples.size(), 3u); // the middle sample, the point behind, the left end
    const PositionSample& behind = ac.samples[1];
    EXPECT_NEAR(gf_distanceNm(home_, {behind.latitude, behind.longitude}), 0.0297, 0.0001);
    EXPECT_NEAR(home_.bearingTo({behind.latitude, behind.longitude}) * radiansToDegrees, 180, 1e-6);
    EXPECT_EQ(behind.dueTick, start + 3564);
    EXPECT_DOUBLE_EQ(behind.groundSpeed, 3);
}

TEST_F(GroundMotionTest, APushbackWithoutAKnownDirectionGoesStraightBackAndStartsItsEngines) {
    LiveAircraft ac = parkedLeaving(AircraftCategory::heavy, 180);
    const int ticks = test::driveUntil(ac, [](const LiveAircraft& a) { return a.motionState == MotionState::engineStart; }, 20000);
    ASSERT_EQ(ac.motionState, MotionState::engineStart) << ticks;
    EXPECT_NEAR(gf_distanceNm(home_, ac.position()) * 1852, 55, 1.0);
    EXPECT_NEAR(home_.bearingTo(ac.position()) * radiansToDegrees, 180, 0.5);
    EXPECT_NEAR(ac.heading, 0, 1e-9); // pushed straight back, nose still north
    EXPECT_TRUE(hasEvent(test::takeEventTexts(), "ENGINE_AUTO_START 0"));
}

TEST_F(GroundMotionTest, TaxiTurnsAbove3DegreesUpTo160BecomeCurves) {
    struct Case {
        double turn_deg;
        bool wantCurve;
    };
    for (const Case c : {Case{2.95, false}, Case{3.1, true}, Case{90, true}, Case{160, true}, Case{161, false}}) {
        LiveAircraft ac = taxiTurn(c.turn_deg);
        nextPosMain(ac);
        EXPECT_EQ(!std::isnan(ac.curve.controlEast_m), c.wantCurve) << c.turn_deg;
    }
}

// The turn rate of a taxi curve is fitted to the ticks of its segment (m: the ticks per
// hundredth of the ticks the turn takes at the base rate). Up to 45 degrees a curve taking
// 1.2 times its ticks or more turns slower than the base rate (the least of m x 10 / turn,
// m x 30 m / segment and m), a quicker one faster (divided by m); beyond 45 degrees the
// rate grows by the lesser of m and the turn / 30 degrees.
TEST_F(GroundMotionTest, TheTurnRateOfACurveIsFittedToItsSegment) {
    struct Case {
        double turn_deg, speed_kt;
        double rateShare; // of the base turn rate
    };
    const Case cases[] = {
        {10, 15, 0.210878},  {44, 15, 0.927944},  {45, 15, 0.972973}, {46, 15, 1.533333},
        {90, 15, 1.894166},  {20, 150, 0.916201}, {45, 150, 2.164706}, {46, 150, 0.450928}, {20, 126, 3.548616},
    };
    for (const Case c : cases) {
        SCOPED_TRACE(::testing::Message() << c.turn_deg << " deg at " << c.speed_kt << " kt");
        LiveAircraft ac = taxiTurn(c.turn_deg, c.speed_kt);
        nextPosMain(ac);
        ASSERT_FALSE(std::isnan(ac.curve.controlEast_m));
        EXPECT_NEAR(ac.identity.turnRate / ac.identity.baseTurnRate, c.rateShare, 1e-6);
    }
}

TEST_F(GroundMotionTest, ASharpTurnFarAheadGetsAMiddleSampleInsteadOfACurve) {
    struct Case {
        std::int32_t s1Gap;
        bool wantMiddle;
    };
    for (const Case c : {Case{700, true}, Case{500, false}}) {
        LiveAircraft ac = taxiTurn(50, 40, start + c.s1Gap, 60);
        nextPosMain(ac);
        const bool curve = !std::isnan(ac.curve.controlEast_m);
        EXPECT_EQ(curve, !c.wantMiddle) << c.s1Gap;
        if (c.wantMiddle) {
            // The front sample is now halfway to the turn.
            EXPECT_NEAR(gf_distanceNm(home_, {ac.samples.front().latitude, ac.samples.front().longitude}) * 1852, 30, 0.1);
        }
    }
}

TEST_F(GroundMotionTest, ACurveToAStandingEndGetsTheMeanSpeedOfTheTwoSamplesBefore) {
    LiveAircraft ac = taxiTurn(90, 12);
    ac.samples[0].groundSpeed = 10;
    ac.samples[2].groundSpeed = 0;
    nextPosMain(ac);
    ASSERT_FALSE(std::isnan(ac.curve.controlEast_m));
    EXPECT_DOUBLE_EQ(ac.samples.front().groundSpeed, 11);
    EXPECT_DOUBLE_EQ(ac.groundSpeed, 11);
}

TEST_F(GroundMotionTest, TakeOffRunThrottleFollowsTheGroundSpeeds) {
    struct Case {
        double g0, g1;
        std::string want;
    };
    const Case cases[] = {{24.9, 29.9, "THROTTLE_SET 8191"}, {14.9, 19.9, "THROTTLE_SET 0"},
                          {15, 0, "THROTTLE_SET 4914"}, {25, 0, "THROTTLE_SET 16383"}, {0, 30, "THROTTLE_SET 16383"}};
    for (const Case& c : cases) {
        LiveAircraft ac = placedAircraft(test::motionIdentity(AircraftCategory::large),
                                         {groundSample(home_, c.g0, start), groundSample(offsetPos(home_, 0, 90), c.g1, start + 1000)},
                                         true, MotionState::taxi);
        ac.takeOffRun = true;
        nextPosMain(ac);
        const auto events = test::takeEventTexts();
        EXPECT_TRUE(hasEvent(events, c.want)) << c.g0 << " " << c.g1;
    }
}

TEST_F(GroundMotionTest, LiftOffNeedsAtLeast43KnotsOnTheFrontSample) {
    for (double g0 : {42.9, 43.0}) {
        PositionSample climbing = test::airSample(offsetPos(home_, 0, 90), 30, 150, 1500, start + 100);
        LiveAircraft ac = placedAircraft(test::motionIdentity(AircraftCategory::large),
                                         {groundSample(home_, g0, start), climbing}, true, MotionState::taxi);
        ac.takeOffRun = true;
        nextPosMain(ac);
        EXPECT_EQ(ac.motionState, g0 < 43 ? MotionState::taxi : MotionState::takeOff) << g0;
    }
}

// A new aircraft made on the ground (near the user's stand) once got its heading as its
// per-tick heading change and spun in place: on the ground it becomes a taxiing aircraft.
TEST_F(GroundMotionTest, ANewAircraftOnTheGroundDoesNotSpinInPlace) {
    LiveAircraft ac = placedAircraft(test::motionIdentity(AircraftCategory::large),
                                     {groundSample(home_, 8, start), groundSample(offsetPos(home_, 0, 100), 8, start + 2400)},
                                     true, MotionState::newAc);
    ac.heading = 0.3;
    ac.headingStep = ac.heading; // as a fresh record may carry it
    double widest = 0;
    test::driveUntil(ac, [&](const LiveAircraft& a) {
        widest = std::max(widest, std::abs(gf_angleDiff(0, a.heading)));
        return false;
    }, 2000);
    EXPECT_EQ(ac.motionState, MotionState::taxi);
    EXPECT_LE(widest, 0.3 + 1e-9); // turns back toward its course, never round
}

} // namespace
} // namespace kiv
