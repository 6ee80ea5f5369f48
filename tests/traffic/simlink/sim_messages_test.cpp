// The simulator's messages as the link handles them: the open checks, exceptions, events,
// the user aircraft's replies and the aircraft around the user.

#include "aircraftdata/dbase.hpp"
#include "shared/exit_request.hpp"
#include "core/parameters/parameter_table.hpp"
#include "app/startup.hpp"
#include "traffic/realtraffic/rt_api_client.hpp"
#include "support/sim_link_fixture.hpp"
#include "traffic/simlink/sim_link.hpp"
#include "traffic/simlink/sim_link_internal.hpp"
#include "traffic/simlink/sim_link_state.hpp"
#include "traffic/simlink/sim_queues.hpp"
#include "shared/main_window.hpp"
#include "shared/status_line.hpp"
#include "traffic/simlink/user_aircraft.hpp"

#include <cmath>
#include <numbers>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace kiv {
namespace {

using test::countLogLines;
using test::logHasLine;
using test::waitUntil;

std::string errorText() {
    const std::lock_guard lock(mainWindow.statusMutex);
    return mainWindow.errorText;
}

std::string userTitleShown() {
    const std::lock_guard lock(mainWindow.textMutex);
    return mainWindow.userTitle;
}

class SimMessagesTest : public test::SimLinkFixture {
protected:
    // Connects and waits until the link thread has ended with an error on the status line.
    std::string errorOnConnecting(const platform::sim::Scenario& scenario, std::int32_t version = 5) {
        gf_clearError();
        connect(scenario, version);
        waitUntil([] { return !errorText().empty(); });
        gf_stopSimConnectThread();
        return errorText();
    }
};

// Which simulator connected: the name is filtered to letters, digits and blanks; a
// simulator of another maker or of another major version stops the session with error 78,
// raised on the link's thread after the dispatch call has returned.
TEST_F(SimMessagesTest, TheOpenMessageNamesTheRightSimulator) {
    struct Case {
        const char* name;
        const char* installPath;
        std::int32_t version;
        const char* error; // "" when accepted
    };
    const Case cases[] = {
        {"Lockheed Martin\xC2\xAE Prepar3D\xC2\xAE v5", "", 5, ""},
        {"Lockheed Martin Prepar3D v5", "D:\\P3D", 6, "78: wrong P3D version \"Lockheed Martin Prepar3D v5 "
                                                      "(5.4.9.28482)\" connects ... ?"},
        {"Lockheed Martin Prepar3D v5", "D:\\P3D v6", 6, "78: wrong P3D version \"Lockheed Martin Prepar3D v5 "
                                                         "(5.4.9.28482)\" connects ... ?"},
        {"Lockheed Martin Prepar3D v6", "D:\\Prepar3D V6", 5, ""},
        {"KittyHawk", "", 5, "78: KittyHawk, (MSFS) not being P3D connects ... ?"},
        {"Sun-Rise", "", 5, "78: SunRise, (MSFS) not being P3D connects ... ?"},
        {"kittyhawk", "", 5, "78: wrong P3D version \"kittyhawk (5.4.9.28482)\" connects ... ?"},
        {"\xC2\xAE!?", "", 5, "78: wrong P3D version \" (5.4.9.28482)\" connects ... ?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SIM_INSTALL_PATH.setCurrent(c.installPath);
        platform::sim::Scenario scenario = test::standInScenario();
        scenario.applicationName = c.name;
        if (std::string(c.error).empty()) {
            gf_clearError();
            connect(scenario, c.version);
            EXPECT_TRUE(world().tick());
            EXPECT_EQ(errorText(), "");
            gf_stopSimConnectThread();
        } else {
            EXPECT_EQ(errorOnConnecting(scenario, c.version), c.error);
        }
        EXPECT_FALSE(world().connected()); // also a thread that ended with an error leaves none open
    }
}

TEST_F(SimMessagesTest, AnEmptySimulatorNameIsLoggedAndIgnored) {
    platform::sim::Scenario scenario = test::standInScenario();
    scenario.applicationName = "";
    connect(scenario);
    EXPECT_TRUE(logHasLine("! Simulator name empty?"));
    EXPECT_FALSE(mainWindow.simConnected);
    EXPECT_TRUE(world().tick());
}

TEST_F(SimMessagesTest, ExceptionsAreLoggedShownOrRaised) {
    struct Case {
        platform::DWORD number;
        const char* line;  // a log line it writes
        const char* error; // or the error it stops the link with
    };
    const Case cases[] = {
        {11, "SimConnect: too many objects (max 1000)", ""},
        {19, "SIMCON EXCEP 19", ""},
        {23, "===> Simconnect Exception: load flight plan failed", ""},
        {24, "SIMCON EXCEP 24", ""},
        {99, "===> SIMCON EXCEP 99", ""},
        {5, "", "95: Simconnect Version Mismatch, dwindex: 7 "},
    };
    connect();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        world().raiseException(c.number, 0, 7);
        if (std::string(c.error).empty()) {
            ASSERT_TRUE(world().settle());
            EXPECT_TRUE(logHasLine(c.line));
        } else {
            EXPECT_TRUE(waitUntil([&c] { return errorText() == c.error; })) << errorText();
        }
    }
}

// An unknown object id is worth a line only once the user aircraft is known.
TEST_F(SimMessagesTest, AnUnknownObjectIdIsLoggedOnceTheUserIsKnown) {
    connect();
    world().raiseException(3);
    ASSERT_TRUE(world().settle());
    EXPECT_FALSE(logHasLine("===> SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID"));
    userBlock();
    world().raiseException(3);
    ASSERT_TRUE(world().settle());
    EXPECT_TRUE(logHasLine("===> SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID"));
}

TEST_F(SimMessagesTest, TheUserBlockCarriesTheDefinitionsItems) {
    connect();
    world().setUserGroundSpeed(1.5);
    const UserAircraftBlock block = userBlock();
    EXPECT_DOUBLE_EQ(block.latitude, 50.0379);
    EXPECT_DOUBLE_EQ(block.longitude, 8.5622);
    EXPECT_NEAR(block.heading, 250 * std::numbers::pi / 180, 1e-12);
    EXPECT_DOUBLE_EQ(block.altitude, 373);
    EXPECT_DOUBLE_EQ(block.altitudeAboveGround, 9);
    EXPECT_DOUBLE_EQ(block.groundSpeed, 1.5);
    EXPECT_EQ(block.utcYear, 2026);
    EXPECT_EQ(userObjectId.load(), 1u);
    EXPECT_EQ(simEpochSeconds.load(), 0); // kept for a professional account only

    rtProfessional = true;
    userBlock();
    EXPECT_EQ(simEpochSeconds.load(), 1782043200); // day 172 of 2026 is 21 June; 12:00:00 UTC
    rtProfessional = false;

    world().moveUser(50.0379, 8.5622, -12, true);
    EXPECT_EQ(userBlock().altitude, 0); // a negative altitude is kept as 0
    EXPECT_FALSE(logHasLine("Teleport"));
    EXPECT_FALSE(exitInProgress);
}

// A user aircraft that jumps more than 10 nm between two blocks restarts the session.
TEST_F(SimMessagesTest, AJumpOfTheUserAircraftRestarts) {
    connect();
    userBlock();
    world().moveUser(50.0379 + 10.5 / 60, 8.5622, 373, true); // 10.5 nm north
    userBlock();
    EXPECT_TRUE(logHasLine("Teleport"));
    ASSERT_TRUE(waitForExitEnd());
    EXPECT_TRUE(logHasLine("Exiting: RESTART"));
}

TEST_F(SimMessagesTest, TheSecondTickPacesAndTellsTheUsersGroundState) {
    connect();
    gf_requestSecondTick();
    ASSERT_TRUE(world().ticks(100));
    EXPECT_TRUE(secondTickPending.exchange(false));
    EXPECT_FALSE(userOnGroundKnown); // no user position yet
    userBlock();
    ASSERT_TRUE(world().ticks(99));
    EXPECT_FALSE(secondTickPending);
    ASSERT_TRUE(world().tick());
    EXPECT_TRUE(secondTickPending);
    EXPECT_TRUE(userOnGroundKnown);
    EXPECT_TRUE(userOnGround);
}

// Titles longer than 48 bytes are cut, never inside a UTF-8 character; a title that did
// not change is neither shown nor logged again.
TEST_F(SimMessagesTest, TheUserTitleIsShownOnceAndCutOnACharacter) {
    struct Case {
        std::string title;
        std::string shown;
    };
    const std::string plain60(60, 'x');
    const std::string accented = std::string(47, 'a') + "\xC3\xA9" + "tail"; // é spans bytes 48 and 49
    const Case cases[] = {
        {plain60, std::string(48, 'x')},
        {accented, std::string(47, 'a')},
        {"Demo User A320", "Demo User A320"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        gf_resetSimLink();
        platform::sim::Scenario scenario = test::standInScenario();
        scenario.user.title = c.title;
        connect(scenario);
        gf_requestUserTitleAndModel();
        ASSERT_TRUE(world().settle());
        gf_requestUserTitleAndModel();
        ASSERT_TRUE(world().settle());
        EXPECT_EQ(userTitleShown(), c.shown);
        EXPECT_EQ(countLogLines("          SimConnect: User aircraft title: " + c.shown), 1u);
        gf_stopSimConnectThread();
    }
}

TEST_F(SimMessagesTest, AnEmptyModelStopsTheLinkWithError71) {
    platform::sim::Scenario scenario = test::standInScenario();
    scenario.user.atcModel = "";
    connect(scenario);
    gf_requestUserTitleAndModel();
    EXPECT_TRUE(waitUntil([] { return !errorText().empty(); }));
    EXPECT_EQ(errorText(), "71: atc_model= in [General] section of your aircraft.cfg is empty or missing");
}

// The user model's half span from the data base; a code of 5 or more characters counts
// as unknown unless the title names one of three models.
TEST_F(SimMessagesTest, TheUserModelGivesTheHalfSpan) {
    DbaseTables tables;
    tables.knownModels = {"A320", "A388"};
    tables.largeModelSet = {"A320"};
    tables.heavyModelSet = {"A388"};
    tables.halfWingspans = {{"A320", 17.9 / 1852}, {"A388", 39.9 / 1852}};
    tables.maxHalfWingspan = 39.9 / 1852;
    gf_installDbaseTables(std::move(tables));
    struct Case {
        const char* model;
        const char* title;
        const char* line;
        bool known;
    };
    const Case cases[] = {
        {"A320", "Demo User A320", "SimConnect: User aircraft model: A320, half wing span: 17.9 meter, category: Large",
         true},
        {"AB320X", "Aerosoft A320 Professional",
         "SimConnect: User aircraft model deduced from title: A320, half wing span: 17.9 meter, category: Large", true},
        {"AB320X", "Another A320", "SimConnect: User aircraft model: AB320X, category: Light", false},
        {"camerapod", "Camera", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        gf_resetSimLink();
        platform::sim::Scenario scenario = test::standInScenario();
        scenario.user.atcModel = c.model;
        scenario.user.title = c.title;
        connect(scenario);
        gf_requestUserTitleAndModel();
        ASSERT_TRUE(world().settle());
        if (*c.line != '\0') {
            EXPECT_TRUE(logHasLine(std::string(10, ' ') + c.line)) << test::logText();
        }
        EXPECT_EQ(mainWindow.userAcKnown.load(), c.known);
        EXPECT_TRUE(gf_userHalfSpan().has_value());
        gf_stopSimConnectThread();
    }
    EXPECT_TRUE(logHasLine("User aircraft wing span unknown, max is taken instead, please report in my Forum!"));
}

// Aircraft around the user that the link did not just see added: their ground data,
// unless they fly high or are the program's own static aircraft ('*').
TEST_F(SimMessagesTest, AircraftAroundTheUserGiveGroundData) {
    connect();
    userBlock();
    const platform::DWORD low = world().addForeignAircraft("Other A320", "EZY12", 50.04, 8.57, 364 + 300);
    world().addForeignAircraft("Other A320", "EZY13", 50.04, 8.57, 364 + 3000); // flies high
    world().addForeignAircraft("Other A320", "DLH9*", 50.04, 8.57, 364 + 9);    // one of ours, static
    ASSERT_TRUE(world().settle());
    gf_requestAircraftAround(100000); // the first reply: added by another program
    ASSERT_TRUE(world().settle());
    EXPECT_TRUE(logHasLine(fmt::format("just spawned, but not by SKVN_P3D, oid: {}, callsign \"EZY12\", "
                                       "altaboveGnd:300 ft, onground:0, gnd_alt:364 ft ",
                                       low)))
        << test::logText();
    std::size_t spawnedLines = 0;
    for (const std::string& line : box_.logLines()) spawnedLines += line.find("just spawned, but not by") == 0;
    EXPECT_EQ(spawnedLines, 3u);
    EXPECT_TRUE(takeNotices().empty());

    gf_requestAircraftAround(100000);
    ASSERT_TRUE(world().settle());
    const std::vector<SimNotice> notices = takeNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].kind, SimNoticeKind::aiGroundData);
    EXPECT_EQ(notices[0].objectId, low);
    EXPECT_EQ(notices[0].idOrValue, 0u);
    EXPECT_DOUBLE_EQ(notices[0].x, 364);
    EXPECT_DOUBLE_EQ(notices[0].y, 300);
}

// An aircraft added and removed before any reply named it leaves no trace behind.
TEST_F(SimMessagesTest, ARemovedAircraftLeavesTheJustAddedList) {
    connect();
    const platform::DWORD id = world().addForeignAircraft("Other A320", "EZY12", 50.04, 8.57, 364 + 300);
    ASSERT_TRUE(world().settle());
    EXPECT_EQ(gf_justAddedCount(), 1u);
    world().removeObject(id);
    ASSERT_TRUE(world().settle());
    EXPECT_EQ(gf_justAddedCount(), 0u);
    const std::vector<SimNotice> notices = takeNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].kind, SimNoticeKind::objectRemoved);
    EXPECT_EQ(notices[0].objectId, id);
}

