/*
 * Drives the notice handling for live aircraft without a simulator: records are put straight into
 * the global liveAcList in a chosen life state, and the notices a simulator would cause are posted
 * by hand. A call of gf_SimCommands then works through the queued notices, and the tests read the
 * result from the records, the stands, the removal queue and the log. Removals are also asked for
 * directly through gf_removeAc. All of this state is global, so the fixture clears the live
 * traffic before and after each test.
 */
#include "traffic/aircraft/live_notices.hpp"

#include "airfields/parking/park_position.hpp"
#include "core/exceptions.hpp"
#include "core/log.hpp"
#include "core/parameters/parameter_table.hpp"
#include "platform/files.hpp"
#include "platform/path.hpp"
#include "support/live_traffic.hpp"
#include "support/program_window.hpp"
#include "support/sandbox.hpp"
#include "traffic/aircraft/ai_update.hpp"
#include "traffic/aircraft/aircraft_removal.hpp"
#include "traffic/aircraft/live_traffic_state.hpp"
#include "aircraftdata/livery_matching.hpp"
#include "traffic/simlink/flight_plans.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace kiv {
namespace {

class LiveNoticesTest : public ::testing::Test {
protected:
    LiveNoticesTest() {
        gf_openLogFile();
        test::installLiveTrafficData();
        gf_clearLiveTraffic();
        LOG.current = true;
    }
    ~LiveNoticesTest() override {
        gf_clearLiveTraffic();
        parkPositions.clear();
        test::clearLiveTrafficData();
        gf_closeLogFile();
    }

    // The tests use the returned reference only until the next addLive or handled notice, and go
    // through liveAcList again after that, since either may change the list.
    static LiveAircraft& addLive(std::uint32_t hexid, LifeState state, std::uint32_t objectId,
                                 const std::string& callsign = "DLH4AB") {
        AircraftIdentity identity;
        identity.callsign = callsign;
        identity.hexid = hexid;
        identity.category = AircraftCategory::large;
        // The default sample gives the record a front sample, which a test can then alter in
        // place.
        liveAcList.emplace_back(PositionSample{}, identity, 1700000000);
        liveAcList.back().lifeState = state;
        liveAcList.back().objectId = objectId;
        return liveAcList.back();
    }

    // What idOrValue, x and y hold depends on the kind. The creation notices carry the hexid in
    // idOrValue, because a record still being created has object id 0; staticCg carries the height
    // in x and the pitch in radians in y.
    static void post(SimNoticeKind kind, std::uint32_t objectId, std::uint32_t idOrValue, double x = 0, double y = 0) {
        SimNotice notice;
        notice.kind = kind;
        notice.objectId = objectId;
        notice.idOrValue = idOrValue;
        notice.x = x;
        notice.y = y;
        gf_postSimNotice(notice);
    }

