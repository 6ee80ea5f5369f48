/*
 * Puts an aircraft in the air with a short queue of samples, lets nextPosMain plan the segment to
 * the next one, and checks the plan: the changes per tick of pitch, bank, heading and height, the
 * throttle index and the events sent to the simulator. The take-off test instead runs tick by tick
 * through driveTick and driveUntil, and the last test calls isInUserFlightPath directly. The
 * pressure, the user's position and the fake park airport are state outside the aircraft that
 * steers the result.
 */
#include "traffic/motion/motion_driver.hpp"

#include "traffic/motion/motion_test.hpp"
#include "traffic/aircraft/live_traffic_state.hpp"
#include "traffic/realtraffic/rt_api_client.hpp"

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

namespace kiv {
namespace {

using test::airSample;
using test::hasEvent;
using test::offsetPos;
using test::placedAircraft;

class AirMotionTest : public test::MotionTest {
protected:
    ~AirMotionTest() override { qnhForMotion = 1013; }

    // An aircraft flying east at 200 kt from home to a point 1000 ticks ahead.
    LiveAircraft flying(AircraftCategory category, double altitude_ft, double nextAltitude_ft, double nextRate_fpm,
                        double heightAboveGround_ft) {
        // An hour has 360000 ticks, so 200 kt cover 0.556 nm or about 1029 m in 1000 ticks, which
        // matches the due tick of the second sample.
        const LatLon next = offsetPos(home_, 90, 200.0 / 360000 * 1000 * 1852);
        LiveAircraft ac = placedAircraft(test::motionIdentity(category),
                                         {airSample(home_, altitude_ft, 200, nextRate_fpm, start),
                                          airSample(next, nextAltitude_ft, 200, nextRate_fpm, start + 1000)},
                                         false, MotionState::airborne);
        ac.heightAboveGround = heightAboveGround_ft;
        return ac;
    }
    // Meant for use after nextPosMain, which drops the sample already reached and leaves the
    // target in front, 1000 ticks away; before that the result would be 0.
    double ticksLeft(const LiveAircraft& ac) const { return ac.samples.front().dueTick - start; }
};

TEST_F(AirMotionTest, PitchTargetFollowsTheNextVerticalRate) {
    struct Case {
        double rate_fpm, wantPitch_deg;
    };
    // Negative pitch is nose up. Level flight gives -3 degrees; climbs of 2400 and 4000 fpm both
    // end at the limit of -11.8. A descent of 1500 fpm lands halfway between -3 and the 2.5
    // reached at 5000 fpm.
    const Case cases[] = {{0, -3}, {2400, -11.8}, {4000, -11.8}, {-1500, -0.25}, {-5000, 2.5}};
    for (const Case& c : cases) {
        LiveAircraft ac = flying(AircraftCategory::highPerf, 5000, 5000, c.rate_fpm, 4600);
        nextPosMain(ac);
        const double target = ac.pitch + ac.pitchStep * ticksLeft(ac);
        EXPECT_NEAR(target * radiansToDegrees, c.wantPitch_deg, 1e-6) << c.rate_fpm;
    }
}

TEST_F(AirMotionTest, AHeavyChangesItsPitchByAtMostFiveThousandthsOfADegreePerTick) {
    LiveAircraft ac = flying(AircraftCategory::heavy, 5000, 5000, 2400, 4600);
    nextPosMain(ac);
    EXPECT_NEAR(ac.pitchStep * radiansToDegrees, -0.005, 1e-12);
}

// Below 1000 ft a descending aircraft away from airports is held at a small climb; near a
// park airport it must be free to descend, or it never reaches its approach configuration.
TEST_F(AirMotionTest, TheLowLevelClimbFloorDoesNotHoldUpADescentNearTheParkAirport) {
    struct Case {
        double airportDistance_nm; // < 0: no park airport
        bool wantDescent;
    };
    for (const Case c : {Case{-1, false}, Case{15, false}, Case{5, true}}) {
        std::optional<test::FakeParkAirport> airport;
        // The optional ends the fake airport's life with its case, so none is carried over into
        // the next.
        if (c.airportDistance_nm >= 0) airport.emplace(offsetPos(home_, 270, c.airportDistance_nm * 1852), 0);
        LiveAircraft ac = flying(AircraftCategory::light, 900, 800, -600, 900);
        nextPosMain(ac);
        if (c.wantDescent) {
            EXPECT_NEAR(ac.climbStep, -0.1, 1e-9) << c.airportDistance_nm;
        } else {
            // Heights change in feet per tick and a minute has 6000 ticks, so 0.2 is a climb of
            // 1200 fpm. The free descent above is the 100 ft between the samples spread over 1000
            // ticks.
            EXPECT_DOUBLE_EQ(ac.climbStep, 0.2) << c.airportDistance_nm;
        }
    }
}

TEST_F(AirMotionTest, TheLastSegmentToTheRunwayDescendsAtLeastAt601FeetPerMinute) {
    struct Case {
        std::int32_t qnh;
        double rate_fpm, heightAboveGround_ft, wantRate_fpm;
    };
    // The 7 hPa above 1013 steepen the descent by 42 fpm: -1000 becomes -1042, while -300 becomes
    // only -342 and is held at -601. At 80 ft the rate is -600 whatever was reported.
    const Case cases[] = {{1013, -300, 500, -601}, {1020, -300, 500, -601}, {1020, -1000, 500, -1042}, {1020, -1000, 80, -600}};
    for (const Case& c : cases) {
        qnhForMotion = c.qnh;
        LiveAircraft ac = flying(AircraftCategory::large, 500, 0, c.rate_fpm, c.heightAboveGround_ft);
        ac.samples[0].verticalRate = c.rate_fpm;
        // A next sample on the ground is what makes this the last segment before the runway.
        ac.samples[1].airborne = false;
        nextPosMain(ac);
        EXPECT_DOUBLE_EQ(ac.verticalSpeedFpm, c.wantRate_fpm) << c.qnh << " " << c.rate_fpm;
        EXPECT_DOUBLE_EQ(ac.climbStep, c.wantRate_fpm / 6000);
        EXPECT_TRUE(hasEvent(test::takeEventTexts(), "GEAR_SET 1"));
    }
}

TEST_F(AirMotionTest, ATurnBanksTowardTheCategoryLimitAtItsMaximumRate) {
    LiveAircraft ac = flying(AircraftCategory::light, 3000, 3000, 0, 3000);
    const LatLon next{ac.samples[1].latitude, ac.samples[1].longitude};
    // The course bends right by radiansToDegrees degrees, which is exactly one radian, so the
    // planned heading change can be compared with 1. A right turn banks negative.
    ac.samples.push_back(airSample(offsetPos(next, 90 + radiansToDegrees, 5000), 3000, 200, 0, start + 3000));
    ac.heading = 90 * degreesToRadians;
    nextPosMain(ac);
    EXPECT_NEAR(ac.headingStep * ticksLeft(ac), 1, 1e-3);
    EXPECT_NEAR(ac.bankStep * radiansToDegrees, -0.035, 1e-12); // toward -40 degrees, as fast as allowed
}

TEST_F(AirMotionTest, TheApproachConfigurationStartsAtTheCategorysHeight) {
    struct Case {
        AircraftCategory category;
        double height_ft;
        std::string wantCabin;
    };
    // The limit itself counts as approach height, and the height above ground decides: the
    // altitude is 3000 ft in all four rows.
    const Case cases[] = {{AircraftCategory::buzjets, 2050, "CABIN_LIGHTS_SET 0"},
                          {AircraftCategory::buzjets, 2051, "CABIN_LIGHTS_SET 1"},
                          {AircraftCategory::light, 625, "CABIN_LIGHTS_SET 0"},
                          {AircraftCategory::light, 626, "CABIN_LIGHTS_SET 1"}};
    for (const Case& c : cases) {
        LiveAircraft ac = flying(c.category, 3000, 3000, 0, c.height_ft);
        nextPosMain(ac);
        const auto events = test::takeEventTexts();
        EXPECT_TRUE(hasEvent(events, c.wantCabin)) << c.height_ft;
    }
}

// In cruise a descent of 250 fpm or more takes the throttle back from climb power; a faster
// climb than 400 fpm gives it again.
TEST_F(AirMotionTest, TheCruiseThrottleFollowsTheVerticalRate) {
    struct Case {
        double rate_fpm;
        std::int32_t throttleBefore;
        std::int32_t throttleAfter;
    };
    // Index 3 is climb power. The first two rows show that -250 fpm already reduces it and -249
    // does not; the last two that 401 fpm restores it and 400 does not.
    const Case cases[] = {{-250, 3, 2}, {-249, 3, 3}, {401, 4, 3}, {400, 4, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate_fpm);
        LiveAircraft ac = flying(AircraftCategory::large, 5000, 5000, c.rate_fpm, 5000);
        ac.samples[0].verticalRate = c.rate_fpm;
        ac.throttleIndex = c.throttleBefore;
        nextPosMain(ac);
        EXPECT_EQ(ac.throttleIndex, c.throttleAfter);
    }
}

TEST_F(AirMotionTest, ADescentNearTheParkAirportConfiguresTheApproach) {
    test::FakeParkAirport airport(offsetPos(home_, 90, 8 * 1852), 0);
    LiveAircraft ac = flying(AircraftCategory::large, 1800, 1500, -800, 1800);
    ac.samples[0].verticalRate = -800;
    // A stand left over from before; the approach must give it up, which the check for standId 0
    // shows.
    ac.standId = 3;
    ac.standPos = home_;
    nextPosMain(ac);
    EXPECT_TRUE(ac.approach);
    EXPECT_EQ(ac.standId, 0);
    EXPECT_EQ(ac.lagWindow, 3000);
    ASSERT_FALSE(coupledCallsignList.empty());
    EXPECT_EQ(coupledCallsignList.back(), ac.identity.hexid);
    const auto events = test::takeEventTexts();
    for (const char* want : {"THROTTLE_SET 4914", "FLAPS_SET 16383", "GEAR_SET 1"}) EXPECT_TRUE(hasEvent(events, want)) << want;
}

TEST_F(AirMotionTest, AfterLiftOffTheGearComesUp500TicksLaterAndTheClimbOutEndsAirborne) {
    const LatLon runwayEnd = offsetPos(home_, 0, 60);
    PositionSample s0 = test::groundSample(home_, 140, start);
    std::vector<PositionSample> climb{s0};
    for (int i = 1; i <= 12; ++i)
        climb.push_back(airSample(offsetPos(runwayEnd, 0, i * 700), i * 150.0, 160, 500, start + i * 900));
    // Replaces the first climb sample with one just 50 ticks away at 20 ft, so that the aircraft
    // lifts off on the very first tick and the gear delay can be counted from 0.
    climb[1] = airSample(runwayEnd, 20, 150, 500, start + 50);
    LiveAircraft ac = placedAircraft(test::motionIdentity(AircraftCategory::large), climb, true, MotionState::taxi);
    ac.takeOffRun = true;
    ac.identity.rotationTicks = 200;
    int gearUpAt = -1;
    for (int tick = 0; tick < 3000 && gearUpAt < 0; ++tick) {
        ASSERT_TRUE(test::driveTick(ac));
        if (hasEvent(test::takeEventTexts(), "GEAR_SET 0")) gearUpAt = tick;
    }
    EXPECT_EQ(gearUpAt, 499); // lift-off on tick 0: the 500th tick of the climb-out
    // The height is set by hand rather than flown up to; the climb-out then has to end within 2000
    // ticks.
    ac.heightAboveGround = 900;
    test::driveUntil(ac, [](const LiveAircraft& a) { return a.motionState == MotionState::airborne; }, 2000);
    EXPECT_EQ(ac.motionState, MotionState::airborne);
    EXPECT_FALSE(ac.onGround);
    // As nose up is negative, this asks for at least the nose-up attitude of climbPitch.
    EXPECT_LE(ac.pitch, ac.identity.climbPitch + 1e-9);
}

TEST_F(AirMotionTest, AnAircraftInTheUsersFlightPathIsHeldBack) {
    mainUserBlock.latitude = home_.lat;
    mainUserBlock.longitude = home_.lon;
    mainUserBlock.altitude = 5000;
    struct Case {
        double altitude_ft, passing_ft;
        bool want;
    };
    // The user is at 5000 ft. The first case has the right course but is 3000 ft too high, the
    // last is level with the user but passes too far to the side.
    for (const Case c : {Case{8000, 3000, false}, Case{5000, 3000, true}, Case{5000, 4500, false}}) {
        // 5 nm north of the user, on a course that passes the user at `passing_ft`.
        const LatLon p = offsetPos(home_, 0, 5 * 1852);
        LiveAircraft ac = placedAircraft(test::motionIdentity(AircraftCategory::large),
                                         {airSample(p, c.altitude_ft, 250, 0, start)}, false, MotionState::newAc);
        // A course of pi leads due south, straight over the user. The arcsine turns it until the
        // closest point is passing_ft away: 3000 ft over 30381 ft is about 5.7 degrees.
        ac.targetCourse = pi + std::asin(c.passing_ft / (5 * 6076.11549));
        EXPECT_EQ(isInUserFlightPath(ac), c.want) << c.altitude_ft << " " << c.passing_ft;
    }
}

} // namespace
} // namespace kiv
