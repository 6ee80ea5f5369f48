#include "traffic/motion/motion_driver.hpp"

#include "traffic/aircraft/ai_update.hpp"
#include "traffic/aircraft/aircraft_records.hpp"
#include "traffic/motion/motion_test.hpp"

#include <cmath>
#include <functional>

#include <gtest/gtest.h>

namespace kiv {
namespace {

using test::airSample;
using test::groundSample;
using test::offsetPos;
using test::placedAircraft;

class MotionFailureTest : public test::MotionTest {};

// A motion step that failed was once logged and tried again on every tick, for ever.
TEST_F(MotionFailureTest, AFailingStepDropsItsSampleAndAnAircraftThatKeepsFailingIsRemoved) {
    std::vector<PositionSample> track;
    for (int i = 0; i < 20; ++i) track.push_back(airSample(offsetPos(home_, 90, i * 1000), 5000, 200, 0, start + i * 600));
    LiveAircraft ac = placedAircraft(test::motionIdentity(AircraftCategory::large), track, false, MotionState::airborne);
    ac.identity.category = static_cast<AircraftCategory>(9); // no figures for it: every air step fails
    int ticks = 0;
    EXPECT_NO_THROW(ticks = test::driveUntil(ac, [](const LiveAircraft&) { return false; }, 10000));
    EXPECT_EQ(ac.lifeState, LifeState::removing);
    EXPECT_LT(ticks, 3000);
    EXPECT_EQ(logCount("nextPosMain: "), 3u);
    EXPECT_EQ(ac.samples.size(), 18u); // two failed samples dropped, the third failure removed it
}

TEST_F(MotionFailureTest, AGoodStepAfterAFailureStartsTheCountAgain) {
    LiveAircraft ac = placedAircraft(test::motionIdentity(AircraftCategory::large),
                                     {airSample(home_, 5000, 200, 0, start), airSample(offsetPos(home_, 90, 1000), 5000, 200, 0, start + 600)},
                                     false, MotionState::airborne);
    const AircraftCategory good = ac.identity.category;
    for (int round = 0; round < 4; ++round) {
        ac.identity.category = static_cast<AircraftCategory>(9);
        ac.samples.push_back(airSample(offsetPos(home_, 90, 2000), 5000, 200, 0, ac.samples.back().dueTick + 600));
        nextPosMain(ac); // fails: the front sample is dropped
        ac.identity.category = good;
        ac.samples.push_back(airSample(offsetPos(home_, 90, 3000), 5000, 200, 0, ac.samples.back().dueTick + 600));
        nextPosMain(ac); // works
    }
    EXPECT_EQ(ac.lifeState, LifeState::inSim);
}

// The count of failed steps was kept by hex id for ever, for every aircraft that once failed.
TEST_F(MotionFailureTest, TheFailureCountGoesWithTheAircraft) {
    const std::function<void()> removals[] = {
        [] { gf_eraseLiveAt(0); },
        [] {
            liveAcList[0].eraseAtEndOfTick = true;
            lf_updateAllLiveAc();
        },
        [] { gf_clearLiveTraffic(); },
    };
    for (std::size_t way = 0; way < std::size(removals); ++way) {
        SCOPED_TRACE(way);
        liveAcList.clear();
        liveAcList.push_back(placedAircraft(test::motionIdentity(AircraftCategory::large),
                                            {airSample(home_, 5000, 200, 0, start),
                                             airSample(offsetPos(home_, 90, 1000), 5000, 200, 0, start + 600),
                                             airSample(offsetPos(home_, 90, 2000), 5000, 200, 0, start + 1200)},
                                            false, MotionState::airborne));
        liveAcList[0].identity.category = static_cast<AircraftCategory>(9);
        nextPosMain(liveAcList[0]);
        ASSERT_EQ(gf_motionFailureCount(), 1u);
        removals[way]();
        EXPECT_TRUE(liveAcList.empty());
        EXPECT_EQ(gf_motionFailureCount(), 0u);
    }
}

// A curve that cannot be followed was once reported on every tick (a hundred lines a second).
TEST_F(MotionFailureTest, ACurveThatCannotBeFollowedIsReportedOnceAndTheAircraftGoesStraightOn) {
    const LatLon end = offsetPos(home_, 0, 100);
    LiveAircraft ac = placedAircraft(test::motionIdentity(AircraftCategory::large),
                                     {groundSample(home_, 10, start), groundSample(end, 10, start + 2000)}, true, MotionState::taxi);
    test::setNow(start + 1);
    ac.curve = {home_.lat, home_.lon, 0, 100, 0, 0.5, 30, 50}; // ends at half its parameter range
    ac.curveParamStep = 0.001;
    ac.curveParam = 0.6;
    ac.latitudeStep = (end.lat - home_.lat) / 2000;
    for (int i = 0; i < 200; ++i) moveOneTick(ac);
    EXPECT_EQ(logCount("DLH123 error in curve at index: 0.60"), 1u);
    EXPECT_EQ(logCount("error in curve"), 1u);
    EXPECT_NEAR(gf_distanceNm(home_, ac.position()) * 1852, 10, 0.1); // 200 of 2000 ticks along the line
}

} // namespace
} // namespace kiv
