/*
 * Checks what the exit leaves behind after a restart and after a final end: log lines, saved
 * parameters, global state and the messages posted to the window. runExit puts the exit flag and
 * code in place and calls FinalExit directly, and the clock reports each wait to the fixture,
 * where a test can record the status text, make a newer request or let the wait fail. A restart
 * that goes through posts WM_APP_START_WORKER and an end of the program posts WM_APP_FINAL_EXIT,
 * so the tests count both. The readers, parameters and flags are globals, so a test that runs
 * several exits sets them again before each one.
 */
#include "app/final_exit.hpp"

#include "shared/exit_request.hpp"
#include "airfields/airportfiles/apf_locations.hpp"
#include "airfields/parking/park_apf_loading.hpp"
#include "airfields/scenery/airport_table.hpp"
#include "core/downloader.hpp"
#include "core/log.hpp"
#include "app/main_loop.hpp"
#include "core/main_loop_state.hpp"
#include "app/install_detection.hpp"
#include "core/sim_install.hpp"
#include "traffic/simlink/sim_link_state.hpp"
#include "traffic/simlink/sim_queues.hpp"
#include "traffic/simlink/user_aircraft.hpp"
#include "ui/aircraft_requests.hpp"
#include "ui/commands.hpp"
#include "core/parameters/parameter_file.hpp"
#include "core/parameters/parameter_table.hpp"
#include "core/program_folders.hpp"
#include "platform/files.hpp"
#include "support/program_sandbox.hpp"
#include "support/airport_files.hpp"
#include "support/program_window.hpp"
#include "support/standin_server.hpp"
#include "core/transfer_limits.hpp"
#include "traffic/aircraft/traffic_radius.hpp"
#include "traffic/realtraffic/rt_api_client.hpp"
#include "traffic/simlink/flight_plans.hpp"
#include "shared/main_window.hpp"
#include "shared/status_line.hpp"
#include "ui/time_shift.hpp"

#include <atomic>
#include <functional>
#include <set>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace kiv {
namespace {

using test::infoText;

using test::logHasLine;
using test::savedParameter;

// FinalExit runs on the test thread on a watched manual clock (its waits take no time)
// and ends at a stand-in main window.
class FinalExitTest : public ::testing::Test {
protected:
    // What gf_requestExit does before it starts the exit thread.
    static void runExit(ExitCode code, std::int32_t delay) {
        // The flag is taken before the code is written, the same order as in the raced requester
        // further down.
        exitInProgress = true;
        exitCode = code;
        FinalExit(delay);
    }

    // The status texts shown when the exit slept, in order.
    std::vector<std::string> statusAtSleeps() {
        // Copied under the lock, because an exit started through gf_requestExit runs on a thread
        // of its own and may report a sleep at the same time.
        std::lock_guard lock(sleepsMutex_);
        return statusAtSleeps_;
    }

