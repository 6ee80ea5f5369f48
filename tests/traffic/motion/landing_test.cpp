/*
 * Drives single aircraft through the last part of a landing and checks the state and queued
 * simulator events that result. Builders put an aircraft on short final or in its landing roll;
 * moveOneTick then works the flare, nextPosMain the roll, and addSample the go-around. Events pile
 * up in a queue shared by the whole program, so a test takes them right after the call it
 * examines. The clock stands at `start` when a test begins, and due ticks are counted from there
 * at 100 ticks a second.
 */
#include "traffic/motion/motion_driver.hpp"

#include "traffic/motion/motion_test.hpp"
#include "traffic/aircraft/traffic_intake.hpp"
#include "traffic/aircraft/live_traffic_state.hpp"

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

namespace kiv {
namespace {

using test::airSample;
using test::groundSample;
using test::hasEvent;
using test::offsetPos;
using test::placedAircraft;

// Both builders return an aircraft that is not in liveAcList; a test that needs it there adds it
// itself.
class LandingTest : public test::MotionTest {
protected:
    // On short final: 1000 ticks to the runway point, descending at 700 fpm.
    LiveAircraft onFinal(double altitude_ft, double heightAboveGround_ft, double staticCg_ft = 10) {
        // 1500 m in 1000 ticks (10 s). The ground sample makes this segment end on the runway, so
        // the aircraft is descending to a touchdown and not to another point in the air.
        PositionSample runway = groundSample(offsetPos(home_, 90, 1500), 130, start + 1000);
        LiveAircraft ac = placedAircraft(test::motionIdentity(AircraftCategory::large),
                                         {airSample(home_, altitude_ft, 135, -700, start), runway}, false,
                                         MotionState::airborne);
        ac.identity.staticCgHeight = staticCg_ft;
        ac.approach = true;
        ac.heightAboveGround = heightAboveGround_ft;
        // Feet per tick: 700 fpm over 6000 ticks a minute is about -0.1167, the rate the aircraft
        // keeps until the first flare stage replaces it.
        ac.climbStep = -700.0 / 6000;
        ac.throttleIndex = 1;
        return ac;
    }

