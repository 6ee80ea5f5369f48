#include "app/main_loop.hpp"

#include "airfields/parking/parking_state.hpp"
#include "shared/exit_request.hpp"
#include "app/startup.hpp"
#include "core/main_loop_state.hpp"
#include "core/parameters/parameter_table.hpp"
#include "support/program_window.hpp"
#include "shared/parking_controls.hpp"
#include "support/sim_link_fixture.hpp"
#include "traffic/aircraft/aircraft_records.hpp"
#include "traffic/aircraft/live_traffic_state.hpp"
#include "traffic/realtraffic/rt_api_client.hpp"
#include "traffic/realtraffic/traffic_handover.hpp"
#include "traffic/simlink/sim_link_state.hpp"
#include "traffic/simlink/sim_queues.hpp"
#include "traffic/simlink/user_aircraft.hpp"
#include "ui/commands.hpp"
#include "ui/edit_boxes.hpp"
#include "shared/main_window.hpp"
#include "shared/status_line.hpp"
#include "ui/time_shift.hpp"

#include <thread>

#include <gtest/gtest.h>

namespace kiv {
namespace {

using test::countLogLines;
using test::logHasLine;

// The passes of the main loop on the test thread, with the simulator link connected to a
// stand-in world with a running flight.
class MainLoopTest : public test::SimLinkFixture {
protected:
    MainLoopTest() {
        connect();
        secondCounter = 0;
        flightNotRunning = false;
        parkingCollectPhase = false;
        reevaluateRequested = false;
        readerError = false;
        userClosed = false;
        gf_setMainLoopRunning(true);
    }
    ~MainLoopTest() override { readerError = false; }