    test::ProgramSandbox box_;
    // Declared before clock_, as are the mutex and the list: members are destroyed in reverse
    // order, so the clock and its callback go before anything the callback uses.
    std::function<void()> onSleep_; // runs at every sleep of the exit
    std::mutex sleepsMutex_;
    std::vector<std::string> statusAtSleeps_;
    test::WatchedClock clock_{[this](std::chrono::nanoseconds) {
        {
            // The lock ends with this block, before onSleep_ runs, so a hook may call
            // statusAtSleeps, take its time or throw without holding the mutex.
            std::lock_guard lock(sleepsMutex_);
            statusAtSleeps_.push_back(infoText());
        }
        // An exception from the hook leaves through the wait that called it, which is how a test
        // makes the exit itself fail.
        if (onSleep_) onSleep_();
    }};
    test::MainWindowStandIn window_;
};

TEST_F(FinalExitTest, ARestartCountsDownAndStartsAgain) {
    // The folder and the reader error exist only so that their disappearance can be seen at the
    // end.
    gf_createFlightPlanFolder();
    readerError = true;
    runExit(ExitCode::restart, 15);
    EXPECT_TRUE(logHasLine("Exiting: RESTART"));
    EXPECT_TRUE(logHasLine("Prepare for a restart ..."));
    // The text is followed by its own line end and five empty lines.
    EXPECT_NE(test::logText().find("\nRestarting after 15 seconds\n\n\n\n\n\n"), std::string::npos);
    std::vector<std::string> expected;
    // Runs from 15 down to 2 and gives 14 texts. The last one is added by itself because it has
    // the singular "second".
    for (int left = 15; left > 1; --left)
        expected.push_back(fmt::format("Restarting after {} seconds", left));
    expected.push_back("Restarting after 1 second");
    const std::vector<std::string> shown = statusAtSleeps();
    // Stops the test here when there are too few sleeps, since end() - 15 would then point before
    // the start of the list.
    ASSERT_GE(shown.size(), expected.size());
    // Only the last 15 sleeps are compared, which leaves room for waits earlier in the exit. Each
    // text must have been on show at exactly one sleep.
    EXPECT_EQ(std::vector<std::string>(shown.end() - 15, shown.end()), expected);
    EXPECT_FALSE(logHasLine("Restarting after 1 second")); // the count-down is not logged
    EXPECT_EQ(window_.count(WM_APP_START_WORKER), 1u);
    EXPECT_EQ(window_.count(WM_APP_FINAL_EXIT), 0u);
    // The restarting flag outlives the exit, while the exit flag and code go back to their idle
    // values so that the next request can take them.
    EXPECT_TRUE(restarting.load());
    EXPECT_FALSE(exitInProgress.load());
    EXPECT_EQ(exitCode.load(), ExitCode::notYetSet);
    EXPECT_FALSE(readerError.load());
    EXPECT_FALSE(platform::exists(gf_flightPlanFolder()));
}

// A restart asked for the moment a restart's exit gives the exit flag back keeps its code.
// The two stores of the hand-over lie next to each other, so a request lands between them
// only now and then: many hand-overs are raced.
TEST_F(FinalExitTest, ARequestRightAfterTheHandOverKeepsItsCode) {
    // Flag and code are set here and not through runExit: they must be in place before the
    // requester starts, or it would find the flag free at once.
    for (int round = 0; round < 300; ++round) {
        exitInProgress = true;
        exitCode = ExitCode::restartIpp;
        std::atomic<bool> asked{false};
        std::thread requester([&asked] {
            // Spins without a pause, so that the request follows the release of the flag as
            // closely as possible.
            while (exitInProgress.load()) {
            }
            // What gf_requestExit does before it starts the exit's thread.
            if (!exitInProgress.exchange(true)) {
                // If FinalExit released the flag first and reset the code afterwards, its
                // notYetSet could land on top of this value. The code therefore has to be reset
                // before the flag is given back.
                exitCode = ExitCode::restart;
                asked = true;
            }
        });
        FinalExit(0);
        // After the join both threads have made their stores, so the code read below is the final
        // one.
        requester.join();
        ASSERT_TRUE(asked.load());
        ASSERT_EQ(exitCode.load(), ExitCode::restart) << "round " << round;
    }
}

// The error is shown first so that the restart has something to clear.
TEST_F(FinalExitTest, ARestartWithoutDelayStartsAtOnce) {
    gf_showError("something failed");
    runExit(ExitCode::restartIpp, 0);
    EXPECT_EQ(mainWindow.errorText, "");
    // Searches for the text without a number, so a count-down of any length would be noticed.
    EXPECT_FALSE(test::logText().find("Restarting after") != std::string::npos);
    EXPECT_FALSE(logHasLine("Prepare for a restart ..."));
    EXPECT_EQ(window_.count(WM_APP_START_WORKER), 1u);
}

// Closing the window during a restart's count-down: the count-down stops, the restart
// posts nothing, and the close request ends the program.
TEST_F(FinalExitTest, ANewerRequestEndsTheCountDown) {
    // The count-down shows 30, 29 and then 28, so the request comes at its third sleep. It goes
    // through gf_requestExit, which starts a second exit on its own thread while the restart is
    // still inside FinalExit.
    onSleep_ = [] {
        if (infoText() == "Restarting after 28 seconds") gf_requestExit(ExitCode::userClosedSim, 0);
    };
    runExit(ExitCode::restart, 30);
    // runExit returns when the restart gives up, which may be before the other thread is done, so
    // the message has to be waited for.
    ASSERT_TRUE(window_.waitFor(WM_APP_FINAL_EXIT, 1));
    EXPECT_TRUE(logHasLine("Exiting: USER CLOSED SIM"));
    EXPECT_TRUE(logHasLine("User closed SKVN_P3D"));
    EXPECT_FALSE(restarting.load());
    // Real time, not the manual clock: a start message posted late by the abandoned restart gets
    // 100 ms to arrive before the count.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(window_.count(WM_APP_START_WORKER), 0u);
    EXPECT_EQ(window_.count(WM_APP_FINAL_EXIT), 1u);
}

// Both codes restart the program, but ExitCode::restart turns the two scans off and
// ExitCode::restartIpp leaves them as they are.
TEST_F(FinalExitTest, OnlyARestartWithCodeTwoSwitchesTheScansOff) {
    struct Case {
        ExitCode code;
        const char* saved;
    };
    for (const Case& c : {Case{ExitCode::restart, "false"}, Case{ExitCode::restartIpp, "true"}}) {
        SCOPED_TRACE(gf_exitCodeName(c.code));
        // Set and saved as true before each case, because the first case leaves both at false and
        // the second could then not show that the value is kept.
        for (BoolParameter* scan : {&SCAN_LIVERIES, &SCAN_AIRPORTS}) {
            scan->current = true;
            gf_saveBoolParameter(*scan);
        }
        runExit(c.code, 1);
        EXPECT_EQ(savedParameter("SCAN_LIVERIES"), c.saved);
        EXPECT_EQ(savedParameter("SCAN_AIRPORTS"), c.saved);
        // The value in memory has to agree with the saved one, or a later save would bring the old
        // value back.
        EXPECT_EQ(SCAN_LIVERIES.current, std::string_view(c.saved) == "true");
    }
}

// The metres follow the nautical miles with 10000 m on top: 10 nm gives 28520 m before the exit,
// and the setting of 25 nm gives 56300 m after it. Both values must change together.
TEST_F(FinalExitTest, ARestartBringsTheRadiusBackToTheSetting) {
    LATERAL_RANGE.current = 25;
    trafficRadiusNm = 10;
    trafficRadiusM = 10 * 1852 + 10000;
    runExit(ExitCode::restartIpp, 0);
    EXPECT_EQ(trafficRadiusNm.load(), 25);
    EXPECT_EQ(trafficRadiusM.load(), 25 * 1852 + 10000);
}

// What a final exit keeps of the time shift, by KEEP_SIM_TIME_PAR and SIM_TIME.
TEST_F(FinalExitTest, AFinalExitSettlesTheSettings) {
    struct Case {
        bool keep;
        bool simTime;
        bool simTimeAfter;
        bool shiftKept;
    };
    // The shift survives only in the last case, where keeping is on and SIM_TIME is off. With
    // keeping on and SIM_TIME on, SIM_TIME stays and the shift goes to zero. With keeping off,
    // both are dropped.
    const Case cases[] = {
        {false, true, false, false},
        {false, false, false, false},
        {true, true, true, false},
        {true, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("KEEP_SIM_TIME_PAR {} SIM_TIME {}", c.keep, c.simTime));
        KEEP_SIM_TIME_PAR.current = c.keep;
        SIM_TIME.current = c.simTime;
        gf_saveBoolParameter(SIM_TIME);
        // Destination and blocked callsign are filled again for each case, because a final exit
        // empties them whatever the two time settings say.
        lf_storeStringParameter(DESTINATION, "EHAM");
        lf_storeStringParameter(BLOCK_CALLSIGN, "KLM1234");
        // Three different values, so that days, hours and minutes mixed up with each other would
        // be noticed.
        const std::pair<IntTbParameter*, int> shift[] = {
            {&TIME_SHIFT_DAYS, 1}, {&TIME_SHIFT_HOURS, 2}, {&TIME_SHIFT_MINS, 3}};
        for (const auto& [box, value] : shift) {
            box->current = value;
            gf_saveIntParameter(*box);
        }
        // Both flags are raised by hand, since otherwise the checks that the exit lowers them
        // would prove nothing.
        timeShiftActive = true;
        restarting = true;

        runExit(ExitCode::simWasClosed, 0);
        EXPECT_EQ(savedParameter("DESTINATION"), "");
        EXPECT_EQ(savedParameter("BLOCK_CALLSIGN"), "");
        EXPECT_EQ(SIM_TIME.current, c.simTimeAfter);
        EXPECT_EQ(savedParameter("SIM_TIME"), c.simTimeAfter ? "true" : "false");
        // Memory and parameter file are compared box by box. In the last case they still hold 1, 2
        // and 3, in the others 0.
        for (const auto& [box, value] : shift) {
            SCOPED_TRACE(box->key);
            EXPECT_EQ(box->current, c.shiftKept ? value : 0);
            EXPECT_EQ(savedParameter(box->key), std::to_string(c.shiftKept ? value : 0));
        }
        EXPECT_FALSE(timeShiftActive.load());
        EXPECT_FALSE(restarting.load());
        EXPECT_FALSE(exitInProgress.load());
    }
    // The window counts across the whole loop, so four cases give four messages.
    EXPECT_EQ(window_.count(WM_APP_FINAL_EXIT), 4u);
    EXPECT_EQ(window_.count(WM_APP_START_WORKER), 0u);
}

// slept() is a running total. If the close takes T, the total after both exits is 2T + 5 s, and
// taking off T leaves the T + 5 s compared here.
TEST_F(FinalExitTest, ASystemErrorWaitsFiveSecondsLongerThanAClose) {
    runExit(ExitCode::userClosedSim, 0);
    const auto closeTook = clock_.slept();
    EXPECT_TRUE(userClosed.load());
    EXPECT_TRUE(logHasLine("User closed SKVN_P3D"));
    // Lowered by hand, so that the last check shows whether the system error raises it.
    userClosed = false;
    runExit(ExitCode::systemError, 0);
    EXPECT_EQ(clock_.slept() - closeTook, closeTook + std::chrono::seconds(5));
    EXPECT_FALSE(userClosed.load());
    EXPECT_EQ(window_.count(WM_APP_FINAL_EXIT), 2u);
}

// A failure inside the exit still ends the program; the exit-5 request it makes is not
// carried out as a second exit.
TEST_F(FinalExitTest, AFailureInsideTheExitStillEndsTheProgram) {
    struct Case {
        const char* what;
        ExitCode code;
        const char* failAt; // the status text shown when the wait fails; "" for the first wait
    };
    const Case cases[] = {
        {"a final exit", ExitCode::userClosedSim, ""},
        {"a restart's count-down", ExitCode::restart, "Restarting after 2 seconds"},
    };
    std::size_t ended = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The hook keeps its own copy of the text. In the second case the exit is given 3 seconds,
        // so the wait fails at the second step of the count-down.
        onSleep_ = [failAt = std::string(c.failAt)] {
            if (infoText() == failAt) throw std::runtime_error("the clock broke");
        };
        runExit(c.code, 3);
        onSleep_ = nullptr;
        // Window messages and log lines add up over the cases, so the expected number grows by one
        // each time. The next check uses the value already raised here.
        EXPECT_EQ(window_.count(WM_APP_FINAL_EXIT), ++ended);
        EXPECT_EQ(test::countLogLines("Error FinalExit: the clock broke"), ended);
        // The failed exit keeps the flag, so that no other exit can begin while the program ends.
        // The next case simply sets flag and code again.
        EXPECT_TRUE(exitInProgress.load());
        EXPECT_EQ(exitCode.load(), ExitCode::systemError) << "the process must not end with status 0";
        EXPECT_FALSE(restarting.load());
        // Real time for a second exit's thread to show itself in the log, if one had been started.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(test::countLogLines("Exiting: SYSTEM ERROR"), 0u);
        // Clears the error of this case, so that the next one does not begin with it on show.
        gf_clearError();
    }
    EXPECT_EQ(window_.count(WM_APP_START_WORKER), 0u);
}

