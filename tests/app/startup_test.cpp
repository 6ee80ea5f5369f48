#include "app/startup.hpp"

#include "aircraftdata/livery_list_file.hpp"
#include "airfields/scenery/scenery_paths.hpp"
#include "core/downloader.hpp"
#include "shared/exit_request.hpp"
#include "core/log.hpp"
#include "core/main_loop_state.hpp"
#include "core/parameters/parameter_table.hpp"
#include "core/program_folders.hpp"
#include "core/sim_install.hpp"
#include "platform/files.hpp"
#include "platform/window/inspect.hpp"
#include "platform/window/testing.hpp"
#include "support/airport_files.hpp"
#include "support/ai_library.hpp"
#include "support/dbase_writer.hpp"
#include "support/livery_files.hpp"
#include "support/program_window.hpp"
#include "support/sandbox.hpp"
#include "support/standin_server.hpp"
#include "traffic/aircraft/traffic_radius.hpp"
#include "traffic/realtraffic/rt_api_client.hpp"
#include "traffic/simlink/flight_plans.hpp"
#include "traffic/simlink/sim_link.hpp"
#include "shared/main_window.hpp"
#include "traffic/simlink/user_aircraft.hpp"
#include "ui/time_shift.hpp"
#include "ui/window_procedure.hpp"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace kiv {
namespace {

using test::logHasLine;

// The start-up's last step, the session, begins by waiting for the simulator.
constexpr const char* waitingForSimulator = "Waiting for Prepar3Dv5 ...";

std::string statusText(bool error) {
    std::lock_guard lock(mainWindow.statusMutex);
    return error ? mainWindow.errorText : mainWindow.infoText;
}

platform::WindowSnapshot control(const ParameterControl& parameter) {
    return platform::windowSnapshot(parameter.window.load()).value();
}

// An installed program folder with a credential, a simulator install path in
// parameters.xml, a small AI library that the automatic livery scan finds and a download
// server with the demo's data base; the main window lives on the test thread, on which the
// worker runs too unless a test starts it elsewhere.
class StartUpTest : public ::testing::Test {
protected:
    StartUpTest() {
        downloads_.serve("release/version_P3D.json", "10.9.8\n");
        test::writeDbaseZip(downloads_.folder(), test::demoDbase());
        for (const char* folder : {"docs", "input"})
            platform::createDirectory(folder);
        box_.writeFile(airportsTableFile, test::demoAirportTable());
        test::writeSmallAiLibrary();
        box_.writeFile("RealTraffic.lic", "{\"License\":\"k3y\"}");
        gf_openLogFile();
        test::createMainWindow();
    }
    ~StartUpTest() override { gf_closeLogFile(); }

    // parameters.xml with the install path and these values.
    static void storeParameters(std::initializer_list<std::pair<std::string_view, std::string>> values) {
        std::vector<std::pair<std::string_view, std::string>> all = {
            {"SIM_INSTALL_PATH", "C:\\Program Files\\Lockheed Martin\\Prepar3D v5\\"},
            {"PROGRAM_VERSION", "10.9.8"}};
        all.insert(all.end(), values.begin(), values.end());
        test::writeParameters(all);
    }

    // Runs the start-up on the test thread up to its session, which waits for a simulator
    // that is not there; the wait is then ended as by a close of the window.
    static void runStartUp() {
        std::atomic<bool> done{false};
        const std::size_t waitsBefore = test::countLogLines(waitingForSimulator);
        std::thread closer([&done, waitsBefore] {
            test::waitUntil([&] { return done || test::countLogLines(waitingForSimulator) > waitsBefore; },
                            std::chrono::seconds(60));
            userClosed = true;
        });
        lf_startUpSKVN();
        done = true;
        closer.join();
        gf_stopSimConnectThread();
        userClosed = false;
    }