    // The pass that handles simulator second c.
    static bool second(int c) {
        secondCounter = c - 1;
        secondTickPending = true;
        return lf_workSKVN();
    }
    static bool running() {
        const std::lock_guard lock(trafficHandOverMutex);
        return mainLoopRunning;
    }
};

TEST_F(MainLoopTest, APassWithoutASecondOnlyMovesTheAircraft) {
    ASSERT_TRUE(simRunning);
    secondCounter = 7;
    secondTickPending = false;
    EXPECT_TRUE(lf_workSKVN());
    EXPECT_EQ(secondCounter.load(), 7);
    EXPECT_TRUE(second(8));
    EXPECT_EQ(secondCounter.load(), 8);
    EXPECT_FALSE(secondTickPending);
}

// The reader error becomes an exit at the next multiple of 30 seconds, not earlier.
TEST_F(MainLoopTest, AReaderErrorEndsTheProgramAtTheNextHalfMinute) {
    readerError = true;
    EXPECT_TRUE(second(29));
    EXPECT_FALSE(exitInProgress.load());
    EXPECT_TRUE(second(30));
    EXPECT_TRUE(logHasLine("Error 1001: RT error"));
    EXPECT_EQ(exitCode.load(), ExitCode::systemError);
    // The loop ends at the next simulator second.
    EXPECT_FALSE(second(31));
    EXPECT_TRUE(waitForExitEnd());
}

// The renewal count-down every minute, the daily end of the counter.
TEST_F(MainLoopTest, TheMinuteHourAndDayWorkFollowTheCounter) {
    struct Case {
        int c;
        int minutesToRenewal;
        int counterAfter;
    };
    for (const Case& k : {Case{60, 19, 60}, Case{1140, 1, 1140}, Case{1200, 20, 1200}, Case{86400, 20, 0}}) {
        SCOPED_TRACE(k.c);
        mainWindow.minutesToRenewal = -1;
        EXPECT_TRUE(second(k.c));
        EXPECT_EQ(mainWindow.minutesToRenewal.load(), k.minutesToRenewal);
        EXPECT_EQ(secondCounter.load(), k.counterAfter);
    }
    EXPECT_TRUE(logHasLine(
        "******************************* live traffic livery matching summary *******************************"));
}

// The work due at each simulator second: the 15-second work (with the 30-second work at
// multiples of 30), and the 16- and 61-second work only in seconds that are not multiples
// of 15.
TEST_F(MainLoopTest, TheScheduleRunsTheWorkDueAtEachSecond) {
    struct Case {
        int c;
        bool every15; // the 15-second work: the reader's reference position follows the user
        bool every30; // the 30-second work: a raised matching depth is taken
        bool parkCheck;
        bool twins;
    };
    const Case cases[] = {
        {30, true, true, false, false},   {32, false, false, true, false},  {45, true, false, false, false},
        {61, false, false, false, true},  {122, false, false, false, true}, {240, true, true, false, false},
        {915, true, false, false, false}, {976, false, false, true, true},  {977, false, false, false, false},
    };
    userOnGround = true;
    mainUserBlock.latitude = 50.0379;
    mainUserBlock.longitude = 8.5622;
    gf_setUserAircraftPosition({{50.0379, 8.5622}, 364});
    AircraftIdentity liveIdentity;
    liveIdentity.callsign = "DLH4AB";
    // Standing at its stand, with reports due long after the test.
    PositionSample sample;
    sample.latitude = 50.5; // far from the user: no collision check removes either
    sample.longitude = 9.5;
    sample.airborne = false;
    sample.stopped = true;
    sample.dueTick = 1'000'000'000;
    LiveAircraft& live = liveAcList.emplace_back(sample, liveIdentity, 0.0);
    live.samples = {sample, sample};
    live.latitude = sample.latitude;
    live.longitude = sample.longitude;
    live.onGround = true;
    live.lifeState = LifeState::inSim;
    live.objectId = 40;
    AircraftIdentity twinIdentity;
    twinIdentity.callsign = "DLH4AB*";
    for (const Case& k : cases) {
        SCOPED_TRACE(k.c);
        staticAcList.clear();
        StaticAircraft& twin = staticAcList.emplace_back(twinIdentity, 0, LatLon{50.5, 9.5}, 0.0, false);
        twin.lifeState = LifeState::inSim;
        twin.objectId = 41;
        {
            const std::lock_guard lock(trafficReader.boxMutex);
            trafficReader.referencePos = {};
        }
        matchingDepthRaised = true;
        gf_clearStatus();
        mainLoopPassCount = 50; // a pass that does not take the user position from the simulator
        EXPECT_TRUE(second(k.c));
        {
            const std::lock_guard lock(trafficReader.boxMutex);
            EXPECT_EQ(trafficReader.referencePos.lat != 0, k.every15);
        }
        EXPECT_EQ(!matchingDepthRaised, k.every30);
        EXPECT_EQ(test::infoText() == "User aircraft on the ground, no airport in sight", k.parkCheck);
        EXPECT_EQ(staticAcList.front().lifeState == LifeState::removing, k.twins);
    }
    matchingDepthRaised = false;
    liveAcList.clear();
    staticAcList.clear();
    acRemovalQueue.clear();
    userOnGround = false;
}

// A re-evaluation runs in two phases 15 seconds apart; in the first the reader collects
// what it sees and the parking controls are locked.
TEST_F(MainLoopTest, AParkingReevaluationRunsInTwoPhases) {
    parkingActive = true;
    INITIAL_LOAD_ONLY.current = false;
    EXPECT_TRUE(second(1200));
    EXPECT_TRUE(reevaluateRequested);
    EXPECT_FALSE(parkingCollectPhase);
    EXPECT_TRUE(second(1215));
    EXPECT_TRUE(parkingCollectPhase);
    EXPECT_TRUE(trafficReader.collectSeen);
    EXPECT_TRUE(parkingRunning);
    EXPECT_TRUE(second(1230));
    EXPECT_FALSE(parkingCollectPhase);
    EXPECT_FALSE(reevaluateRequested);
    EXPECT_FALSE(parkingRunning);
    parkingActive = false;
}

// A pause of the flight: one line, no per-second work, no hand-over; the first simulator
// second after it resumes both.
TEST_F(MainLoopTest, APauseStopsTheScheduleAndTheHandOverUntilTheFlightResumes) {
    secondCounter = 40;
    simRunning = false;
    for (int pass = 0; pass < 250; ++pass)
        ASSERT_TRUE(lf_workSKVN());
    EXPECT_EQ(test::logText().find(" Flight not running\n") != std::string::npos, true) << test::logText();
    EXPECT_EQ(secondCounter.load(), 40);
    EXPECT_FALSE(running());
    EXPECT_TRUE(flightNotRunning);
    simRunning = true;
    secondTickPending = true;
    EXPECT_TRUE(lf_workSKVN());
    EXPECT_NE(test::logText().find(" Flight resumed\n"), std::string::npos);
    EXPECT_EQ(secondCounter.load(), 41);
    EXPECT_TRUE(running());
    // An exit asked for during a pause ends the loop after the next pass.
    simRunning = false;
    userClosed = true;
    EXPECT_FALSE(lf_workSKVN());
    userClosed = false;
}

// The shift follows the simulator clock against the wall clock, also while the program's
// "now" follows the data time of a shifted feed.
TEST_F(MainLoopTest, TheSimulatorClockSetsTheShiftAgainstTheWallClock) {
    const long long wall = platform::utcSeconds();
    rtProfessional = true;
    SIM_TIME.current = true;
    timeShiftActive = true;
    trafficReader.dataTime = static_cast<double>(wall - 3 * 3600);
    simEpochSeconds = wall - 2 * 3600 - 30;
    simTimeApplied = 0;
    lf_everySecond();
    EXPECT_EQ(trafficReader.toffset.load(), 120);
    EXPECT_EQ(simTimeApplied.load(), wall - 2 * 3600 - 30);
    // A jump of less than 30 seconds is not followed.
    simEpochSeconds = wall - 3600;
    simTimeApplied = wall - 3600 - 20;
    lf_everySecond();
    EXPECT_EQ(trafficReader.toffset.load(), 120);
    rtProfessional = false;
    SIM_TIME.current = false;
    timeShiftActive = false;
}

TEST(SimClockShift, IsTheWholeMinutesTheSimulatorIsBehind) {
    const long long now = 1'700'000'000;
    const std::pair<long long, int> cases[] = {
        {now, 0}, {now + 3600, 0}, {now - 59, 0}, {now - 7200, 120}, {now - 7199, 119}, {now - 60LL * 50000, 40320}};
    for (const auto& [sim, minutes] : cases)
        EXPECT_EQ(gf_simClockShiftMinutes(sim, now), minutes) << now - sim;
}

// The loop makes its passes until an exit is asked for; it then ends at the next simulator
// second and closes the hand-over.
TEST_F(MainLoopTest, TheLoopEndsAtTheNextSecondAfterAnExitRequest) {
    std::atomic<bool> ended{false};
    std::thread loop([&ended] {
        mainLoop();
        ended = true;
    });
    ASSERT_TRUE(test::waitUntil([] { return running(); }));
    const std::int32_t passes = mainLoopPassCount;
    ASSERT_TRUE(test::waitUntil([passes] { return mainLoopPassCount > passes + 5; }));
    userClosed = true;
    EXPECT_FALSE(test::waitUntil([&ended] { return ended.load(); }, std::chrono::milliseconds(100)));
    secondTickPending = true;
    EXPECT_TRUE(test::waitUntil([&ended] { return ended.load(); }));
    loop.join();
    EXPECT_FALSE(running());
    userClosed = false;
}

} // namespace
} // namespace kiv