// A reader still inside a request when its bound runs out: nothing is reset or restarted
// beside it (its client, session and handle stay as they are) and the program ends on a
// failure status.
TEST_F(FinalExitTest, AReaderThatDoesNotStopEndsTheProgramWithoutAReset) {
    weatherReader.guid = "session-guid";
    trafficReader.guid = "session-guid";
    // No reader thread is behind this flag, so nothing will lower it and the exit's wait must run
    // to its bound. On the manual clock that costs no real time.
    trafficReader.loopRunning = true;
    runExit(ExitCode::restart, 15);
    EXPECT_EQ(window_.count(WM_APP_FINAL_EXIT), 1u);
    EXPECT_EQ(window_.count(WM_APP_START_WORKER), 0u);
    EXPECT_TRUE(logHasLine("===> the RealTraffic readers have not ended"));
    EXPECT_TRUE(logHasLine("===> FinalExit: a RealTraffic reader has not stopped, SKVN_P3D ends"));
    // A restart was asked for, but the code is replaced, so the process does not report success.
    EXPECT_EQ(exitCode.load(), ExitCode::systemError);
    EXPECT_TRUE(exitInProgress.load()) << "no other exit may run beside the reader";
    EXPECT_FALSE(restarting.load());
    EXPECT_EQ(trafficReader.guid, "session-guid");
    // The reader was told to stop before the exit gave up on it. Only the reset of its session was
    // left out.
    EXPECT_TRUE(trafficReader.stopRequested);
    EXPECT_FALSE(logHasLine("Restarting after 15 seconds"));
    // Lowered by hand because trafficReader is a global: the next exit would otherwise wait for
    // this reader too.
    trafficReader.loopRunning = false;
}

