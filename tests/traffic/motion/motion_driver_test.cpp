/*
 * Checks how an aircraft is led from one reported sample to the next: the speed and ticks of a
 * segment, the windows that hold its arrival near the reported time, and the movement within it.
 * nextPosMain takes the aircraft on to its next sample, and moveOneTick then applies the steps for
 * one tick. The tests set samples, windows and steps directly on the aircraft and call one of
 * these or a timing helper, so the clock moves only where a test sets it.
 */
#include "traffic/motion/motion_driver.hpp"

#include "core/parameters/parameter_table.hpp"
#include "traffic/motion/motion_test.hpp"
#include "traffic/aircraft/live_traffic_state.hpp"

#include <cmath>

#include <gtest/gtest.h>

namespace kiv {
namespace {

using test::airSample;
using test::groundSample;
using test::offsetPos;
using test::placedAircraft;
using test::setNow;

class MotionDriverTest : public test::MotionTest {
protected:
    // A first sample due at `start` is the one just reached, as the fixture's clock stands there;
    // a second one is the end of the current segment.
    LiveAircraft taxiing(std::vector<PositionSample> samples) {
        return placedAircraft(test::motionIdentity(AircraftCategory::large), samples, true, MotionState::taxi);
    }
};

TEST_F(MotionDriverTest, SegmentTimingFollowsDistanceSpeedAndTheShortestSegment) {
    const LatLon b = offsetPos(home_, 90, 0.01 * 1852);
    struct Case {
        double speed0, speed1;
        std::int32_t dueGap; // of the two samples
        std::int32_t nextDueFromNow;
        double wantSpeed, wantTicks;
    };
    // The distance is 0.01 nm. In 1000 ticks (10 s) that is 3.6 kt, in 25 ticks 144 kt, and in
    // 100000 ticks 0.036 kt, which is raised to 1.
    const Case cases[] = {
        {0, 0, 1000, 500, 3.6, 500},   // speed from distance and due gap
        {0, 0, 10, 10, 144, 25},       // gap below 25 counts as 25; a segment is at least 25 ticks
        {0, 0, 100000, -50, 1, 25},    // below 1 kt: 1 kt; a due tick in the past: 25 ticks
        {10, 20, 1000, 1000, 15, 1000}, // moving: the mean of the two speeds
    };
    for (const Case& c : cases) {
        LiveAircraft ac = taxiing({groundSample(home_, c.speed0, start), groundSample(b, c.speed1, start + c.dueGap)});
        // Sets the time left apart from the gap between the samples. In the first case the end is
        // due 500 ticks from now and the start was due 500 ticks ago: the gap of 1000 gives the
        // speed, the 500 left give the ticks.
        ac.samples[1].dueTick = start + c.nextDueFromNow;
        ac.samples[0].dueTick = ac.samples[1].dueTick - c.dueGap;
        EXPECT_NEAR(speedToNext(ac), c.wantSpeed, 0.01) << c.dueGap;
        EXPECT_DOUBLE_EQ(ticksToNextSample(ac), c.wantTicks) << c.nextDueFromNow;
    }
}

TEST_F(MotionDriverTest, ArrivalIsHeldToTheLagAndLeadWindowsUnlessTheTrackIsExtended) {
    const LatLon b = offsetPos(home_, 90, 500);
    struct Case {
        std::int32_t steps, extendBudget, wantDue;
    };
    const std::int32_t reported = start + 2000;
    // Steps count from now, so 4500 means an arrival at start + 4500. Both windows are 1000 here:
    // 2500 late is cut to 1000 late, 1900 early to 1000 early, and 500 late stays as it is. A
    // budget other than 0 marks a track the aircraft extends itself, which has no reported time to
    // keep to.
    const Case cases[] = {
        {4500, 0, reported + 1000}, // 2500 late: moved to the lead window
        {100, 0, reported - 1000},  // 1900 early: held to the lag window
        {2500, 0, start + 2500},    // within the windows
        {4500, 3, start + 4500},    // own samples are not held
    };
    for (const Case& c : cases) {
        LiveAircraft ac = taxiing({groundSample(home_, 10, start), groundSample(b, 10, reported)});
        ac.extendBudget = c.extendBudget;
        setNextSampleTime(ac, c.steps);
        EXPECT_EQ(ac.samples[1].dueTick, c.wantDue) << c.steps;
    }
}

TEST_F(MotionDriverTest, WindowsShrinkByAHundredTicksPerStepDownToTheirBase) {
    // Standing at a stop: each step toward a stop shrinks the windows.
    LiveAircraft ac = taxiing({groundSample(home_, 0, start)});
    // 45 stops for 40 steps, so that no step meets the end of the track and starts an extension.
    for (int i = 1; i <= 45; ++i) {
        PositionSample stop = groundSample(home_, 0, start + i * 100);
        stop.stopped = true;
        ac.samples.push_back(stop);
    }
    // 5000 less 40 steps of 100 is exactly the base of 1000. The lead window starts only 50 above
    // it, so its first step must end at 1000 and not at 950.
    ac.lagWindow = 5000;
    ac.leadWindow = 1050;
    for (int step = 1; step <= 40; ++step) {
        // Puts the clock at the due tick of the current stop, so that each call leaves it on time.
        setNow(ac.samples.front().dueTick);
        nextPosMain(ac);
        if (step == 1) {
            EXPECT_EQ(ac.leadWindow, 1000);
        }
        if (step == 39) {
            EXPECT_EQ(ac.lagWindow, 1100);
        }
    }
    EXPECT_EQ(ac.lagWindow, 1000);
    EXPECT_EQ(ac.leadWindow, 1000);
}

TEST_F(MotionDriverTest, ARepeatedPositionBecomesAStopAndTheAircraftStandsUntilItIsDue) {
    LiveAircraft ac = taxiing({groundSample(home_, 5, start), groundSample(home_, 5, start + 800),
                               groundSample(offsetPos(home_, 0, 100), 10, start + 2000)});
    nextPosMain(ac);
    // The first sample is used up; the second, at the same position, is now in front and has
    // become the stop.
    ASSERT_TRUE(ac.samples.front().stopped);
    EXPECT_EQ(ac.samples.front().dueTick, start + 800); // a stop keeps its reported due tick
    const LatLon before = ac.position();
    // 50 ticks are well short of the 800 until the stop is due. The positions must match exactly,
    // as a standing aircraft has no step at all, although a sample 100 m on is already queued.
    for (int i = 0; i < 50; ++i) moveOneTick(ac);
    EXPECT_EQ(ac.position().lat, before.lat);
    EXPECT_EQ(ac.position().lon, before.lon);
}

TEST_F(MotionDriverTest, HeadingTurnsTheShorterWayAndNotWithinHalfADegree) {
    struct Case {
        double heading_deg, target_deg;
        int wantSign; // +1 right, -1 left, 0 none
    };
    // From 200 to 10 the right turn is 170 degrees against 190 to the left; from 90 to 300 the
    // left turn is 150 against 210.
    const Case cases[] = {{350, 10, 1}, {10, 350, -1}, {100, 100.4, 0}, {200, 10, 1}, {90, 300, -1}};
    for (const Case& c : cases) {
        LiveAircraft ac = taxiing({groundSample(home_, 0, start)});
        ac.motionState = MotionState::parking;
        ac.heading = c.heading_deg * degreesToRadians;
        ac.targetCourse = c.target_deg * degreesToRadians;
        moveOneTick(ac);
        // Signed, positive to the right, and correct across north, where a plain subtraction would
        // be out by a full circle.
        const double turned = gf_angleDiff(c.heading_deg * degreesToRadians, ac.heading);
        if (c.wantSign == 0) {
            EXPECT_EQ(turned, 0) << c.heading_deg;
        } else {
            EXPECT_NEAR(turned, c.wantSign * ac.identity.turnRate, 1e-12) << c.heading_deg << "->" << c.target_deg;
        }
        // Heading must stay in the half-open range from 0 to a full circle, whichever way it
        // turned.
        EXPECT_GE(ac.heading, 0);
        EXPECT_LT(ac.heading, twoPi);
    }
}

TEST_F(MotionDriverTest, LongitudeStaysWithinTheDateLine) {
    const LatLon east{10, 179.9};
    LiveAircraft ac = placedAircraft(test::motionIdentity(AircraftCategory::large),
                                     {airSample(east, 30000, 450, 0, start)}, false, MotionState::airborne);
    // 179.9 + 0.3 is 180.2, which has to come out as -179.8.
    ac.longitudeStep = 0.3;
    moveOneTick(ac);
    EXPECT_NEAR(ac.longitude, -179.8, 1e-9);
}

TEST_F(MotionDriverTest, InTheAirAStopIsDroppedButARotorcraftKeepsIt) {
    const LatLon b = offsetPos(home_, 90, 3000);
    const LatLon c = offsetPos(home_, 90, 6000);
    for (AircraftCategory category : {AircraftCategory::large, AircraftCategory::rotorcraft}) {
        PositionSample stop = airSample(b, 3000, 0, 0, start + 1500);
        stop.stopped = true;
        LiveAircraft ac = placedAircraft(test::motionIdentity(category),
                                         {airSample(home_, 3000, 200, 0, start), stop, airSample(c, 3000, 200, 0, start + 3000)},
                                         false, MotionState::airborne);
        // The stop is next in line. A large aircraft cannot stand in the air, so it goes straight
        // on to the sample at c; the rotorcraft takes the stop as its target and hovers.
        nextPosMain(ac);
        const bool kept = ac.samples.front().stopped;
        EXPECT_EQ(kept, category == AircraftCategory::rotorcraft);
        if (!kept) {
            EXPECT_EQ(ac.samples.front().latitude, c.lat);
        }
    }
}

TEST_F(MotionDriverTest, AnEndedTrackRemovesTheAircraftAndLearnsASoftStandUnlessParked) {
    test::FakeParkAirport airport(home_);
    LIGHT_AIRCRAFT.current = false;
    struct Case {
        MotionState state;
        bool onGround;
        std::string wantCall;
    };
    // Both cases share one airport and its list of calls, so the parked aircraft, which must leave
    // no call, has to come first.
    const Case cases[] = {{MotionState::parked, true, ""}, {MotionState::airborne, false, "soft DLH123 air"}};
    for (const Case& c : cases) {
        PositionSample only = c.onGround ? groundSample(home_, 0, start) : airSample(home_, 2000, 120, 0, start);
        only.stopped = c.onGround;
        LiveAircraft ac = placedAircraft(test::motionIdentity(AircraftCategory::light), {only}, c.onGround, c.state);
        // With its only sample used and a budget of -1, the aircraft may add none of its own, so
        // the next step ends the track.
        ac.extendBudget = -1;
        nextPosMain(ac);
        EXPECT_EQ(ac.lifeState, LifeState::removing);
        const auto& calls = airport.calls();
        EXPECT_EQ(calls.empty() ? std::string{} : calls.back(), c.wantCall);
    }
}

} // namespace
} // namespace kiv
