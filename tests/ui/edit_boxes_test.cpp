/*
 * Checks how the window's edit boxes turn typed text into parameters. Enter in a box starts its
 * check: refused text leaves the parameter as it was, accepted text is converted, limited to its
 * range, stored and shown again, and the status line reports the outcome. Some values also start
 * work elsewhere, such as a new evaluation of the parking, a time shift, a new first park airport
 * or a restart. The tests are mostly tables of typed texts, and in several of them each row builds
 * on the value the row before has left.
 */
#include "ui/edit_boxes.hpp"

#include "airfields/parking/park_airport.hpp"
#include "airfields/parking/park_airport_list.hpp"
#include "airfields/parking/parking_state.hpp"
#include "airfields/scenery/airport_table.hpp"
#include "shared/exit_request.hpp"
#include "core/parameters/parameter_file.hpp"
#include "core/parameters/parameter_table.hpp"
#include "core/program_folders.hpp"
#include "app/startup.hpp"
#include "platform/files.hpp"
#include "platform/window/inspect.hpp"
#include "platform/window/testing.hpp"
#include "support/airport_files.hpp"
#include "support/program_sandbox.hpp"
#include "support/program_window.hpp"
#include "traffic/aircraft/traffic_radius.hpp"
#include "ui/commands.hpp"
#include "shared/control_values.hpp"
#include "shared/main_window.hpp"
#include "shared/status_line.hpp"
#include "ui/time_shift.hpp"

#include <cctype>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace kiv {
namespace {

using test::infoText;

using test::logHasLine;

// toupper is undefined for negative values, so each char goes through unsigned char first.
std::string upperCase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The box's window must exist, because the snapshot is used without a check.
std::string boxText(const ParameterControl& box) { return platform::windowSnapshot(box.window.load())->text; }

// The main window on the test thread; a box is typed into as a user does: its old text
// replaced, then Enter.
class EditBoxesTest : public ::testing::Test {
protected:
    EditBoxesTest() {
        test::createMainWindow();
        standIn_.emplace();
    }

    // Ends with Enter and pumps the messages, so the value has been processed on return. The box
    // is enabled first because some are closed in the state the test starts from.
    static void enter(const ParameterControl& box, std::string_view text) {
        gf_enableControl(box, true);
        gf_clearEditBox(box.controlId);
        ASSERT_TRUE(platform::typeIntoEdit(box.window.load(), text, true));
        platform::pumpUntilIdle();
    }