// Every value that a restart's reset names, set as a session leaves it, then read back after
// the restart: the next session starts as a first start would. Some values the reset keeps
// on purpose (the parked side of the Traffic Reader and the hexids it has seen).
TEST_F(FinalExitTest, ARestartResetsTheRunTimeStateRowByRow) {
    // One value of the reset: set makes it differ from a first start, and afterRestart tells
    // whether the restart left it as expected.
    struct Row {
        const char* name;
        std::function<void()> set;
        std::function<bool()> afterRestart;
    };
    TrafficReader& traffic = trafficReader;
    // The expected values are those of a first start, which are not always zero: the pressure goes
    // to 1013, the last box range to -1 and the user's object id to 2. Rows marked "kept" expect
    // the value that was set. expectedSimVersion goes from 6 to 5 because P3D_VERSION is 5. A new
    // value in the reset needs a row here.
    const std::vector<Row> rows = {
        {"error text", [] { gf_showError("1001: RT error"); }, [] { return mainWindow.errorText.empty(); }},
        {"status line", [] { gf_showStatus("something", false); }, [] { return infoText().empty(); }},
        {"traffic guid", [&] { traffic.guid = "old"; }, [&] { return traffic.guid.empty(); }},
        {"dataTime", [&] { traffic.dataTime = 1.7e9; }, [&] { return traffic.dataTime == 0; }},
        {"seenCallsigns", [&] { traffic.seenCallsigns = {"KLM1"}; }, [&] { return traffic.seenCallsigns.empty(); }},
        {"seenHexIds kept", [&] { traffic.seenHexIds = {0x4840d6}; },
         [&] { return traffic.seenHexIds == std::set<std::uint32_t>{0x4840d6}; }},
        {"collectSeen", [&] { traffic.collectSeen = true; }, [&] { return !traffic.collectSeen; }},
        {"batch", [&] { traffic.batch.resize(2); }, [&] { return traffic.batch.empty(); }},
        {"liveCount", [&] { traffic.liveCount = 7; }, [&] { return traffic.liveCount == 0; }},
        {"parkElevation", [&] { traffic.parkElevation = 364; }, [&] { return !traffic.parkElevation; }},
        {"traffic qnh", [&] { traffic.qnh = 990; }, [&] { return traffic.qnh == 1013; }},
        {"lastBoxRange", [&] { traffic.lastBoxRange = 40; }, [&] { return traffic.lastBoxRange == -1; }},
        {"lastBoxCentre", [&] { traffic.lastBoxCentre = {50, 8}; },
         [&] { return traffic.lastBoxCentre.lat == 0 && traffic.lastBoxCentre.lon == 0; }},
        {"liveBox", [&] { traffic.liveBox = {51, 49, 7, 9}; },
         [&] { return traffic.liveBox.top == 52.44 && traffic.liveBox.right == 4.98; }},
        {"parkedBox kept", [&] { traffic.parkedBox = {51, 49, 7, 9}; }, [&] { return traffic.parkedBox.top == 51; }},
        {"referencePos kept", [&] { traffic.referencePos = {50, 8}; }, [&] { return traffic.referencePos.lat == 50; }},
        {"traffic light", [&] { traffic.lightGreen = false; }, [&] { return traffic.lightGreen; }},
        {"blockAnnounce", [&] { traffic.blockAnnounce = false; }, [&] { return traffic.blockAnnounce; }},
        {"weather qnh", [] { weatherReader.qnh = 990; }, [] { return weatherReader.qnh == 1013; }},
        {"weatherOk", [] { weatherReader.weatherOk = true; }, [] { return !weatherReader.weatherOk; }},
        {"weather light", [] { weatherReader.lightGreen = false; }, [] { return weatherReader.lightGreen; }},
        {"metarIcao", [] { weatherReader.metarIcao = "EDDF"; }, [] { return weatherReader.metarIcao.empty(); }},
        {"secondTickPending", [] { secondTickPending = true; }, [] { return !secondTickPending; }},
        {"readerError", [] { readerError = true; }, [] { return !readerError; }},
        {"flightNotRunning", [] { flightNotRunning = true; }, [] { return !flightNotRunning; }},
        {"userAircraft", [] { gf_setUserAircraftPosition({{50, 8}, 364}); },
         [] { return gf_userAircraftPosition().position.lat == 0 && gf_userAircraftPosition().altitudeFt == 0; }},
        {"rtProfessional", [] { rtProfessional = true; }, [] { return !rtProfessional; }},
        {"reevaluateParking", [] { reevaluateRequested = true; }, [] { return !reevaluateRequested; }},
        {"secondCounter", [] { secondCounter = 1215; }, [] { return secondCounter == 0; }},
        {"parkingCollectPhase", [] { parkingCollectPhase = true; }, [] { return !parkingCollectPhase; }},
        {"blockRemovalRequested", [] { blockCallsignRequested = true; }, [] { return !blockCallsignRequested; }},
        {"simNeverConnected", [] { simNeverConnected = false; }, [] { return simNeverConnected.load(); }},
        {"stock airports path", [] { lf_setStockAirportsPath(); }, [] { return gf_stockAirportsPath().empty(); }},
        {"expectedSimVersion", [] { P3D_VERSION.current = 5; expectedSimVersion = 6; },
         [] { return expectedSimVersion == 5; }},
        {"userOnGroundKnown", [] { userOnGroundKnown = true; }, [] { return !userOnGroundKnown; }},
        {"simRunning", [] { simRunning = true; }, [] { return !simRunning; }},
        {"userObjectId", [] { userObjectId = 9; }, [] { return userObjectId == 2; }},
        {"simConnectErrorCount", [] { simConnectErrorCount = 4; }, [] { return simConnectErrorCount == 0; }},
        {"position buffers", [] { positionBufferB.resize(3); std::swap(mainPositionBuffer, simPositionBuffer); },
         [] { return positionBufferB.empty() && mainPositionBuffer == &positionBufferA; }},
        {"event queue", [] { eventQueue.resize(2); }, [] { return eventQueue.empty(); }},
        {"display: simulator connected", [] { mainWindow.simConnected = true; }, [] { return !mainWindow.simConnected; }},
        {"display: time shift enabled", [] { mainWindow.timeShiftEnabled = false; },
         [] { return mainWindow.timeShiftEnabled.load(); }},
        {"display: lights", [] { mainWindow.trafficLight = 1; mainWindow.weatherLight = 0; },
         [] { return mainWindow.trafficLight == 3 && mainWindow.weatherLight == 3; }},
        {"display: qnh", [] { mainWindow.qnh = 1020; }, [] { return mainWindow.qnh == 0; }},
    };
    // All rows are set before the single restart and read after it, so the set of one row must not
    // undo that of another.
    for (const Row& row : rows) row.set();
    runExit(ExitCode::restartIpp, 0);
    // Without a completed restart the rows would say nothing, so the test stops here.
    ASSERT_EQ(window_.count(WM_APP_START_WORKER), 1u);
    for (const Row& row : rows) EXPECT_TRUE(row.afterRestart()) << row.name;
    EXPECT_FALSE(exitInProgress.load());
    EXPECT_FALSE(userClosed.load());
    // The restart keeps the seen hexids on purpose, so the test removes its own from the global
    // reader, under the mutex that guards them.
    std::lock_guard lock(trafficReader.seenMutex);
    trafficReader.seenHexIds.clear();
}

