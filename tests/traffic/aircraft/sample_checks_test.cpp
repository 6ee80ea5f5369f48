#include "airfields/parking/park_position.hpp"
#include "core/geodesy.hpp"
#include "core/log.hpp"
#include "core/main_loop_state.hpp"
#include "support/sandbox.hpp"
#include "traffic/aircraft/ai_update.hpp"
#include "traffic/aircraft/sample_checks.hpp"
#include "traffic/aircraft/traffic_intake.hpp"

#include <cmath>
#include <gtest/gtest.h>

namespace kiv {
namespace {

constexpr double metre_deg = 1 / 111132.95; // of latitude

PositionSample at(double lat, double lon, double speed, std::int32_t due, bool airborne = false) {
    PositionSample sample;
    sample.latitude = lat;
    sample.longitude = lon;
    sample.groundSpeed = speed;
    sample.dueTick = due;
    sample.airborne = airborne;
    return sample;
}

LiveAircraft aircraft(const PositionSample& first, AircraftCategory category = AircraftCategory::large) {
    AircraftIdentity identity;
    identity.callsign = "DLH1";
    identity.category = category;
    identity.halfSpan = 0.0097; // 18 m
    return LiveAircraft(first, identity, 1700000000);
}

TEST(SampleChecks, StopsAndNearStops) {
    struct Case {
        const char* what;
        double dLat;
        bool takeOffRun;
        AircraftCategory category;
        bool accepted, stopped;
        double lat; // of the appended sample, offset from the last in degrees
    };
    const Case cases[] = {
        {"same place", 0, false, AircraftCategory::large, true, true, 0},
        {"same place, take-off run at 35 kt", 0, true, AircraftCategory::large, false, true, 0},
        {"0.0001 away", 0.0001, false, AircraftCategory::large, true, true, 0},
        {"0.0002 away", 0.0002, false, AircraftCategory::large, true, false, 0.0002},
        {"rotorcraft, same place", 0, true, AircraftCategory::rotorcraft, true, true, 0},
    };
    for (const Case& c : cases) {
        LiveAircraft ac = aircraft(at(50, 8, 35, 100), c.category);
        ac.takeOffRun = c.takeOffRun;
        PositionSample next = at(50 + c.dLat, 8, 10, 200);
        EXPECT_EQ(isStopSample(ac, next), c.accepted) << c.what;
        if (!c.accepted) continue;
        EXPECT_EQ(next.stopped, c.stopped) << c.what;
        EXPECT_DOUBLE_EQ(next.latitude, 50 + c.lat) << c.what;
        EXPECT_EQ(next.dueTick, 200) << c.what;
        if (c.category != AircraftCategory::rotorcraft) {
            EXPECT_EQ(next.groundSpeed, c.stopped ? 0 : 10) << c.what;
        }
    }
}

// A report `bearing_deg` from `from`, 500 m away.
PositionSample toward(const PositionSample& from, double bearing_deg, std::int32_t due,
                      bool airborne = true) {
    const LatLon p =
        gf_destinationPoint({from.latitude, from.longitude}, bearing_deg * degreesToRadians, 500 * 3.28084);
    return at(p.lat, p.lon, 200, due, airborne);
}

// How far a new report may turn away from the heading: an airborne aircraft resumes after a
// stop only below 100 degrees; on approach a report at 90 degrees or more is refused, and
// with two samples queued the last is dropped for it.
TEST(SampleChecks, TurnLimitsOfNewReports) {
    struct Case {
        const char* what;
        double bearing_deg;
        bool twoQueued;
        bool accepted;
        std::size_t queuedAfter;
    };
    const Case approach[] = {
        {"approach, 89.5", 89.5, false, true, 1},    {"approach, 90.5", 90.5, false, false, 1},
        {"two queued, 89.5", 89.5, true, true, 2},   {"two queued, 90.5", 90.5, true, true, 1},
        {"two queued, -90.5", -90.5, true, true, 1},
    };
    for (const Case& c : approach) {
        SCOPED_TRACE(c.what);
        LiveAircraft ac = aircraft(at(50, 8, 200, 100, true));
        ac.heading = 0;
        ac.approach = true;
        if (c.twoQueued) ac.samples.push_back(toward(ac.samples.front(), 0, 200));
        PositionSample next = toward(ac.samples.back(), c.bearing_deg, 300);
        EXPECT_EQ(checkNewSample(ac, next), c.accepted);
        EXPECT_EQ(ac.samples.size(), c.queuedAfter);
    }
    const std::pair<double, bool> resumes[] = {{99.5, true}, {100.5, false}, {-100.5, false}};
    for (const auto& [bearing, accepted] : resumes) {
        SCOPED_TRACE(bearing);
        LiveAircraft ac = aircraft(at(50, 8, 200, 100, true));
        ac.heading = 0;
        ac.onGround = false;
        PositionSample next = toward(ac.samples.back(), bearing, 300);
        EXPECT_EQ(resumeAfterStop(ac, next), accepted);
        ac.onGround = true;
        EXPECT_TRUE(resumeAfterStop(ac, next)) << "on the ground any turn";
    }
}

class StandChecks : public ::testing::Test {
protected:
    StandChecks() : ac_(aircraft(at(50, 8, 0, 100))) {
        gf_openLogFile();
        ac_.lifeState = LifeState::inSim;
        ac_.motionState = MotionState::parked;
        ac_.standPos = {50, 8};
        ac_.standId = 3;
    }
    ~StandChecks() override { gf_closeLogFile(); }

    bool report(double metresNorth) {
        PositionSample sample = at(50 + metresNorth * metre_deg, 8, 0, 200);
        return checkAtStand(ac_, sample);
    }