TEST_F(SimMessagesTest, APausedFlightClearsSimRunning) {
    connect();
    EXPECT_TRUE(simRunning);
    world().pause(true);
    ASSERT_TRUE(world().settle());
    EXPECT_FALSE(simRunning);
    EXPECT_FALSE(mainWindow.simRunningShown);
    world().pause(false);
    ASSERT_TRUE(world().settle());
    EXPECT_TRUE(simRunning);
}

// A moved user aircraft or a newly loaded flight restarts the session in 30 seconds.
TEST_F(SimMessagesTest, AMovedUserOrALoadedFlightRestarts) {
    const std::pair<std::function<void(platform::sim::World&)>, const char*> cases[] = {
        {[](platform::sim::World& w) { w.changeUserPosition(); }, "===> User ac position changed"},
        {[](platform::sim::World& w) { w.loadFlight(); }, "===> New file loaded"},
    };
    for (const auto& [event, line] : cases) {
        SCOPED_TRACE(line);
        gf_resetSimLink();
        exitInProgress = false;
        const std::size_t starts = window_.count(WM_APP_START_WORKER);
        connect();
        event(world());
        ASSERT_TRUE(waitUntil([&] { return window_.count(WM_APP_START_WORKER) > starts; }, std::chrono::seconds(20)));
        EXPECT_TRUE(logHasLine(line));
        EXPECT_TRUE(logHasLine("Restarting after 30 seconds"));
        EXPECT_FALSE(world().connected()); // the exit stopped the link and closed its connection
    }
}

} // namespace
} // namespace kiv
