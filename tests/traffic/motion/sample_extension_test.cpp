#include "traffic/motion/motion_driver.hpp"

#include "core/parameters/parameter_table.hpp"
#include "traffic/motion/motion_test.hpp"
#include "traffic/aircraft/traffic_intake.hpp"
#include "traffic/aircraft/live_traffic_state.hpp"
#include "traffic/aircraft/traffic_radius.hpp"

#include <cmath>

#include <gtest/gtest.h>

namespace kiv {
namespace {

using test::airSample;
using test::groundSample;
using test::offsetPos;
using test::placedAircraft;

class SampleExtensionTest : public test::MotionTest {
protected:
    ~SampleExtensionTest() override {
        trafficRadiusNm = savedRadius_;
        LIGHT_AIRCRAFT.current = LIGHT_AIRCRAFT.defaultValue;
        MAX_HOLDING_MINUTES.current = MAX_HOLDING_MINUTES.defaultValue;
        HOLDING_THRESHOLD_METERS.current = HOLDING_THRESHOLD_METERS.defaultValue;
    }

    // The speeds and altitudes of the samples the aircraft makes itself until it is removed.
    struct Made {
        std::vector<double> speeds, altitudes;
        int ticks = 0;
    };
    double savedRadius_ = trafficRadiusNm;