// The airport-file transfers that run while no park airport is set stall in their
// downloads, which have created their local files: the stock-file probe (EDDF.xml) and the
// measurement of two neighbouring airports (airport.xml). The exit, final or a restart,
// stops both at once, far within the server's stall limit, and neither file stays. The
// stop is the program's own doing, so no transfer is reported as failed.
TEST_F(FinalExitTest, TheExitStopsTheAirportFileTransfersAndLeavesNoFile) {
    // Seen from 50.0, 8.0, AAAA lies about 3 nm to the north and BBBB about 2 nm to the south,
    // close enough together that the search cannot answer at once.
    box_.writeFile(airportsTableFile, test::airportTableXml({{"AAAA", "", 50.05, 8.0, 0}, {"BBBB", "", 49.967, 8.0, 0}}));
    gf_readAirportTable();
    // The header promises 1000 bytes but only 21 follow, so a download creates its file and then
    // waits for the rest.
    const test::CannedServer stalling("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n<?xml version=\"1.0\"?>");
    const test::ScopedEnvironment base(downloadBaseVariable, stalling.baseUrl() + "downloads/");
    TransferLimits limits;
    // An hour without data is allowed, so a transfer cannot end by its own limit during the test
    // and only the exit can stop it.
    limits.lowSpeedTime_s = 3600;
    gf_setTransferLimits(limits);
    for (const ExitCode code : {ExitCode::userClosedSim, ExitCode::restartIpp}) {
        SCOPED_TRACE(gf_exitCodeName(code));
        // No value means not known yet. The calls here and below return at once while their
        // downloads go on in the background.
        EXPECT_EQ(lf_existsStockApfOnServer("EDDF"), std::nullopt);
        EXPECT_FALSE(gf_findClosestAirport({50.0, 8.0}).answered);
        // Both files must be there before the exit, or their absence afterwards would prove
        // nothing.
        ASSERT_TRUE(test::waitUntil(
            [] { return platform::exists("EDDF.xml") && platform::exists(destinationAirportFile); },
            std::chrono::seconds(20)));
        runExit(code, 0);
        EXPECT_FALSE(platform::exists("EDDF.xml"));
        EXPECT_FALSE(platform::exists(destinationAirportFile));
        // Looks for the start of the message only, so a failure report for either file would be
        // found.
        EXPECT_EQ(test::logText().find("===> transfer of"), std::string::npos) << test::logText();
    }
}

// Calls the reset directly, without an exit around it. Each box starts at 5 and must be 0 in
// memory and in the parameter file, since a value left in the file would come back at the next
// start.
TEST_F(FinalExitTest, TheTimeShiftIsResetToZero) {
    for (IntTbParameter* box : {&TIME_SHIFT_DAYS, &TIME_SHIFT_HOURS, &TIME_SHIFT_MINS})
        box->current = 5;
    lf_resetTimeShift();
    for (IntTbParameter* box : {&TIME_SHIFT_DAYS, &TIME_SHIFT_HOURS, &TIME_SHIFT_MINS}) {
        EXPECT_EQ(box->current, 0);
        EXPECT_EQ(savedParameter(box->key), "0");
    }
}

} // namespace
} // namespace kiv