    test::ProgramSandbox box_;
    test::WatchedClock clock_;
    std::optional<test::MainWindowStandIn> standIn_;
};

TEST_F(EditBoxesTest, ANumberBoxChecksClampsStoresAndShowsItsValue) {
    // "saved" tells whether the parameter file holds the key afterwards, which is not so for every
    // accepted value: parking_percentage is taken but not written.
    struct Case {
        IntTbParameter* box;
        int before;
        const char* typed;
        int after;
        const char* status;
        bool saved;
    };
    // Empty text stands for a value of the box's own: 40 for LATERAL_RANGE, 0 for
    // parking_percentage. Leading blanks and text after the digits are ignored, so "12abc" gives
    // 12. Out of range values move to the nearest limit: 500 becomes 100, and 5 becomes 18000. The
    // typed number is compared before it is limited, so 500 is reported as new although the value
    // was 100 already. 12345678901 doesn't fit an int and changes nothing.
    const Case cases[] = {
        {&LATERAL_RANGE, 25, "", 40, "The new LATERAL_RANGE is 40", true},
        {&parking_percentage, 50, "", 0, "The new parking_percentage is 0", false},
        {&MATCHING_DEPTH, 3, "abc", 3, "invalid input: abc", false},
        {&AIRPORT_RANGE, 20, "12abc", 12, "The new AIRPORT_RANGE is 12", true},
        {&AIRPORT_HEIGHT, 18000, " 7000", 7000, "The new AIRPORT_HEIGHT is 7000", true},
        {&parking_percentage, 100, "500", 100, "The new parking_percentage is 100", false},
        {&AIRPORT_RANGE, 20, "20", 20, "Same AIRPORT_RANGE value 20, no changes made", false},
        {&AUTO_RANGE_ABOVE_HEIGHT, 20000, "5", 18000, "The new AUTO_RANGE_ABOVE_HEIGHT is 18000", true},
        {&MAX_LIVE, 10, "12345678901", 10, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("{} {}", c.box->key, c.typed));
        c.box->current = c.before;
        // Removing the file before each row makes sure that a key found in it was written by that
        // row.
        std::filesystem::remove(platform::nativePath(gf_parametersFilePath()));
        enter(*c.box, c.typed);
        EXPECT_EQ(c.box->current.load(), c.after);
        EXPECT_EQ(infoText(), c.status);
        // The box shows the value in effect even after refused text: "abc" is replaced by 3.
        EXPECT_EQ(boxText(*c.box), std::to_string(c.after));
        EXPECT_EQ(test::savedParameter(c.box->key).has_value(), c.saved);
    }
    // Left by the LATERAL_RANGE row: 40 nm * 1852 + 10000 = 84080 m.
    EXPECT_EQ(trafficRadiusNm.load(), 40.0);
    EXPECT_EQ(trafficRadiusM.load(), 84080);
    EXPECT_TRUE(logHasLine("invalid input: abc"));
    EXPECT_TRUE(logHasLine("Same AIRPORT_RANGE value 20, no changes made"));
    EXPECT_TRUE(logHasLine("===> lf_processTbInt: stoi argument out of range, h=12345678901 "));
    EXPECT_FALSE(logHasLine("The new AIRPORT_RANGE is 12")); // new values are not logged
}

TEST_F(EditBoxesTest, NumberBoxesStartWhatTheirNewValueNeeds) {
    // A raised matching depth lets the main loop match the refused flights again (its effect
    // on a flight is tested with the live traffic); a lowered one requests nothing.
    MATCHING_DEPTH.current = 3;
    enter(MATCHING_DEPTH, "4");
    // exchange reads the flag and lowers it in one step, so the next check sees only what the next
    // input does.
    EXPECT_TRUE(matchingDepthRaised.exchange(false));
    enter(MATCHING_DEPTH, "3");
    EXPECT_FALSE(matchingDepthRaised.load());

    // A parking option answers while parking is in effect.
    parkingActive = true;
    parametersChanged = false;
    // Has to differ from the 40 typed next, since an unchanged value starts nothing.
    CUSTOM_MAX_PARK.current = -1;
    enter(CUSTOM_MAX_PARK, "40");
    EXPECT_EQ(infoText(), "SKVN_P3D will respond in 15 seconds ...");
    EXPECT_TRUE(reevaluateRequested.exchange(false));
    EXPECT_TRUE(parametersChanged.exchange(false));

    // MAX_LIVE is the user's own limit unless the park airport's file set one.
    enter(MAX_LIVE, "50");
    EXPECT_TRUE(parametersChanged.exchange(false));
    EXPECT_NE(configuredMaxLive.load(), 50);
    parkingActive = false;
    enter(MAX_LIVE, "60");
    EXPECT_EQ(configuredMaxLive.load(), 60);
    EXPECT_FALSE(parametersChanged.load());

    // A time-shift box shifts by all three boxes.
    for (IntTbParameter* part : {&TIME_SHIFT_DAYS, &TIME_SHIFT_HOURS, &TIME_SHIFT_MINS})
        part->current = 0;
    enter(TIME_SHIFT_HOURS, "2");
    enter(TIME_SHIFT_MINS, "1");
    EXPECT_TRUE(logHasLine("Time shifted 121 minutes"));
    EXPECT_EQ(boxText(TIME_SHIFT_HOURS), "2");
    EXPECT_EQ(test::savedParameter("TIME_SHIFT_MINS"), "1");
}

// MAX_FIT counts half hours from 0, so a stored n means (n + 1) / 2 hours. The typed hours are
// doubled, rounded and lowered by 1: 3.2 gives 6.4, then 6, then 5, shown as 3. For 0.2 the result
// would be -1 and is held at 0, half an hour. Empty text gives 47, which is 24 hours.
TEST_F(EditBoxesTest, TheMaxFitBoxSetsHalfHours) {
    struct Case {
        const char* typed;
        int maxFit;
        const char* status;
        const char* shown;
    };
    // The second row ends on the same 6 as the first and is still reported as new. The status line
    // always has one decimal for a new value, while the box drops a ".0".
    const Case cases[] = {
        {"3.3", 6, "The new MAX_FIT_FL is 3.5", "3.5"},
        {"3.25", 6, "The new MAX_FIT_FL is 3.5", "3.5"}, // 6.5 rounds up to 7 before the subtraction
        {"3.2", 5, "The new MAX_FIT_FL is 3.0", "3"},
        {"0.2", 0, "The new MAX_FIT_FL is 0.5", "0.5"},
        {"", 47, "The new MAX_FIT_FL is 24.0", "24"},
        {"24", 47, "Same MAX_FIT_FL value 24, no changes made", "24"},
        {"x", 47, "", "24"},
    };
    gf_enableControl(MAX_FIT_FL, true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // "x" writes only to the log, so the previous row's text must be gone for its empty status
        // to mean anything.
        gf_clearStatus();
        gf_clearEditBox(MAX_FIT_FL.controlId);
        // Typed without Enter and processed by a direct call, because Enter does nothing in this
        // box while parking is not in effect.
        ASSERT_TRUE(platform::typeIntoEdit(MAX_FIT_FL.window.load(), c.typed, false));
        lf_processTbFloat(MAX_FIT_FL);
        EXPECT_EQ(infoText(), c.status);
        EXPECT_EQ(MAX_FIT.current.load(), c.maxFit);
        EXPECT_EQ(test::savedParameter("MAX_FIT"), std::to_string(c.maxFit));
        EXPECT_EQ(boxText(MAX_FIT_FL), c.shown);
    }
    EXPECT_TRUE(logHasLine("lf_processTbFloat: invalid stof argument, h=x "));
}

// Without parking the typed 5 stays in the box, but the value remains 47. With parking it becomes
// 5 * 2 - 1 = 9 and a new evaluation is requested.
TEST_F(EditBoxesTest, EnterInTheMaxFitBoxActsOnlyWhileParkingIsInEffect) {
    enter(MAX_FIT_FL, "5");
    EXPECT_EQ(MAX_FIT.current.load(), 47);
    EXPECT_EQ(boxText(MAX_FIT_FL), "5");
    EXPECT_EQ(infoText(), "");

    parkingActive = true;
    enter(MAX_FIT_FL, "5");
    EXPECT_EQ(MAX_FIT.current.load(), 9);
    EXPECT_EQ(infoText(), "SKVN_P3D will respond in 15 seconds ...");
    EXPECT_TRUE(reevaluateRequested.load());
}

// Three and nine characters are refused; eight are accepted and turned into upper case. The rows
// build on each other: the repeated callsign and the two empty inputs depend on what was blocked
// before.
TEST_F(EditBoxesTest, TheCallsignBoxBlocksAndUnblocks) {
    struct Case {
        const char* typed;
        const char* blocked;
        const char* status;
        bool requested;
    };
    const Case cases[] = {
        {"abc", "", "callsign \"abc\" is not valid", false},
        {"abcdefghi", "", "callsign \"abcdefghi\" is not valid", false},
        {"abcd1234", "ABCD1234", "live aircraft with callsign \"ABCD1234\" will be blocked", true},
        {"abcd1234", "ABCD1234", "callsign \"ABCD1234\" was already set ...", false},
        {"", "", "no more blocking of live aircraft \"ABCD1234\"", true},
        {"", "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Lowered for each row, so the flag tells whether this input raised it. Only a real change
        // of the blocked callsign does.
        blockCallsignRequested = false;
        enter(BLOCK_CALLSIGN, c.typed);
        EXPECT_EQ(BLOCK_CALLSIGN.currentValue(), c.blocked);
        EXPECT_EQ(boxText(BLOCK_CALLSIGN), c.blocked);
        EXPECT_EQ(infoText(), c.status);
        if (*c.status != '\0') {
            EXPECT_TRUE(logHasLine(c.status));
        }
        EXPECT_EQ(blockCallsignRequested.load(), c.requested);
        // The button is enabled exactly while a callsign is blocked.
        EXPECT_EQ(platform::windowSnapshot(unblockButton.window.load())->enabled, *c.blocked != '\0');
    }
    EXPECT_EQ(test::savedParameter("BLOCK_CALLSIGN"), "");
}

// A destination needs four characters and an entry in the airport table, so the table is read
// before anything is typed. Refused text leaves EDDF in place and puts it back into the box. The
// reread button is enabled only in the last row, where the destination is empty.
TEST_F(EditBoxesTest, TheDestinationBoxTakesAnAirportOfTheTable) {
    box_.writeFile(airportsTableFile, test::demoAirportTable());
    ASSERT_TRUE(gf_readAirportTable());
    struct Case {
        const char* typed;
        const char* destination;
        const char* status;
        bool rereadEnabled;
    };
    const Case cases[] = {
        {"eddf", "EDDF", "New destination: EDDF", false},
        {"EDDF", "EDDF", "destination \"EDDF\" was already set ...", false},
        {"KJFK", "EDDF", "destination \"KJFK\" is unknown ...", false},
        {"EDF", "EDDF", "destination \"EDF\" is not valid", false},
        {"", "", "destination set to empty", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        enter(DESTINATION, c.typed);
        EXPECT_EQ(DESTINATION.currentValue(), c.destination);
        EXPECT_EQ(boxText(DESTINATION), c.destination);
        EXPECT_EQ(infoText(), c.status);
        EXPECT_TRUE(logHasLine(c.status));
        EXPECT_EQ(platform::windowSnapshot(rereadButton.window.load())->enabled, c.rereadEnabled);
    }
    // The emptied destination is not saved: the last saved one stays in the file.
    EXPECT_EQ(test::savedParameter("DESTINATION"), "EDDF");
}

// EDDF is not in the list yet and is put in front. EDFE is listed already and only moves to the
// front in memory, so the file keeps its order and EDFE keeps its "G12".
TEST_F(EditBoxesTest, ADestinationBecomesTheFirstParkAirport) {
    box_.writeFile(airportsTableFile, test::demoAirportTable());
    ASSERT_TRUE(gf_readAirportTable());
    box_.writeFile(myParkAirportsFile, "EDFE,G12\r\n");
    ASSERT_TRUE(platform::createDirectories(myThirdpartyFolder));
    ASSERT_TRUE(lf_readMyParkAirports());
    for (const char* typed : {"eddf", "edfe"}) {
        SCOPED_TRACE(typed);
        enter(DESTINATION, typed);
        // The list is shared under this mutex. The lock ends with each turn of the loop, so it is
        // not held while the next destination is entered.
        const std::lock_guard lock(parkAirportMutex);
        ASSERT_FALSE(parkAirports.empty());
        EXPECT_EQ(parkAirports.front().icao, upperCase(typed));
    }
    // A destination new to the list is written into the file; the listed ones stay as they are.
    EXPECT_EQ(box_.readFile(myParkAirportsFile), "EDDF\r\nEDFE,G12\r\n");
}

// setCurrent only sets the value, as if it had been loaded; lf_applyStoredDestination does the
// rest. LFPG is not in the demo table and is not announced, while EDFE is announced and shown in
// its box.
TEST_F(EditBoxesTest, AStoredDestinationIsAppliedAtStartUpWhenTheTableKnowsIt) {
    box_.writeFile(airportsTableFile, test::demoAirportTable());
    ASSERT_TRUE(gf_readAirportTable());
    DESTINATION.setCurrent("LFPG");
    lf_applyStoredDestination();
    EXPECT_FALSE(logHasLine("New destination: LFPG"));
    DESTINATION.setCurrent("EDFE");
    lf_applyStoredDestination();
    EXPECT_TRUE(logHasLine("New destination: EDFE"));
    EXPECT_EQ(boxText(DESTINATION), "EDFE");
}

// Only an existing folder is an install path; a file of that name is not.
TEST_F(EditBoxesTest, TheInstallPathBoxTakesAnExistingFolderAndRestarts) {
    box_.writeFile("Sim\\Prepar3D.exe", "exe");
    const std::string folder = platform::currentFolder() + "\\Sim";
    const std::string file = folder + "\\Prepar3D.exe";
    // A known earlier path shows that the refused inputs leave the stored one unchanged.
    lf_storeStringParameter(SIM_INSTALL_PATH, "C:\\Old");
    gf_showError("an old error");

    enter(ALL_INSTALL_PATH, file);
    EXPECT_EQ(infoText(), "This install path does not exist: " + file);
    EXPECT_EQ(SIM_INSTALL_PATH.currentValue(), "C:\\Old");
    enter(ALL_INSTALL_PATH, "C:\\Nowhere");
    EXPECT_TRUE(logHasLine("This install path does not exist: C:\\Nowhere"));
    EXPECT_EQ(boxText(ALL_INSTALL_PATH), "C:\\Nowhere"); // the box keeps what was typed

    // Blanks around the path are cut off before the check, so the stored and saved path is the
    // bare folder name.
    enter(ALL_INSTALL_PATH, "  " + folder + " ");
    EXPECT_EQ(SIM_INSTALL_PATH.currentValue(), folder);
    EXPECT_EQ(test::savedParameter("SIM_INSTALL_PATH"), folder);
    EXPECT_TRUE(logHasLine("Install path exists, SKVN_P3D will restart"));
    ASSERT_TRUE(standIn_->waitFor(WM_APP_START_WORKER, 1)) << test::logText();
    EXPECT_TRUE(logHasLine("Exiting: RESTART_IPP"));
}

// Empty text is not checked as a folder: the stored path is emptied in memory and in the file,
// without a message and without starting an exit.
TEST_F(EditBoxesTest, AnEmptyInstallPathForgetsTheStoredOneWithoutARestart) {
    lf_storeStringParameter(SIM_INSTALL_PATH, "C:\\Old");
    enter(ALL_INSTALL_PATH, "");
    EXPECT_EQ(SIM_INSTALL_PATH.currentValue(), "");
    EXPECT_EQ(test::savedParameter("SIM_INSTALL_PATH"), "");
    EXPECT_EQ(infoText(), "");
    EXPECT_FALSE(exitInProgress.load());
}

} // namespace
} // namespace kiv