    // A landing roll at the speed, turned off the touchdown heading by `turned_deg`.
    LiveAircraft rolling(AircraftCategory category, double speed_kt, double turned_deg) {
        // Both samples carry the same speed, so the case's speed holds at either end of the
        // segment. The track runs due north, in line with the touchdown heading of 0.
        LiveAircraft ac = placedAircraft(test::motionIdentity(category),
                                         {groundSample(home_, speed_kt, start), groundSample(offsetPos(home_, 0, 90), speed_kt, start + 300)},
                                         true, MotionState::taxi);
        ac.landingRoll = true;
        ac.touchdownHeading = 0;
        ac.heading = turned_deg * degreesToRadians;
        ac.throttleIndex = 4;
        return ac;
    }
};

TEST_F(LandingTest, TheFlareSlowsTheDescentInFourStagesByHeightAboveTheCg) {
    LiveAircraft ac = onFinal(100, 100);
    struct Step {
        double height_ft;
        std::int32_t wantStage;
        double wantClimbStep;
    };
    // With a staticCgHeight of 10 ft the boundaries 40, 30, 20 and 13 lie 30, 20, 10 and 3 ft
    // above it. Each is tested on the boundary and 1 ft above, which shows that the boundary
    // itself belongs to the lower stage. The climb steps are 600, 450, 300 and 150 fpm of descent.
    const Step steps[] = {{41, 0, -700.0 / 6000}, {40, 1, -0.1},  {31, 1, -0.1},   {30, 2, -0.075},
                          {21, 2, -0.075},        {20, 3, -0.05}, {14, 3, -0.05},  {13, 4, -0.025}};
    // One aircraft goes through all the heights, so they must fall: each stage builds on the one
    // before.
    for (const Step& s : steps) {
        ac.heightAboveGround = s.height_ft;
        moveOneTick(ac);
        EXPECT_EQ(ac.flareStage, s.wantStage) << s.height_ft;
        EXPECT_DOUBLE_EQ(ac.climbStep, s.wantClimbStep) << s.height_ft;
        // Taken at every step, or the throttle event of 20 ft would still be found at 14 ft.
        const auto events = test::takeEventTexts();
        EXPECT_EQ(hasEvent(events, "THROTTLE_SET 0"), s.height_ft == 20) << s.height_ft;
    }
    EXPECT_TRUE(landingFlag);
}

TEST_F(LandingTest, WithAParkAirportTheFlareStartsOnTheLesserOfTheTwoHeights) {
    for (bool withAirport : {false, true}) {
        std::optional<test::FakeParkAirport> airport;
        // 400 ft less the elevation of 364 ft leaves 36 ft, under the 40 ft boundary, while the
        // reported 100 ft is well above it. The optional ends the airport with its round of the
        // loop.
        if (withAirport) airport.emplace(offsetPos(home_, 90, 2000), 364);
        LiveAircraft ac = onFinal(400, 100); // 36 ft above the airport's elevation
        moveOneTick(ac);
        EXPECT_EQ(ac.flareStage, withAirport ? 1 : 0);
    }
}

TEST_F(LandingTest, TheFlareNeverRaisesTheNoseBeyondFourDegrees) {
    LiveAircraft ac = onFinal(30, 30);
    for (int i = 0; i < 5000; ++i) moveOneTick(ac);
    EXPECT_GT(ac.flareStage, 0);
    // Nose up is negative pitch, so the limit is -4.
    EXPECT_NEAR(ac.pitch * radiansToDegrees, -4, 1e-9);
}

TEST_F(LandingTest, TheRollRetractsBelow90KnotsAndEndsAtATurnOf15Degrees) {
    struct Case {
        AircraftCategory category;
        double speed_kt, turned_deg;
        bool wantRoll;
        std::vector<std::string> want, notWanted;
    };
    // 90 kt itself already retracts, and 15 degrees itself already ends the roll. Flaps go in two
    // steps: 3072 while the roll lasts, 0 when it ends. At 14.9 degrees only the first step may
    // have happened.
    const Case cases[] = {
        {AircraftCategory::large, 95, 0, true, {}, {"SPOILERS_SET 0", "FLAPS_SET 3072"}},
        {AircraftCategory::large, 90, 0, true, {"SPOILERS_SET 0", "FLAPS_SET 3072"}, {}},
        {AircraftCategory::large, 30, 14.9, true, {"FLAPS_SET 3072"}, {"FLAPS_SET 0"}},
        {AircraftCategory::large, 30, 15, false, {"FLAPS_SET 0", "SPOILERS_SET 0", "THROTTLE_SET 0", "TAXI_LIGHTS_SET 1", "LANDING_LIGHTS_SET 0"}, {}},
        {AircraftCategory::rotorcraft, 30, 15, false, {}, {"SPOILERS_SET 0", "THROTTLE_SET 0"}},
    };
    for (const Case& c : cases) {
        LiveAircraft ac = rolling(c.category, c.speed_kt, c.turned_deg);
        nextPosMain(ac);
        EXPECT_EQ(ac.landingRoll, c.wantRoll) << c.speed_kt << " " << c.turned_deg;
        const auto events = test::takeEventTexts();
        for (const auto& e : c.want) EXPECT_TRUE(hasEvent(events, e)) << e << " at " << c.speed_kt << " " << c.turned_deg;
        for (const auto& e : c.notWanted) EXPECT_FALSE(hasEvent(events, e)) << e << " at " << c.speed_kt;
    }
}

// A landing roll whose feed reports the aircraft in the air again goes around: a take-off
// run with climb power, spoilers and take-off flaps, every light but the cabin's, and the
// aircraft lifts off and climbs away. A Rotorcraft has no spoilers; without an airborne
// report queued before the new one the roll turns into an ordinary take-off run.
TEST_F(LandingTest, ALandingRollWhoseReportsClimbAgainGoesAround) {
    struct Case {
        AircraftCategory category;
        bool lastAirborne;
        std::vector<std::string> want, notWanted;
    };
    const Case cases[] = {
        {AircraftCategory::large, true,
         {"THROTTLE_SET 11468", "SPOILERS_SET 16383", "FLAPS_SET 3072", "LANDING_LIGHTS_SET 1", "CABIN_LIGHTS_SET 0"},
         {}},
        {AircraftCategory::rotorcraft, true, {"THROTTLE_SET 11468", "CABIN_LIGHTS_SET 0"}, {"SPOILERS_SET 16383"}},
        {AircraftCategory::large, false, {"THROTTLE_SET 0", "SPOILERS_SET 0"}, {"SPOILERS_SET 16383", "THROTTLE_SET 11468"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << static_cast<int>(c.category) << (c.lastAirborne ? " airborne" : " ground"));
        // The report queued before the new one decides the outcome: in the air it makes a
        // go-around, on the ground an ordinary take-off run.
        PositionSample ahead = c.lastAirborne ? airSample(offsetPos(home_, 0, 600), 560, 120, 1200, start + 900)
                                              : groundSample(offsetPos(home_, 0, 600), 100, start + 900);
        LiveAircraft ac = placedAircraft(test::motionIdentity(c.category), {groundSample(home_, 100, start), ahead}, true,
                                         MotionState::taxi);
        ac.landingRoll = true;
        ac.touchdownHeading = 0;
        ac.heading = 0;
        ac.throttleIndex = 4;
        ac.flapsIndex = 3;
        ac.approach = true;
        // Drops whatever building the aircraft queued, so that the events below come from
        // addSample alone.
        test::takeEventTexts();
        addSample(ac, airSample(offsetPos(home_, 0, 2500), 1100, 140, 1800, start + 2200));
        EXPECT_EQ(ac.motionState, MotionState::taxi);
        // Holds for the ground case too; the two outcomes differ in their events, not in this
        // flag.
        EXPECT_TRUE(ac.takeOffRun);
        EXPECT_FALSE(ac.approach);
        EXPECT_EQ(ac.lagWindow, 3000);
        EXPECT_EQ(ac.leadWindow, 5000);
        const auto events = test::takeEventTexts();
        for (const auto& e : c.want) EXPECT_TRUE(hasEvent(events, e)) << e;
        for (const auto& e : c.notWanted) EXPECT_FALSE(hasEvent(events, e)) << e;
        const double startAltitude = ac.altitude;
        // Both conditions are needed: leaving the ground alone would not show that the aircraft
        // climbs away.
        test::driveUntil(ac, [&](const LiveAircraft& a) { return !a.onGround && a.altitude > startAltitude + 300; },
                         3000);
        EXPECT_FALSE(ac.onGround);
        EXPECT_FALSE(ac.landingRoll);
        EXPECT_GT(ac.altitude, startAltitude + 300);
    }
}

// The landing flag once stayed set for ever when the flaring aircraft was removed or went
// around before its touchdown; it now says whether any aircraft in the simulator flares.
TEST_F(LandingTest, TheLandingFlagFollowsTheAircraftThatFlare) {
    liveAcList.push_back(onFinal(30, 30));
    liveAcList.push_back(onFinal(3000, 3000));
    moveOneTick(liveAcList[0]);
    // Only stage 1, although 30 ft is also the boundary of stage 2: a first move from stage 0 does
    // not skip a stage.
    ASSERT_EQ(liveAcList[0].flareStage, 1);
    EXPECT_TRUE(gf_anyLiveAircraftFlaring(liveAcList));
    // flareStage stays as it was, so the life state alone must take the aircraft out of the
    // answer.
    liveAcList[0].lifeState = LifeState::removing; // removed during its flare
    EXPECT_FALSE(gf_anyLiveAircraftFlaring(liveAcList));
    liveAcList.erase(liveAcList.begin());
    EXPECT_FALSE(gf_anyLiveAircraftFlaring(liveAcList));
}

} // namespace
} // namespace kiv