    // As a member it is built before the constructor body and destroyed after the destructor body,
    // so the log file is opened and closed while the sandbox exists.
    test::Sandbox box_;
};

// A second removal of an aircraft already on its way out frees no stand and queues nothing;
// a respawning aircraft only stays out.
TEST_F(LiveNoticesTest, ARemovalIsAskedForOnce) {
    parkPositions.emplace_back("A12", std::vector<ParkPosOption>{}, 50.04, 8.56, 0, 40, false, false, false);
    parkPositions.back().standId = 3;
    parkPositions.back().occupied = true;
    addLive(0x400001, LifeState::inSim, 50).standId = 3;
    gf_removeAc(liveAcList[0]);
    EXPECT_FALSE(parkPositions[0].occupied);
    EXPECT_EQ(acRemovalQueue, (std::deque<std::uint32_t>{50}));
    EXPECT_EQ(liveAcList[0].lifeState, LifeState::removing);

    parkPositions[0].occupied = true; // another aircraft parks there meanwhile
    gf_removeAc(liveAcList[0]);
    EXPECT_TRUE(parkPositions[0].occupied);
    EXPECT_EQ(acRemovalQueue.size(), 1u);

    LiveAircraft& respawning = addLive(0x400002, LifeState::respawning, 51);
    // The same stand as the first aircraft, so freeing it by mistake would show in the occupied
    // flag.
    respawning.standId = 3;
    gf_removeAc(respawning);
    EXPECT_EQ(respawning.lifeState, LifeState::removing);
    EXPECT_TRUE(parkPositions[0].occupied);
    EXPECT_EQ(acRemovalQueue.size(), 1u);
    lf_onLiveObjectRemoved(51); // the respawn's removal confirmed: the record goes
    // The record left is object 50, whose own removal has not been confirmed yet.
    EXPECT_EQ(liveAcList.size(), 1u);

    // With object id 0 there is nothing to ask the simulator for, so the record is only marked for
    // erasure.
    LiveAircraft& buffered = addLive(0x400003, LifeState::buffered, 0);
    gf_removeAc(buffered);
    EXPECT_TRUE(liveAcList.back().eraseAtEndOfTick);
    EXPECT_EQ(acRemovalQueue.size(), 1u);
}

// Every notice of a pass is handled even when one raises: the refusal that reaches the
// limit of error 81 is raised after the others were handled, and a plan file that cannot
// be deleted is logged. The notice lock is free again.
TEST_F(LiveNoticesTest, EveryNoticeIsHandledBeforeAUserErrorIsRaised) {
    ASSERT_TRUE(gf_createFlightPlanFolder());
    for (std::uint32_t i = 0; i < maxFailedLiveries; ++i) {
        LiveAircraft& aircraft = addLive(0x400100 + i, LifeState::creationQueued, 0, fmt::format("DLH{}", i));
        // All refusals name the same title, so the limit must be reached by their number, not by
        // different liveries.
        aircraft.identity.liveryTitle = "DLH A320";
        post(SimNoticeKind::creationFailed, 0, 0x400100 + i);
    }
    LiveAircraft& leaving = addLive(0x400200, LifeState::removing, 61);
    leaving.flightPlanSent = true;
    const std::string plan = platform::joinPath(gf_flightPlanFolder(), "61.pln");
    // Writing the file makes 61.pln a folder that is not empty, which cannot be deleted like a
    // plan file.
    box_.writeFile(platform::joinPath(plan, "locked.txt"), "x"); // a folder in the plan's place
    post(SimNoticeKind::objectRemoved, 61, 0);
    // Comes after the failed deletion, to show that object 62 is still handled.
    addLive(0x400300, LifeState::removing, 62);
    post(SimNoticeKind::objectRemoved, 62, 0);

    try {
        gf_SimCommands();
        ADD_FAILURE() << "no error 81";
    } catch (const UserErrorException& e) {
        EXPECT_NE(std::string(e.what()).find("81"), std::string::npos);
    }
    EXPECT_TRUE(liveAcList.empty());
    EXPECT_NE(test::logText().find("===> lf_onLiveObjectRemoved: "), std::string::npos);
    std::unique_lock lock(noticeMutex, std::try_to_lock);
    EXPECT_TRUE(lock.owns_lock());
    EXPECT_TRUE(noticeQueue.empty());
}

TEST_F(LiveNoticesTest, StaticCgAndGroundData) {
    struct Case {
        double cg, pitchDeg;
        double wantCg, wantPitchDeg;
    };
    // Rows two and three have both values out of range: the height stays at the 9 set below, and
    // the pitch ends at 0.7 degrees.
    const Case cases[] = {{7.5, 1.0, 7.5, 1.0}, {0.5, -2.0, 9.0, 0.7}, {40, 2.6, 9.0, 0.7}, {35, -0.9, 35, -0.9}};
    for (const Case& c : cases) {
        gf_clearLiveTraffic();
        LiveAircraft& aircraft = addLive(0x400001, LifeState::inSim, 70);
        aircraft.identity.staticCgHeight = 9;
        post(SimNoticeKind::staticCg, 70, 0, c.cg, c.pitchDeg * degreesToRadians);
        gf_SimCommands();
        EXPECT_DOUBLE_EQ(liveAcList[0].identity.staticCgHeight, c.wantCg) << c.cg;
        EXPECT_NEAR(liveAcList[0].identity.staticPitch, c.wantPitchDeg * degreesToRadians, 1e-12) << c.pitchDeg;
    }
    // Every row uses the same callsign and hexid, so the last record's text also finds the line
    // logged for row two.
    EXPECT_TRUE(test::logHasLine(fmt::format("===> {}: static CG 0.5ft wrong?", liveAcList[0].identity.identityText())));

    // In the air only the height above the ground changes; on the ground the altitude follows it.
    liveAcList[0].altitude = 5000;
    post(SimNoticeKind::aiGroundData, 70, 0, 364, 4600);
    gf_SimCommands();
    EXPECT_EQ(liveAcList[0].altitude, 5000);
    EXPECT_EQ(liveAcList[0].heightAboveGround, 4600);
    liveAcList[0].onGround = true;
    post(SimNoticeKind::aiGroundData, 70, 1, 364, 0);
    gf_SimCommands();
    // The 35 is the height the last table row left on this record and 364 is the notice's x,
    // giving 399; changing the row order changes this sum.
    EXPECT_EQ(liveAcList[0].altitude, 35 + 364);
}

TEST_F(LiveNoticesTest, ACreationFailureLooksInTheListOfItsHexid) {
    AircraftIdentity parked;
    parked.callsign = "STAT1";
    parked.hexid = 10000;
    parked.liveryTitle = "DLH A320";
    staticAcList.emplace_back(parked, 0, LatLon{}, 0, false);
    addLive(10001, LifeState::creationQueued, 0).identity.liveryTitle = "DLH A321";
    // The hexids are neighbours, so only the number in the notice decides between the static and
    // the live list.
    post(SimNoticeKind::creationFailed, 0, 10000);
    gf_SimCommands();
    EXPECT_TRUE(staticAcList.empty());
    EXPECT_EQ(liveAcList.size(), 1u);
    post(SimNoticeKind::creationFailed, 0, 10001);
    gf_SimCommands();
    EXPECT_TRUE(liveAcList.empty());
    EXPECT_TRUE(gf_isFailedLivery("DLH A321"));
}

// An aircraft whose removal was decided while it was being set up stays on its way out.
TEST_F(LiveNoticesTest, ASetUpDoesNotBringBackARemovedAircraft) {
    LiveAircraft& aircraft = addLive(0x400001, LifeState::creationQueued, 0);
    aircraft.samples.front().airborne = true;
    post(SimNoticeKind::liveCreated, 80, 0x400001, 0, 3000);
    gf_SimCommands();
    ASSERT_EQ(liveAcList[0].objectId, 80u);
    gf_removeAc(liveAcList[0]);
    // The pass that took the creation notice counts as the first, so these go on to the 201st,
    // beyond the 200th in which the set-up would fall due.
    for (int i = 0; i < 200; ++i) gf_SimCommands();
    EXPECT_EQ(liveAcList[0].lifeState, LifeState::removing);
    EXPECT_EQ(acRemovalQueue, (std::deque<std::uint32_t>{80}));
}

} // namespace
} // namespace kiv