    Made driveToEnd(LiveAircraft& ac, int limit) {
        Made made;
        std::int32_t lastDue = -1;
        for (made.ticks = 0; made.ticks < limit; ++made.ticks) {
            if (!test::driveTick(ac)) break;
            const PositionSample& back = ac.samples.back();
            if (ac.extendBudget != 0 && back.dueTick != lastDue) {
                lastDue = back.dueTick;
                made.speeds.push_back(std::round(back.groundSpeed * 100) / 100);
                made.altitudes.push_back(back.altitude);
            }
        }
        return made;
    }
};

TEST_F(SampleExtensionTest, ATaxiingAircraftWaitsUntilItHasHeldLongerThanTheLimit) {
    MAX_HOLDING_MINUTES.current = 20;
    PositionSample here = groundSample(home_, 0, start);
    here.stopped = true;
    LiveAircraft ac = placedAircraft(test::motionIdentity(AircraftCategory::large), {here}, true, MotionState::taxi);
    const Made made = driveToEnd(ac, 22 * 6000);
    EXPECT_EQ(ac.lifeState, LifeState::removing);
    // A stop every 300 ticks; the first extension after 21 whole minutes ends it.
    EXPECT_GE(made.ticks, 21 * 6000);
    EXPECT_LT(made.ticks, 21 * 6000 + 300);
}

// A taxiing aircraft holding at the end of its track whose feed comes back with a report
// farther than HOLDING_THRESHOLD_METERS from where it waits is removed (it would jump); a
// nearer report takes it on.
TEST_F(SampleExtensionTest, AHoldingAircraftReportedFarAwayIsRemoved) {
    struct Case {
        std::int32_t threshold_m;
        double reported_m;
        bool removed;
    };
    for (const Case c : {Case{250, 245, false}, Case{250, 255, true}, Case{1000, 990, false}, Case{1000, 1010, true}}) {
        SCOPED_TRACE(::testing::Message() << c.threshold_m << " m, reported at " << c.reported_m << " m");
        HOLDING_THRESHOLD_METERS.current = c.threshold_m;
        PositionSample here = groundSample(home_, 0, start);
        here.stopped = true;
        LiveAircraft ac = placedAircraft(test::motionIdentity(AircraftCategory::large), {here}, true, MotionState::taxi);
        test::driveUntil(ac, [](const LiveAircraft& a) { return a.holding; }, 1000);
        ASSERT_TRUE(ac.holding);
        test::takeEventTexts();
        addSample(ac, groundSample(offsetPos(home_, 90, c.reported_m), 15, gf_tick() + 3000));
        EXPECT_EQ(ac.lifeState == LifeState::removing, c.removed);
        if (c.removed) {
            EXPECT_FALSE(ac.holding);
            EXPECT_EQ(ac.holdStartTick, 0);
        } else {
            EXPECT_FALSE(ac.samples.back().stopped);
        }
    }
}

TEST_F(SampleExtensionTest, ATaxiingAircraftThatBlocksAnotherIsRemovedAtOnce) {
    liveAcList.push_back(placedAircraft(test::motionIdentity(AircraftCategory::large, "AFR22", 0x3a0001),
                                        {groundSample(offsetPos(home_, 90, 30), 0, start)}, true, MotionState::taxi));
    PositionSample here = groundSample(home_, 0, start);
    here.stopped = true;
    LiveAircraft ac = placedAircraft(test::motionIdentity(AircraftCategory::large), {here}, true, MotionState::taxi);
    test::driveTick(ac);
    EXPECT_EQ(ac.lifeState, LifeState::removing);
}

TEST_F(SampleExtensionTest, ACruisingAirlinerFliesOnForEightSamplesFivePercentSlowerEachTime) {
    LiveAircraft ac = placedAircraft(test::motionIdentity(AircraftCategory::large),
                                     {airSample(home_, 35000, 400, 0, start)}, false, MotionState::airborne);
    ac.heading = 1.0;
    const Made made = driveToEnd(ac, 10000);
    EXPECT_EQ(ac.lifeState, LifeState::removing);
    const std::vector<double> want{380, 361, 342.95, 325.8, 309.51, 294.04, 279.34, 265.37};
    ASSERT_EQ(made.speeds.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(made.speeds[i], want[i], 0.011) << i;
    EXPECT_NEAR(made.ticks, 8 * 800, 300); // 8 s each, a little less as the aircraft slows
}

TEST_F(SampleExtensionTest, OnApproachTheSpeedDropsTenPercentAndThenHoldsForTheLastThree) {
    LiveAircraft ac = placedAircraft(test::motionIdentity(AircraftCategory::large),
                                     {airSample(home_, 3000, 150, -700, start)}, false, MotionState::airborne);
    ac.approach = true;
    ac.heightAboveGround = 1500;
    const Made made = driveToEnd(ac, 10000);
    const std::vector<double> want{135, 121.5, 109.35, 98.415, 88.5735, 88.5735, 88.5735, 88.5735};
    ASSERT_EQ(made.speeds.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(made.speeds[i], want[i], 0.006) << i;
    for (std::size_t i = 0; i < made.altitudes.size(); ++i) EXPECT_NEAR(made.altitudes[i], 3000 - 80.04 * (i + 1), 1e-6);
}

TEST_F(SampleExtensionTest, WhatIsNotExtrapolatedEndsAtOnce) {
    struct Case {
        AircraftCategory category;
        bool lightAircraft;
        double userDistance_nm; // < 0: user position not reported
    };
    trafficRadiusNm = 20;
    for (const Case c : {Case{AircraftCategory::light, false, -1}, Case{AircraftCategory::large, true, 19.6}}) {
        LIGHT_AIRCRAFT.current = c.lightAircraft;
        mainUserBlock = {};
        if (c.userDistance_nm >= 0) {
            const LatLon user = offsetPos(home_, 0, c.userDistance_nm * 1852);
            mainUserBlock.latitude = user.lat;
            mainUserBlock.longitude = user.lon;
        }
        LiveAircraft ac = placedAircraft(test::motionIdentity(c.category), {airSample(home_, 3000, 120, 0, start)}, false,
                                         MotionState::airborne);
        test::driveTick(ac);
        EXPECT_EQ(ac.lifeState, LifeState::removing) << c.userDistance_nm;
    }
}

TEST_F(SampleExtensionTest, ATakeOffRunWhoseFeedStopsSpeedsUpUntilItLiftsOff) {
    LiveAircraft ac = placedAircraft(test::motionIdentity(AircraftCategory::large), {groundSample(home_, 50, start)}, true,
                                     MotionState::taxi);
    ac.takeOffRun = true;
    std::vector<double> speeds;
    test::driveUntil(ac, [&](const LiveAircraft& a) {
        if (speeds.empty() || speeds.back() != a.samples.back().groundSpeed) speeds.push_back(a.samples.back().groundSpeed);
        return a.motionState == MotionState::takeOff;
    }, 5000);
    EXPECT_EQ(speeds, (std::vector<double>{80, 110, 150}));
    EXPECT_EQ(ac.motionState, MotionState::takeOff); // the climbing sample at 150 kt is the lift-off
}

// A take-off run whose feed stops is carried on by ten samples of its own (the budget of a
// first extension on the ground): faster down the runway until the climbing sample lifts
// it off, 5 % slower each in the air, and then it is removed.
TEST_F(SampleExtensionTest, ATakeOffRunWithoutFeedGetsTenSamplesOfItsOwn) {
    LiveAircraft ac = placedAircraft(test::motionIdentity(AircraftCategory::large), {groundSample(home_, 20, start)}, true,
                                     MotionState::taxi);
    ac.takeOffRun = true;
    const Made made = driveToEnd(ac, 20000);
    EXPECT_EQ(ac.lifeState, LifeState::removing);
    EXPECT_EQ(made.speeds, (std::vector<double>{40, 80, 110, 150, 142.5, 135.38, 128.61, 122.18, 116.07, 110.26}));
}

// The first own sample of a fast take-off run: 150 kt climbing at 600 fpm up to 140 kt,
// 170 kt at 1200 fpm up to 160 kt, 180 kt at 2400 fpm above.
TEST_F(SampleExtensionTest, TheFastestTakeOffRunSamples) {
    struct Case {
        double speed_kt, made_kt, madeRate_fpm;
    };
    for (const Case c : {Case{140, 150, 600}, Case{140.5, 170, 1200}, Case{160, 170, 1200}, Case{160.5, 180, 2400},
                         Case{175, 180, 2400}}) {
        SCOPED_TRACE(c.speed_kt);
        LiveAircraft ac = placedAircraft(test::motionIdentity(AircraftCategory::large),
                                         {groundSample(home_, c.speed_kt, start)}, true, MotionState::taxi);
        ac.takeOffRun = true;
        test::driveTick(ac);
        EXPECT_EQ(ac.extendBudget, 10);
        EXPECT_EQ(ac.samples.back().groundSpeed, c.made_kt);
        EXPECT_EQ(ac.samples.back().verticalRate, c.madeRate_fpm);
    }
}

// The stand of a parked live aircraft once went free at its first own sample, so that a
// second aircraft could park on it; the stand now stays occupied while it waits.
TEST_F(SampleExtensionTest, AParkedAircraftStaysAWeekAndKeepsItsStandOccupied) {
    test::FakeParkAirport airport(home_);
    const std::int32_t stand = airport.addStand("B7", home_, 90, 30);
    airport.setOccupied(stand, true);
    PositionSample here = groundSample(home_, 0, start);
    here.stopped = true;
    LiveAircraft ac = placedAircraft(test::motionIdentity(AircraftCategory::large), {here}, true, MotionState::parked);
    ac.standId = stand;
    ac.standPos = home_;
    ac.reportedAtStand = true;
    test::driveTick(ac);
    ASSERT_EQ(ac.samples.size(), 1u);
    EXPECT_TRUE(ac.samples.front().stopped);
    EXPECT_EQ(ac.samples.front().dueTick, start + 60480000);
    EXPECT_FALSE(ac.reportedAtStand);
    EXPECT_TRUE(airport.occupied(stand));
}

} // namespace
} // namespace kiv