    test::Sandbox box_;
    // The download server offers the running version and the demo's data base.
    test::ServedDownloads downloads_{box_.root()};
};

TEST_F(StartUpTest, WithoutDocsOnlyTheErrorIsShown) {
    platform::remove("docs");
    lf_startUpSKVN();
    const std::string text = "41: SKVN_P3D must be run from the SKVN_P3D folder!";
    EXPECT_EQ(statusText(true), text);
    EXPECT_TRUE(logHasLine("Error " + text));
    EXPECT_FALSE(platform::exists(gf_parametersFilePath()));
    EXPECT_FALSE(platform::exists("output"));
    EXPECT_FALSE(exitInProgress.load());
    EXPECT_TRUE(platform::IsWindow(mainWindow.windowHandle.load()));
}

TEST_F(StartUpTest, AStartRunsItsStepsAndLeavesTheWindowReady) {
    storeParameters({{"TIME_SHIFT_HOURS", "2"}, {"TIME_SHIFT_MINS", "5"}, {"DESTINATION", "EDFE"},
                     {"LATERAL_RANGE", "25"}});
    runStartUp();
    EXPECT_EQ(statusText(true), "");
    const std::string log = test::logText();
    std::size_t at = 0;
    // The first start scans the AI library, writes the list and builds the tables from it.
    for (const std::string& line :
         {std::string("2 airports read from \"input\\airports_p3d.xml\""),
          std::string(
              "++++++++++++++++++++++++ liveries scan automatic starts ++++++++++++++++++++++++++++++++"),
          std::string("2 liveries in output\\LiveriesScanned.xml"), std::string("No errors"),
          std::string("2 liveries read from output\\LiveriesScanned.xml"),
          std::string("++++++++++++++++++++++++ airports scan automatic  starts +++++++++++++++++++++++++++++"),
          std::string("Warning: Scan has not found any add-on airports"),
          std::string("-------------------------- airports scan ends    ----------------------------"),
          std::string("airports\\my_park_airports.txt not found"),
          std::string("New destination: EDFE"),
          std::string(waitingForSimulator)}) {
        SCOPED_TRACE(line);
        at = log.find(fmt::format("\n{}\n", line), at);
        EXPECT_NE(at, std::string::npos) << log;
    }
    EXPECT_TRUE(liveryIndexBuilt);
    // The stock airport scenery is known before any scan, so that add-on folders are told from it.
    // The install path has no Scenery folder on this machine: the user is told, the start goes on.
    EXPECT_TRUE(logHasLine("Stock airports path does not exist: C:\\Program Files\\Lockheed Martin\\Prepar3D v5\\Scenery"));
    EXPECT_EQ(gf_stockAirportsPath(), "C:\\Program Files\\Lockheed Martin\\Prepar3D v5\\Scenery");
    EXPECT_FALSE(lf_isInStockScenery("D:\\Addons\\EDDF\\scenery"));
    EXPECT_TRUE(lf_isInStockScenery("C:\\Program Files\\Lockheed Martin\\Prepar3D v5\\Scenery\\0501"));
    EXPECT_FALSE(SCAN_LIVERIES.current);
    EXPECT_EQ(test::savedParameter("SCAN_LIVERIES"), "false");
    EXPECT_EQ(test::savedParameter("SCAN_AIRPORTS"), "false");
    EXPECT_FALSE(control(SCAN_LIVERIES).checked);
    // The scan removes output\errors, and a scan without errors leaves it away.
    for (const std::string_view folder : createdFolders)
        EXPECT_EQ(platform::isDirectory(folder), folder != outputErrorsFolder) << folder;
    EXPECT_TRUE(platform::isDirectory(gf_flightPlanFolder()));
    EXPECT_EQ(test::savedParameter("PROGRAM_INSTALL_PATH"), platform::currentFolder());
    EXPECT_FALSE(logHasLine("===> Program Version file not found?"));
    // The stored time shift of 2 hours and 5 minutes, applied quietly.
    EXPECT_EQ(trafficReader.toffset.load(), 125);
    EXPECT_TRUE(timeShiftActive.load());
    EXPECT_FALSE(logHasLine("Time shifted 125 minutes"));
    EXPECT_EQ(control(TIME_SHIFT_HOURS).text, "2");
    EXPECT_EQ(control(TIME_SHIFT_MINS).text, "5");
    EXPECT_TRUE(control(TIME_SHIFT_DAYS).enabled);
    // Controls set for the start.
    EXPECT_FALSE(control(rereadButton).enabled); // a destination was applied after Re-read was enabled
    EXPECT_EQ(control(DESTINATION).text, "EDFE");
    EXPECT_FALSE(control(flushStaticButton).enabled);
    EXPECT_FALSE(control(MAX_FIT_FL).enabled);
    EXPECT_EQ(control(MAX_FIT_FL).text, "");
    EXPECT_EQ(MAX_FIT_FL.current.load(), 24.0f);
    EXPECT_EQ(control(parking_percentage).text, "");
    EXPECT_EQ(parking_percentage.current.load(), 30);
    EXPECT_FALSE(control(LATERAL_RANGE).enabled); // AUTO_RANGE is on
    // Airborne low with no park airport: the automatic 40 nm; the user's 25 nm kept for later.
    EXPECT_EQ(control(LATERAL_RANGE).text, "40");
    EXPECT_EQ(trafficRadiusM.load(), 40 * 1852 + 10000);
    EXPECT_EQ(configuredLateralRange.load(), 25);
    EXPECT_EQ(control(ALL_INSTALL_PATH).text, "C:\\Program Files\\Lockheed Martin\\Prepar3D v5\\");
    EXPECT_FALSE(control(unblockButton).enabled);
    EXPECT_FALSE(platform::windowSnapshot(mainWindow.windowHandle.load())->topmost);
    EXPECT_NE(daySlotDay(currentDaySlot.load()), 0u);
}

// ALWAYS_ON_TOP decides the window's topmost state at every start.
TEST_F(StartUpTest, TheWindowIsTopmostWhenAskedFor) {
    for (const bool onTop : {true, false}) {
        SCOPED_TRACE(onTop);
        storeParameters({{"ALWAYS_ON_TOP", onTop ? "true" : "false"}});
        runStartUp();
        EXPECT_EQ(statusText(true), "");
        EXPECT_EQ(platform::windowSnapshot(mainWindow.windowHandle.load())->topmost, onTop);
    }
}

// With SIM_TIME on, the start leaves the stored shift alone and lets the next simulator
// second apply the simulator clock; the boxes end enabled all the same. Switching SIM_TIME
// off brings the shift back to 0 and takes the simulator time as applied.
TEST_F(StartUpTest, TheSimulatorClockReplacesTheStoredShift) {
    storeParameters({{"SIM_TIME", "true"}, {"TIME_SHIFT_HOURS", "3"}});
    simTimeApplied = 99;
    runStartUp();
    EXPECT_EQ(statusText(true), "");
    EXPECT_EQ(simTimeApplied.load(), 0);
    EXPECT_EQ(trafficReader.toffset.load(), 0);
    EXPECT_EQ(TIME_SHIFT_HOURS.current.load(), 3);
    for (const ParameterControl* box : std::initializer_list<const ParameterControl*>{
             &TIME_SHIFT_DAYS, &TIME_SHIFT_HOURS, &TIME_SHIFT_MINS, &SIM_TIME, &KEEP_SIM_TIME_PAR})
        EXPECT_TRUE(control(*box).enabled);

    simEpochSeconds = 1'700'000'000;
    SIM_TIME.current = false;
    gf_applySimTime();
    EXPECT_EQ(simTimeApplied.load(), 1'700'000'000);
    EXPECT_TRUE(logHasLine("Time shift = 0"));
    for (const IntTbParameter* box : {&TIME_SHIFT_DAYS, &TIME_SHIFT_HOURS, &TIME_SHIFT_MINS}) {
        EXPECT_EQ(box->current.load(), 0) << box->key;
        EXPECT_EQ(test::savedParameter(box->key), "0") << box->key;
        EXPECT_EQ(control(*box).text, "") << box->key;
        EXPECT_TRUE(control(*box).enabled) << box->key;
    }

    SIM_TIME.current = true;
    gf_applySimTime();
    EXPECT_EQ(simTimeApplied.load(), 0);
    for (const IntTbParameter* box : {&TIME_SHIFT_DAYS, &TIME_SHIFT_HOURS, &TIME_SHIFT_MINS})
        EXPECT_FALSE(control(*box).enabled) << box->key;
}

TEST_F(StartUpTest, ARestartDoesNotLookForANewVersion) {
    test::StalledServer stalled;
    const test::ScopedEnvironment base(downloadBaseVariable, stalled.baseUrl() + "downloads/");
    storeParameters({{"SCAN_LIVERIES", "false"}});
    restarting = true;
    dbaseRead = true;  // the first start of the process read it
    box_.writeFile(liveriesScannedFile, test::liveriesScannedXml({{"KLM", "B738", "KLM 737", "", false}}));
    liveryIndexBuilt = true;  // and built the livery tables
    runStartUp();
    EXPECT_EQ(stalled.takeConnections(), 0);
    EXPECT_TRUE(logHasLine("Processing scanned liveries skipped; already done in previous start-up"));
    EXPECT_TRUE(logHasLine(waitingForSimulator));
}

// The whole cycle on the program's own window: WM_APP+1 starts the worker, a restart
// request ends in WM_APP+1 again, and the start-up runs a second time.
TEST_F(StartUpTest, ARestartRunsTheStartUpAgainOnTheSameWindow) {
    storeParameters({});
    const std::string lastStep = waitingForSimulator;
    platform::PostMessage(mainWindow.windowHandle.load(), WM_APP_START_WORKER, 0, 0);
    ASSERT_TRUE(platform::pumpUntil([&lastStep] { return test::countLogLines(lastStep) == 1; }))
        << test::logText();
    gf_requestExit(ExitCode::restartIpp, 0);
    ASSERT_TRUE(platform::pumpUntil([&lastStep] { return test::countLogLines(lastStep) == 2; }))
        << test::logText();
    EXPECT_EQ(test::countLogLines("Exiting: RESTART_IPP"), 1u);
    EXPECT_TRUE(restarting.load());
    EXPECT_FALSE(exitInProgress.load());
    EXPECT_EQ(statusText(true), "");
    EXPECT_TRUE(platform::IsWindow(mainWindow.windowHandle.load()));
    // The second session waits for the simulator until the program is closed.
    gf_requestExit(ExitCode::userClosedSim, 0);
    EXPECT_TRUE(platform::pumpUntil([] { return gf_waitForStartUpWorkerEnd(std::chrono::nanoseconds(0)); }));
    // The exit gives its flag back as its last step: no thread of it runs on past the test.
    for (int wait = 0; wait < 3000 && exitInProgress.load(); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(exitInProgress.load());
}

// The worker is counted as soon as WM_APP+1 is handled, before its thread runs: a restart
// asked for at that moment waits for it.
TEST_F(StartUpTest, AWorkerIsCountedBeforeItsThreadRuns) {
    storeParameters({});
    for (int round = 0; round < 3; ++round) {
        lf_mainWndProc(mainWindow.windowHandle.load(), WM_APP_START_WORKER, 0, 0);
        EXPECT_FALSE(gf_waitForStartUpWorkerEnd(std::chrono::nanoseconds(0))) << "round " << round;
        ASSERT_TRUE(platform::pumpUntil([round] {
            return test::countLogLines(waitingForSimulator) == static_cast<std::size_t>(round + 1);
        }));
        userClosed = true;
        ASSERT_TRUE(platform::pumpUntil([] { return gf_waitForStartUpWorkerEnd(std::chrono::nanoseconds(0)); }))
            << test::logText();
        gf_stopSimConnectThread();
        userClosed = false;
    }
}

// A missing list turns the scan on (saved), and the scan runs at once; after a successful
// scan the option is off again.
TEST_F(StartUpTest, AMissingLiveryListTurnsTheLiveryScanOn) {
    struct Case {
        const char* what;
        bool listExists;
        bool scanBefore;
        bool message;
    };
    const Case cases[] = {
        {"missing while the scan is off", false, false, true},
        {"missing while the scan is on", false, true, false},
        {"present", true, false, false},
    };
    const std::string message = "File output\\LiveriesScanned.xml is gone, rescan liveries";
    const std::string scanStart =
        "++++++++++++++++++++++++ liveries scan automatic starts ++++++++++++++++++++++++++++++++";
    std::size_t messages = 0;
    std::size_t scans = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::createDirectories("output");
        if (c.listExists) {
            box_.writeFile(liveriesScannedFile,
                           test::liveriesScannedXml({{"KLM", "B738", "KLM 737", "", false}}));
        } else {
            platform::remove(liveriesScannedFile);
        }
        storeParameters({{"SCAN_LIVERIES", c.scanBefore ? "true" : "false"}});
        runStartUp();
        if (c.message) ++messages;
        if (c.scanBefore || c.message) ++scans;
        EXPECT_EQ(test::countLogLines(message), messages);
        // The option is saved on before the scan starts.
        const std::string log = test::logText();
        if (c.message) {
            const std::size_t shown = log.rfind(message);
            const std::size_t saved = log.find("\nSCAN_LIVERIES=true\n", shown);
            EXPECT_LT(saved, log.find(scanStart, shown)) << log;
        }
        EXPECT_EQ(test::countLogLines(scanStart), scans);
        EXPECT_TRUE(platform::exists(liveriesScannedFile));
        EXPECT_FALSE(SCAN_LIVERIES.current.load());
        EXPECT_EQ(test::savedParameter("SCAN_LIVERIES"), "false");
        EXPECT_FALSE(control(SCAN_LIVERIES).checked);
        EXPECT_EQ(statusText(true), "");
    }
}

TEST(RtRevisitHold, IsTwoSecondsAfterTheLastCallAndAtMostThree) {
    const std::pair<std::int64_t, std::int64_t> cases[] = {
        {1'700'000'000, 0}, {3, 0}, {2, 0}, {1, 1}, {0, 2}, {-1, 3}, {-2, 3}, {-100'000, 3}, {INT32_MIN, 3},
    };
    for (const auto& [elapsed, hold] : cases)
        EXPECT_EQ(lf_rtRevisitHold(elapsed), hold) << elapsed;
}

// LAST_EPOCH_TIME: the last call to the RealTraffic service, read from parameters.xml.
TEST_F(StartUpTest, TheStartHoldsAfterARecentRealTrafficCall) {
    // The hold sleeps on the worker in steps of 50 ms; the session's waits for the
    // simulator that follow sleep in shorter steps, or on the simulator link's thread.
    const std::thread::id worker = std::this_thread::get_id();
    std::mutex heldMutex;
    std::chrono::nanoseconds held{0};
    test::WatchedClock clock([&](std::chrono::nanoseconds duration) {
        if (std::this_thread::get_id() != worker || duration < std::chrono::milliseconds(50)) return;
        const std::lock_guard lock(heldMutex);
        held += duration;
    });
    const auto heldSoFar = [&] {
        const std::lock_guard lock(heldMutex);
        return held;
    };
    struct Case {
        const char* what;
        std::int64_t lastCallFromNow;
        bool atDefault;
        std::int64_t hold;
    };
    const Case cases[] = {
        {"default 0", 0, true, 0}, {"two seconds ago", -2, false, 0}, {"a second ago", -1, false, 1},
        {"now", 0, false, 2},      {"a second ahead", 1, false, 3},   {"far ahead", 100'000, false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::int64_t now = platform::utcSeconds();
        storeParameters({{"LAST_EPOCH_TIME", c.atDefault ? "0" : std::to_string(now + c.lastCallFromNow)}});
        const std::size_t before = test::countLogLines(
            fmt::format("Holding for {} seconds... (RT API cannnot be revisited within 2 seconds)", c.hold));
        const auto heldBefore = heldSoFar();
        runStartUp();
        EXPECT_EQ(heldSoFar() - heldBefore, std::chrono::seconds(c.hold));
        if (c.hold > 0) {
            EXPECT_EQ(
                test::countLogLines(fmt::format(
                    "Holding for {} seconds... (RT API cannnot be revisited within 2 seconds)", c.hold)),
                before + 1);
        }
    }
    EXPECT_EQ(test::logText().find("Holding for 0"), std::string::npos);
}

// The hold ends as soon as the program is asked to stop; the worker then asks for the
// exit of a user who closed the program, and ends.
TEST_F(StartUpTest, TheHoldEndsEarlyOnExit) {
    // Far ahead: the hold is 3 seconds however long the steps before it take.
    storeParameters({{"LAST_EPOCH_TIME", std::to_string(platform::utcSeconds() + 100'000)}});
    const test::MainWindowStandIn standIn;
    std::atomic<bool> done{false};
    std::jthread worker([&done] {
        lf_startUpSKVN();
        done = true;
    });
    ASSERT_TRUE(platform::pumpUntil([] {
        return logHasLine("Holding for 3 seconds... (RT API cannnot be revisited within 2 seconds)");
    }));
    EXPECT_FALSE(gf_waitForStartUpWorkerEnd(std::chrono::milliseconds(50)));
    const auto asked = std::chrono::steady_clock::now();
    userClosed = true;
    EXPECT_TRUE(platform::pumpUntil([&done] { return done.load(); }, std::chrono::seconds(10)));
    worker.join();
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(1500));
    EXPECT_TRUE(gf_waitForStartUpWorkerEnd(std::chrono::milliseconds(0)));
    EXPECT_FALSE(logHasLine(waitingForSimulator));
    EXPECT_TRUE(standIn.waitFor(WM_APP_FINAL_EXIT, 1));
    EXPECT_TRUE(logHasLine("Exiting: USER CLOSED SIM"));
}

} // namespace
} // namespace kiv