    test::Sandbox box_;
    LiveAircraft ac_;
};

TEST_F(StandChecks, AParkedAircraftStaysUntilItsReportsMoveAway) {
    EXPECT_FALSE(report(50));
    EXPECT_TRUE(ac_.reportedAtStand);
    EXPECT_FALSE(report(51)); // not 3 m farther
    EXPECT_FALSE(report(55));
    EXPECT_FALSE(report(59));
    EXPECT_TRUE(report(63)); // three in a row, 13 m beyond the first: more than half of 18 m
    EXPECT_TRUE(ac_.leaveStandPending);
    EXPECT_EQ(ac_.motionState, MotionState::parked);
}

TEST_F(StandChecks, FarReportsRemoveAndParkingAircraftGiveUp) {
    EXPECT_FALSE(report(300));
    EXPECT_EQ(ac_.lifeState, LifeState::removing);

    ac_.lifeState = LifeState::inSim;
    ac_.motionState = MotionState::parking;
    ac_.previousMotionState = MotionState::parking; // a stand radius of 170 m
    ac_.standLastDistance = 0;
    EXPECT_FALSE(report(100));
    EXPECT_TRUE(report(180));
    EXPECT_EQ(ac_.motionState, MotionState::taxi);
}

// A stop of 10 s at a holding point followed by a moving report loses its stop samples; a
// stop of 20 s is kept unless the aircraft goes on within 22 m of where it stopped.
TEST(StopSamples, ShortStopsAreDropped) {
    struct Case {
        std::int32_t stopDue;
        double nextMetres; // north and as much east
        std::size_t samples;
    };
    const Case cases[] = {{2000, 70, 3}, {3000, 70, 4}, {3000, 14, 3}};
    for (const Case& c : cases) {
        LiveAircraft ac = aircraft(at(49.999, 8, 10, 0));
        ac.motionState = MotionState::taxi;
        ac.samples.push_back(at(50, 8, 10, 1000));
        PositionSample stop = at(50, 8, 10, c.stopDue);
        stop.stopped = true;
        stop.groundSpeed = 0;
        ac.samples.push_back(stop);
        const double east_deg = c.nextMetres / (111132.95 * std::cos(50 * degreesToRadians));
        addSample(ac, at(50 + c.nextMetres * metre_deg, 8 + east_deg, 10, c.stopDue + 1000));
        EXPECT_EQ(ac.samples.size(), c.samples) << c.stopDue << " " << c.nextMetres;
        EXPECT_FALSE(ac.samples.back().stopped);
    }
}

// Leaving the stand after the engine start frees it for others.
TEST(EngineStart, LeavingTheStandFreesIt) {
    parkPositions.emplace_back("A12", std::vector<ParkPosOption>{}, 50, 8, 0, 40, false, false, false);
    parkPositions.back().standId = 3;
    parkPositions.back().occupied = true;
    LiveAircraft ac = aircraft(at(50, 8, 0, 100));
    ac.lifeState = LifeState::inSim;
    ac.motionState = MotionState::engineStart;
    ac.latitude = 50;
    ac.longitude = 8;
    ac.standId = 3;
    addSample(ac, at(50 + 10 * metre_deg, 8, 3, 200)); // still at the stand
    EXPECT_TRUE(parkPositions[0].occupied);
    EXPECT_TRUE(ac.holding);
    addSample(ac, at(50 + 60 * metre_deg, 8, 5, 300));
    EXPECT_EQ(ac.motionState, MotionState::taxi);
    EXPECT_EQ(ac.standId, 0);
    EXPECT_FALSE(parkPositions[0].occupied);
    parkPositions.clear();
}

// Leaving the stand after a landing tests once for towing: the unsigned ticks from the front
// sample's due tick plus one week must stay below the category's limit; a parked aircraft's
// front sample falls due a few seconds ahead, which is never taken for towed.
TEST(EngineStart, TheTowedTestOfALandedAircraftLeavingItsStand) {
    constexpr std::int32_t now = 500000;
    constexpr std::int32_t week_ticks = 60480000;
    struct Case {
        AircraftCategory category;
        std::int32_t dueAhead; // front sample's due tick minus now
        bool towed;
    };
    const Case cases[] = {
        {AircraftCategory::heavy, week_ticks - 360000 + 1, true},
        {AircraftCategory::heavy, week_ticks - 360000, false},
        {AircraftCategory::large, week_ticks - 150000 + 1, true},
        {AircraftCategory::large, week_ticks - 150000, false},
        {AircraftCategory::buzjets, week_ticks - 90000 + 1, true},
        {AircraftCategory::buzjets, week_ticks - 90000, false},
        {AircraftCategory::heavy, week_ticks, true},
        {AircraftCategory::heavy, week_ticks + 1, false},
        {AircraftCategory::light, week_ticks, false},
        {AircraftCategory::rotorcraft, week_ticks, false},
        {AircraftCategory::heavy, 300, false},
        {AircraftCategory::heavy, -360000, false},
    };
    mainLoopPassCount = now;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << static_cast<int>(c.category) << " " << c.dueAhead);
        for (const bool checked : {true, false}) {
            LiveAircraft ac = aircraft(at(50, 8, 0, now + c.dueAhead), c.category);
            ac.lifeState = LifeState::inSim;
            ac.motionState = MotionState::parked;
            ac.extendBudget = 3;
            ac.towedCheck = checked;
            leaveStand(ac);
            EXPECT_EQ(ac.towed, checked && c.towed);
            EXPECT_FALSE(ac.towedCheck);
            EXPECT_EQ(ac.samples.front().dueTick, now + 1);
        }
    }
    mainLoopPassCount = 0;
}

} // namespace
} // namespace kiv
