#include "traffic/simlink/sim_link.hpp"

#include "shared/exit_request.hpp"
#include "support/program_window.hpp"
#include "support/sim_link_fixture.hpp"
#include "traffic/simlink/sim_link_state.hpp"
#include "traffic/simlink/sim_queues.hpp"
#include "shared/main_window.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace kiv {
namespace {

using test::infoText;

using test::countLogLines;
using test::callsNamed;
using test::logHasLine;
using test::waitUntil;

class SimLinkTest : public test::SimLinkFixture {};

TEST_F(SimLinkTest, WaitsForTheSimulatorThenConnects) {
    startLink();
    // No simulator is installed yet. After more than 5 s of waiting the line must still be in the
    // log once, so it is not written anew while the wait goes on.
    ASSERT_TRUE(waitUntil([this] { return clock_.slept() > std::chrono::seconds(5); }));
    EXPECT_EQ(countLogLines("Waiting for Prepar3Dv5 ..."), 1u);
    EXPECT_EQ(infoText(), "Waiting for Prepar3Dv5 ...");
    EXPECT_TRUE(simNeverConnected);

    installWorld(test::standInScenario());
    ASSERT_TRUE(waitUntil([this] { return world().connected(); }));
    // An open connection alone is not enough: the flags and texts checked below are set by the
    // messages that the link handles after it.
    ASSERT_TRUE(world().settle());
    EXPECT_EQ(countLogLines("Waiting for Prepar3Dv5 ..."), 1u);
    EXPECT_TRUE(logHasLine("Lockheed Martin Prepar3D v5 (5.4.9.28482) connected"));
    EXPECT_FALSE(simNeverConnected);
    EXPECT_TRUE(simRunning); // the "Sim" subscription is answered with the running flight
    EXPECT_TRUE(mainWindow.simConnected);
    EXPECT_EQ(infoText(), ""); // the right simulator clears the waiting text
}

TEST_F(SimLinkTest, AStopWhileWaitingEndsTheThread) {
    startLink();
    ASSERT_TRUE(waitUntil([] { return logHasLine("Waiting for Prepar3Dv5 ..."); }));
    gf_stopSimConnectThread(); // returns only once the thread has ended
    // Stopping the link is not leaving the program; a new link may follow.
    EXPECT_FALSE(exitInProgress);
}

TEST_F(SimLinkTest, RegistersEventsDefinitionsAndTheNotificationGroup) {
    connect();
    // The list is compared in the order of the calls, which is not the order of the ids: FRAME,
    // with id 204, comes last.
    EXPECT_EQ(world().subscribedEvents(),
              (std::vector<std::string>{"SIM=201", "OBJECTADDED=202", "OBJECTREMOVED=203", "POSITIONCHANGED=205",
                                        "FLIGHTLOADED=206", "FRAME=204"}));
    // Each entry is name, unit and type; a text has no unit. SimConnect delivers the values in the
    // order in which they were added, so a change of order or type here must be matched where the
    // data is read.
    EXPECT_EQ(world().definitionItems(404),
              (std::vector<std::string>{"PLANE ALT ABOVE GROUND|feet|FLOAT64", "GROUND ALTITUDE|feet|FLOAT64",
                                        "SIM ON GROUND|Bool|INT64", "ATC ID||STRING32"}));
    EXPECT_EQ(world().definitionItems(403).size(), 12u);
    EXPECT_EQ(world().definitionItems(402).size(), 8u);
    EXPECT_EQ(world().definitionItems(401).front(), "SPOILERS HANDLE POSITION|percent|FLOAT64");
    EXPECT_EQ(world().definitionItems(407), (std::vector<std::string>{"TITLE||STRINGV"}));
    const std::vector<std::string> mapped = callsNamed(world(), "SimConnect_MapClientEventToSimEvent");
    ASSERT_EQ(mapped.size(), 17u);
    EXPECT_EQ(mapped.front(), "220 GEAR_SET");
    EXPECT_EQ(mapped.back(), "217 FREEZE_ATTITUDE_SET");
    const std::vector<std::string> grouped = callsNamed(world(), "SimConnect_AddClientEventToNotificationGroup");
    ASSERT_EQ(grouped.size(), 16u);
    // Event 221 must stay out of notification group 301, which has 16 events against the 17 that
    // are mapped.
    for (const std::string& call : grouped) EXPECT_EQ(call.find("301 221 "), std::string::npos) << call;
    EXPECT_EQ(grouped.front(), "301 208 1");
    EXPECT_EQ(callsNamed(world(), "SimConnect_SetNotificationGroupPriority"), (std::vector<std::string>{"301 1"}));
}

// A stopped thread takes its connection with it: a restart leaves none open.
TEST_F(SimLinkTest, AStopClosesTheConnectionWithoutEndingTheProgram) {
    connect();
    gf_stopSimConnectThread();
    EXPECT_FALSE(world().connected());
    EXPECT_EQ(world().closes(), 1);
    EXPECT_EQ(callsNamed(world(), "SimConnect_ClearDataDefinition").size(), 9u);
    // One for each of the six events that the link subscribes to when it connects.
    EXPECT_EQ(callsNamed(world(), "SimConnect_UnsubscribeFromSystemEvent").size(), 6u);
    EXPECT_FALSE(exitInProgress);
    EXPECT_FALSE(mainWindow.simConnected);
}

// The next session's link starts only after the previous one has closed its connection:
// two threads never share the link's one handle.
TEST_F(SimLinkTest, ANewLinkStartsAfterThePreviousHasClosed) {
    connect();
    // Called while the first link is still running, with no stop before it: the start itself has
    // to see to it that the old connection is closed.
    gf_startSimConnectThread();
    ASSERT_TRUE(test::waitUntil([this] { return world().connected() && world().closes() == 1; }));
    ASSERT_TRUE(world().settle());
    EXPECT_FALSE(test::logHasLine("===> SimConnect close failed!"));
    EXPECT_EQ(test::countLogLines("Lockheed Martin Prepar3D v5 (5.4.9.28482) connected"), 2u);
    EXPECT_TRUE(mainWindow.simConnected);
}

// A simulator that quits, or whose dispatch keeps failing, has gone: the link closes and
// the program ends with code 1, without connecting again.
TEST_F(SimLinkTest, AGoneSimulatorClosesTheLinkAndEndsTheProgram) {
    // The first simulator says that it quits; the second says nothing, and its dispatch fails from
    // then on without end.
    const std::function<void(platform::sim::World&)> goings[] = {
        [](platform::sim::World& world) { world.quit(); },
        [](platform::sim::World& world) { world.failCall("SimConnect_CallDispatch"); },
    };
    for (std::size_t i = 0; i < std::size(goings); ++i) {
        SCOPED_TRACE(i);
        // The exit state is global, so what the first case left would make the second look
        // finished before it began.
        exitInProgress = false;
        exitCode = ExitCode::notYetSet;
        connect();
        goings[i](world());
        // The window counts over the whole test, so each case must add exactly one final exit
        // message.
        ASSERT_TRUE(waitUntil([&] { return window_.count(WM_APP_FINAL_EXIT) == i + 1; }, std::chrono::seconds(20)));
        EXPECT_EQ(exitCode.load(), ExitCode::simWasClosed);
        EXPECT_EQ(world().closes(), 1);
        // The counts belong to the world of this case; a single open shows that the link did not
        // try to connect again.
        EXPECT_EQ(world().opens(), 1);
        EXPECT_FALSE(simRunning);
        const std::string log = test::logText();
        EXPECT_NE(log.find(" Flight Simulator no longer connected, SKVN_P3D will stop ..."), std::string::npos);
    }
}

TEST_F(SimLinkTest, ADispatchFailingBrieflyIsSurvived) {
    connect();
    world().failCall("SimConnect_CallDispatch", 200); // about 0.2 s
    const auto start = clock_.slept();
    // Waits well beyond the failing calls, so that a late reaction to them would still be noticed.
    ASSERT_TRUE(waitUntil([&] { return clock_.slept() - start > std::chrono::milliseconds(1500); }));
    EXPECT_TRUE(world().connected());
    EXPECT_TRUE(world().tick());
    EXPECT_FALSE(exitInProgress);
}

TEST_F(SimLinkTest, TheThirdFailedRequestBreaksTheLinkAndRestarts) {
    connect();
    world().failCall("SimConnect_RequestDataOnSimObject");
    gf_requestUserPosition();
    gf_requestUserPosition();
    // Two failures are only logged; the limit is reached with the third.
    EXPECT_FALSE(simLinkBroken);
    EXPECT_FALSE(exitInProgress);
    EXPECT_EQ(countLogLines("===> SimConnect request user ac position fails"), 2u);
    // This one call makes two requests. The third failure breaks the link, and the fourth is still
    // counted and logged but must not start a second restart, hence the single exit line below.
    gf_requestUserTitleAndModel(); // the third and fourth failures
    EXPECT_TRUE(simLinkBroken);
    EXPECT_EQ(simConnectErrorCount.load(), 4u);
    EXPECT_TRUE(logHasLine("SimConnect request error 3, see Log.txt"));
    EXPECT_TRUE(logHasLine("SimConnect request error 4, see Log.txt"));
    ASSERT_TRUE(waitForExitEnd());
    EXPECT_TRUE(logHasLine("Exiting: RESTART"));
    EXPECT_EQ(countLogLines("Exiting: RESTART"), 1u);
}

TEST_F(SimLinkTest, TheFrameRateIsTakenEveryThirtiethFrame) {
    connect();
    world().setFrameRate(42);
    // Frames 1 to 29 leave the rate at 0 and frame 30 takes 42. The count then starts over: after
    // 29 more frames the rate is still 42, and frame 60 takes 24.
    ASSERT_TRUE(world().ticks(29));
    EXPECT_EQ(simFrameRate.load(), 0.0f);
    ASSERT_TRUE(world().tick());
    EXPECT_EQ(simFrameRate.load(), 42.0f);
    world().setFrameRate(24);
    ASSERT_TRUE(world().ticks(29));
    EXPECT_EQ(simFrameRate.load(), 42.0f);
    ASSERT_TRUE(world().tick());
    EXPECT_EQ(simFrameRate.load(), 24.0f);
}

TEST_F(SimLinkTest, MessagesOfUnknownIdsAreLoggedButTwelveAndSixteen) {
    connect();
    for (const platform::DWORD id : {10u, 12u, 16u, 0u}) world().sendMessage(id);
    // All four messages must have been handled first, or the missing lines for 12 and 16 would
    // prove nothing.
    ASSERT_TRUE(world().settle());
    EXPECT_TRUE(logHasLine("! Unknown Dispatch dwID 10"));
    EXPECT_TRUE(logHasLine("! Unknown Dispatch dwID 0"));
    EXPECT_FALSE(logHasLine("! Unknown Dispatch dwID 12"));
    EXPECT_FALSE(logHasLine("! Unknown Dispatch dwID 16"));
}

// The stand-in started from a scenario file runs on real time and writes its trace.
TEST_F(SimLinkTest, AScenarioFileRunsOnRealTimeAndWritesTheTrace) {
    const std::filesystem::path scenario = box_.root() / "scenario.json";
    const std::filesystem::path trace = box_.root() / "trace.csv";
    // The quit after 3 s ends the run, so both aircraft have to be created before it. The title
    // listed as unknown is the one whose creation must fail.
    test::writeNativeFile(scenario, R"({"ground_elevation_ft": 364, "frame_rate": 60,
        "user": {"lat": 50.0379, "lon": 8.5622, "title": "Demo User A320"},
        "unknown_titles": ["Missing Title"], "events": [{"t": 3, "kind": "quit"}]})");
    // Both variables are set before the link starts, as no world is installed by hand here: the
    // simulator comes from the scenario file.
    setenv("SKYVANE_SIM_SCENARIO", scenario.c_str(), 1);
    setenv("SKYVANE_SIM_TRACE", trace.c_str(), 1);
    startLink();
    ASSERT_TRUE(waitUntil([] { return simRunning.load(); }));
    CreateRequest request;
    // The altitude is the ground elevation of 364 ft plus 9 ft, which the trace shows as 373.0;
    // the heading 90 and the on-ground 1 come back at the end of the same trace line.
    request.initialPosition = {50.04, 8.57, 364 + 9, 0, 0, 90, 1, 0};
    request.callsign = "DLH4AB";
    request.liveryTitle = "Airbus A320 Lufthansa";
    request.hexid = 0x3C6444;
    gf_queueAcCreation(request);
    // The same request is changed and queued again. The first aircraft keeps its own callsign and
    // title in the trace, so the queue must hold a copy and not refer to this object.
    request.callsign = "BAW12";
    request.liveryTitle = "Missing Title";
    gf_queueAcCreation(request);
    ASSERT_TRUE(waitForExitEnd()) << "the scenario's quit did not end the program\n" << test::logText();
    EXPECT_EQ(exitCode.load(), ExitCode::simWasClosed);

    std::ifstream file(trace, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    // The heading and the three lines read below have to exist, so a shorter trace stops the test
    // here.
    ASSERT_GE(lines.size(), 4u) << text.str();
    EXPECT_EQ(lines[0], "time_s,event,object_id,title,tail,lat,lon,altitude_ft,heading_deg,on_ground");
    // The search begins after the first column, because the time varies from run to run in real
    // time.
    EXPECT_NE(lines[1].find(",created,10,Airbus A320 Lufthansa,DLH4AB,50.040000,8.570000,373.0,90.0,1"),
              std::string::npos) << lines[1];
    // An aircraft that was not created has object id 0 in the trace.
    EXPECT_NE(lines[2].find(",create_failed,0,Missing Title,BAW12,"), std::string::npos) << lines[2];
    EXPECT_NE(lines[3].find(",position,10,Airbus A320 Lufthansa,DLH4AB,"), std::string::npos) << lines[3];
}

} // namespace
} // namespace kiv
