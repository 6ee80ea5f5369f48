/*
 * Checks what the window's buttons and check boxes do when they are clicked. A click reaches
 * lf_HandleWMCOMMAND, which changes the parameter, saves it, adjusts other controls and writes the
 * status line or the log. Longer work is only requested through shared flags, and some tests then
 * call the main loop's own functions to see the request done and the controls given back. Since
 * parameters and flags are globals, the tests first set the ones their result depends on.
 */
#include "ui/commands.hpp"

#include "aircraftdata/livery_list_file.hpp"
#include "airfields/parking/parking_state.hpp"
#include "app/main_loop.hpp"
#include "app/startup.hpp"
#include "core/log.hpp"
#include "core/main_loop_state.hpp"
#include "core/parameters/parameter_file.hpp"
#include "core/parameters/parameter_table.hpp"
#include "core/program_folders.hpp"
#include "platform/files.hpp"
#include "platform/window/inspect.hpp"
#include "platform/window/testing.hpp"
#include "shared/control_values.hpp"
#include "shared/exit_request.hpp"
#include "shared/main_window.hpp"
#include "shared/status_line.hpp"
#include "support/program_sandbox.hpp"
#include "support/program_window.hpp"
#include "traffic/aircraft/traffic_radius.hpp"
#include "traffic/realtraffic/rt_api_client.hpp"
#include "traffic/simlink/sim_link_state.hpp"
#include "traffic/simlink/user_aircraft.hpp"
#include "ui/time_shift.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace kiv {
namespace {

using test::infoText;

using test::logHasLine;

// Reads the control's state from the window itself, not from the parameter, so both sides can be
// compared. value() throws when there is no snapshot, which fails the test.
platform::WindowSnapshot control(const ParameterControl& parameter) {
    return platform::windowSnapshot(parameter.window.load()).value();
}

// The program's main window with its controls on the test thread; the messages the
// program posts to itself go to a stand-in, and its exits run on a manual clock.
class CommandsTest : public ::testing::Test {
protected:
    CommandsTest() {
        window_ = test::createMainWindow();
        standIn_.emplace();
    }

    // Enables the control first because a disabled one refuses the click. A test of that refusal
    // must therefore call platform::clickControl directly.
    static bool click(const ParameterControl& control) {
        gf_enableControl(control, true);
        return platform::clickControl(control.window.load());
    }

    test::ProgramSandbox box_;
    platform::HWND window_ = nullptr;
    test::WatchedClock clock_;
    std::optional<test::MainWindowStandIn> standIn_;
};

// The return value tells whether the id belongs to a control handled here.
TEST_F(CommandsTest, OnlyTheControlsOfTheWindowAreHandled) {
    EXPECT_FALSE(lf_HandleWMCOMMAND(window_, 1));
    EXPECT_FALSE(lf_HandleWMCOMMAND(window_, LATERAL_RANGE.controlId)); // an edit box
    // No click comes before this call, so the handler itself has to flip LOG, save it and clear
    // the check mark.
    EXPECT_TRUE(lf_HandleWMCOMMAND(window_, LOG.controlId));
    EXPECT_FALSE(LOG.current.load());
    EXPECT_EQ(test::savedParameter("LOG"), "false");
    EXPECT_FALSE(control(LOG).checked);
    EXPECT_TRUE(lf_HandleWMCOMMAND(window_, unblockButton.controlId));
}

// With no callsign blocked, the button only explains itself and raises no request. With one
// blocked, it empties the value, the file entry and the edit box, and disables itself.
TEST_F(CommandsTest, UnblockLiftsABlockedCallsign) {
    ASSERT_TRUE(click(unblockButton));
    EXPECT_EQ(infoText(), "Nothing to block or unblock...");
    EXPECT_FALSE(blockCallsignRequested.load());

    // Storing changes the parameter and showing fills the edit box; both are needed to tell later
    // that the click emptied each of them.
    lf_storeStringParameter(BLOCK_CALLSIGN, "KLM1234");
    showStringValue(BLOCK_CALLSIGN);
    ASSERT_TRUE(click(unblockButton));
    EXPECT_EQ(BLOCK_CALLSIGN.currentValue(), "");
    EXPECT_EQ(test::savedParameter("BLOCK_CALLSIGN"), "");
    EXPECT_EQ(control(BLOCK_CALLSIGN).text, "");
    EXPECT_FALSE(control(unblockButton).enabled);
    // The message names the lifted callsign, so it has to be kept until after the parameter has
    // been emptied.
    EXPECT_TRUE(logHasLine("no more blocking of live aircraft \"KLM1234\""));
    EXPECT_TRUE(blockCallsignRequested.load());
}

// The button stays disabled from the click until the main loop has done the work, so a request
// can't be made twice. A reread closes DESTINATION for the same time.
TEST_F(CommandsTest, ButtonsRequestWorkOfTheMainLoopAndWaitForIt) {
    ASSERT_TRUE(click(rereadButton));
    EXPECT_TRUE(rereadRequested.load());
    EXPECT_FALSE(control(rereadButton).enabled);
    EXPECT_FALSE(control(DESTINATION).enabled);
    // The fixture's click would enable the button again, so the platform's is used.
    EXPECT_FALSE(platform::clickControl(rereadButton.window.load())); // no second click

    ASSERT_TRUE(click(flushStaticButton));
    EXPECT_EQ(infoText(), "All static parked aircraft will be removed ...");
    EXPECT_TRUE(flushStaticRequested.load());
    EXPECT_FALSE(control(flushStaticButton).enabled);
    EXPECT_FALSE(platform::clickControl(flushStaticButton.window.load()));

    // The main loop's next second does the work and gives both buttons back.
    parkingActive = true;
    // The flush is expected to switch this box on, so it has to start switched off.
    setCheck(INITIAL_LOAD_ONLY, false);
    // Two main loop functions are needed: lf_everySecond carries out the flush,
    // lf_processRereadRequest the reread.
    lf_everySecond();
    platform::pumpUntilIdle();
    EXPECT_FALSE(flushStaticRequested.load());
    EXPECT_TRUE(control(flushStaticButton).enabled);
    EXPECT_TRUE(INITIAL_LOAD_ONLY.current.load());
    EXPECT_TRUE(control(INITIAL_LOAD_ONLY).checked);
    lf_processRereadRequest();
    EXPECT_FALSE(rereadRequested.load());
    EXPECT_TRUE(control(rereadButton).enabled);
    EXPECT_TRUE(control(DESTINATION).enabled);
    parkingActive = false;
}

// "Sim Time" hands the time shift to the simulator clock (the boxes are closed to the user);
// switched off, it sets the shift to 0 and opens them. "Stay on top" sets the window's place.
TEST_F(CommandsTest, SimTimeAndStayOnTopActOnTheWindow) {
    const IntTbParameter* const boxes[] = {&TIME_SHIFT_DAYS, &TIME_SHIFT_HOURS, &TIME_SHIFT_MINS};
    setCheck(SIM_TIME, false);
    // 150 minutes, a shift other than 0, so the test can see that switching SIM_TIME on keeps it
    // and switching it off clears it.
    gf_setTimeShift(150, true);
    // A value other than 0 makes the reset by the click visible.
    simTimeApplied = 5;
    ASSERT_TRUE(click(SIM_TIME));
    EXPECT_TRUE(SIM_TIME.current.load());
    EXPECT_EQ(simTimeApplied.load(), 0) << "the next simulator second follows the simulator clock";
    for (const IntTbParameter* box : boxes)
        EXPECT_FALSE(control(*box).enabled) << box->key;
    EXPECT_EQ(trafficReader.toffset.load(), 150);

    // Switching SIM_TIME off copies the simulator's present time into simTimeApplied, so this
    // number must turn up there.
    simEpochSeconds = 1'700'000'000;
    ASSERT_TRUE(click(SIM_TIME));
    EXPECT_FALSE(SIM_TIME.current.load());
    EXPECT_EQ(trafficReader.toffset.load(), 0);
    EXPECT_EQ(simTimeApplied.load(), 1'700'000'000);
    EXPECT_EQ(infoText(), "Time shift = 0");
    for (const IntTbParameter* box : boxes) {
        EXPECT_TRUE(control(*box).enabled) << box->key;
        EXPECT_EQ(box->current.load(), 0) << box->key;
    }

    // Asks the window anew at each call, since the check box alone doesn't prove that the window
    // has changed its place.
    const auto topmost = [] { return platform::windowSnapshot(mainWindow.windowHandle.load())->topmost; };
    setCheck(ALWAYS_ON_TOP, false);
    ASSERT_TRUE(click(ALWAYS_ON_TOP));
    EXPECT_TRUE(topmost());
    ASSERT_TRUE(click(ALWAYS_ON_TOP));
    EXPECT_FALSE(topmost());
}

// A scan switched on before the simulator was ever connected restarts at once; later it
// waits for the next start.
TEST_F(CommandsTest, ASwitchedOnScanRestartsOrWaitsForTheNextStart) {
    // "now" is logged when the restart comes at once; "later" is shown in the status line, but not
    // logged, when the scan waits.
    struct Case {
        BoolParameter* scan;
        const char* now;
        const char* later;
    };
    const Case cases[] = {
        {&SCAN_LIVERIES, "Your liveries will be scanned",
         "Your liveries will be scanned at the next start of SKVN_P3D, recommended after you have "
         "add/removed AI "
         "aircraft models/liveries"},
        {&SCAN_AIRPORTS, "Your airports will be scanned",
         "Your airports will be scanned at the next start of SKVN_P3D, recommended after you have "
         "add/removed "
         "airports"},
    };
    std::size_t restarts = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scan->key);
        setCheck(*c.scan, false);
        simNeverConnected = true;
        // Set anew for each scan, so that the livery scan's restart can be seen clearing it and
        // the airport scan's leaving it alone.
        liveryIndexBuilt = true;
        ASSERT_TRUE(click(*c.scan));
        EXPECT_TRUE(c.scan->current.load());
        EXPECT_EQ(test::savedParameter(c.scan->key), "true");
        EXPECT_TRUE(logHasLine(c.now));
        ASSERT_TRUE(standIn_->waitFor(WM_APP_START_WORKER, ++restarts)) << test::logText();
        EXPECT_EQ(test::countLogLines("Exiting: RESTART_IPP"), restarts);
        EXPECT_TRUE(c.scan->current.load()); // code 3 keeps the scans
        // Only a new livery scan empties the livery tables, during the restart.
        EXPECT_EQ(liveryIndexBuilt.load(), c.scan != &SCAN_LIVERIES);
        EXPECT_FALSE(liveryTablesResetRequested.load());

        // The box goes off first, because only switching it on announces a scan. Switching off
        // empties the status line.
        ASSERT_TRUE(click(*c.scan)); // off
        EXPECT_EQ(infoText(), "");
        simNeverConnected = false;
        ASSERT_TRUE(click(*c.scan)); // on, after a connection
        EXPECT_EQ(infoText(), c.later);
        EXPECT_FALSE(logHasLine(c.later));
        EXPECT_FALSE(exitInProgress.load());
    }
    // The clicks made after a connection have asked for no further restart.
    EXPECT_EQ(standIn_->count(WM_APP_START_WORKER), restarts);
}

// Each box is clicked into both states. Its text belongs to one of them, given by showsWhenOn, and
// the other state must leave the status line empty. AFG_AUTOMATIC, for example, has false there:
// switching it off shows the text, switching it on shows nothing.
TEST_F(CommandsTest, CheckBoxesExplainWhatTheyChanged) {
    struct Case {
        BoolParameter* box;
        bool showsWhenOn;
        const char* text;
    };
    const Case cases[] = {
        {&LIG_AUTOMATIC, false, "The liveries defined by your lfolder parameters will be scanned"},
        {&LIG_PRIORITIZE, true, "Liveries in lower lfolders that are already available will be skipped"},
        {&AFG_AUTOMATIC, false, "The airports defined by your afolder parameters will be scanned"},
        {&INITIAL_LOAD_ONLY, true,
         "Initial Load Only: static parked aircraft are generated once, no renewal every 20 minutes"},
        {&COLLISION_LIVE_PARKED_GND, false,
         "Be aware, no collision avoidance with live aircraft vs parked static on the ground"},
        {&COLLISION_USER_GND, false, "Be aware, no collision avoidance with user aircraft on the ground"},
        {&COLLISION_USER_AIR, false, "Be aware, no collision avoidance with user aircraft in the air"},
        {&SUPPRESS_STUB, true, "Exclude FSLTL-liveries titles ending with _STUB from scan"},
        {&ALWAYS_ON_TOP, true, "SKVN_P3D's window will remain visible"},
        {&GUID_CHANGES, false,
         "Be aware, no more livery updates: you miss correct data for Learn, LittleNavMap, etc.."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box->key);
        for (const bool on : {true, false}) {
            // Starting from the opposite state makes one click end in "on", whatever the box's
            // default is.
            setCheck(*c.box, !on);
            ASSERT_TRUE(click(*c.box));
            EXPECT_EQ(c.box->current.load(), on);
            EXPECT_EQ(test::savedParameter(c.box->key), on ? "true" : "false");
            EXPECT_EQ(infoText(), on == c.showsWhenOn ? c.text : "");
        }
    }
    // The last click on ALWAYS_ON_TOP switched it off, so the window must have given up its place
    // on top.
    EXPECT_FALSE(platform::windowSnapshot(mainWindow.windowHandle.load())->topmost);
}

// The announced wait depends on secondCounter: 44 gives 1 second, 45 and 0 give 15. With
// INITIAL_LOAD_ONLY the change is noted in parametersChanged, but no new evaluation is requested
// and the status line is emptied. Without active parking neither flag is raised.
TEST_F(CommandsTest, AParkingChangeIsAnnouncedWhileParkingIsActive) {
    struct Case {
        const char* what;
        bool active;
        bool initialLoadOnly;
        int second;
        const char* announced;
        bool reevaluate;
    };
    const Case cases[] = {
        {"second 44", true, false, 44, "SKVN_P3D will respond in 1 second ...", true},
        {"second 45", true, false, 45, "SKVN_P3D will respond in 15 seconds ...", true},
        {"second 0", true, false, 0, "SKVN_P3D will respond in 15 seconds ...", true},
        {"initial load only", true, true, 44, "", false},
        {"no park airport", false, false, 44, "Before", false},
    };
    for (BoolParameter* box : {&WEEK, &PARK_SOFT, &PARK_FAKE}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(fmt::format("{} {}", box->key, c.what));
            parkingActive = c.active;
            parametersChanged = false;
            reevaluateRequested = false;
            INITIAL_LOAD_ONLY.current = c.initialLoadOnly;
            secondCounter = c.second;
            // "Before" tells a status line that was left alone from one that was emptied.
            gf_showStatus("Before", false);
            // The box keeps the state the previous case left it in, so the test checks for a flip,
            // not for a fixed value.
            const bool before = box->current;
            ASSERT_TRUE(click(*box));
            EXPECT_NE(box->current.load(), before);
            EXPECT_EQ(infoText(), c.announced);
            EXPECT_EQ(parametersChanged.load(), c.active);
            EXPECT_EQ(reevaluateRequested.load(), c.reevaluate);
        }
    }
}

// The two number boxes are emptied and disabled, the four check boxes only disabled. The parameter
// behind an emptied box keeps its value, which is how 30 comes back with the second click.
TEST_F(CommandsTest, ParkedTrafficOnlyTakesTheParkingControls) {
    parking_percentage.current = 30;
    showIntValue(parking_percentage);
    ASSERT_TRUE(click(RT_PARKTRAFFIC_ONLY));
    ASSERT_TRUE(RT_PARKTRAFFIC_ONLY.current.load());
    EXPECT_TRUE(ptOnlyChanged.load());
    EXPECT_TRUE(parametersChanged.load());
    for (const ParameterControl* box :
         std::initializer_list<const ParameterControl*>{&parking_percentage, &MAX_FIT_FL}) {
        EXPECT_FALSE(control(*box).enabled);
        EXPECT_EQ(control(*box).text, "");
    }
    for (const BoolParameter* box : {&INITIAL_LOAD_ONLY, &PARK_SOFT, &PARK_FAKE, &WEEK})
        EXPECT_FALSE(control(*box).enabled) << box->key;

    ASSERT_TRUE(click(RT_PARKTRAFFIC_ONLY));
    // The first click's request has not been taken by a main loop here, so switching back
    // withdraws it.
    EXPECT_FALSE(ptOnlyChanged.load());
    EXPECT_EQ(control(parking_percentage).text, "30");
    EXPECT_NE(control(MAX_FIT_FL).text, "");
    for (const ParameterControl* box : std::initializer_list<const ParameterControl*>{
             &parking_percentage, &MAX_FIT_FL, &INITIAL_LOAD_ONLY, &PARK_SOFT, &PARK_FAKE, &WEEK})
        EXPECT_TRUE(control(*box).enabled);
}

// Switching the automatic radius off brings back the radius the user had set.
TEST_F(CommandsTest, AutoRangeOffRestoresTheRadiusOfTheUser) {
    setCheck(AUTO_RANGE, false);
    LATERAL_RANGE.current = 25;
    ASSERT_TRUE(click(AUTO_RANGE));
    EXPECT_TRUE(AUTO_RANGE.current.load());
    EXPECT_FALSE(control(LATERAL_RANGE).enabled);
    EXPECT_TRUE(control(AUTO_RANGE_ABOVE_HEIGHT).enabled);
    // The automatic radius narrows the traffic to 10 nm.
    LATERAL_RANGE.current = 10;
    trafficRadiusNm = 10;
    // The radius in metres is the nautical miles times 1852 plus a margin of 10000: 10 nm gives
    // 28520, and the restored 25 nm gives 56300. All three values are narrowed together, as the
    // restore has to bring all three back.
    trafficRadiusM = 10 * 1852 + 10000;
    // Some text has to stand in the status line for the test to see that switching off clears it.
    gf_showStatus("something", false);

    ASSERT_TRUE(click(AUTO_RANGE));
    EXPECT_FALSE(AUTO_RANGE.current.load());
    EXPECT_EQ(LATERAL_RANGE.current.load(), 25);
    EXPECT_EQ(trafficRadiusNm.load(), 25);
    EXPECT_EQ(trafficRadiusM.load(), 25 * 1852 + 10000);
    EXPECT_EQ(control(LATERAL_RANGE).text, "25");
    EXPECT_TRUE(control(LATERAL_RANGE).enabled);
    EXPECT_FALSE(control(AUTO_RANGE_ABOVE_HEIGHT).enabled);
    EXPECT_EQ(infoText(), "");
    EXPECT_TRUE(parametersChanged.load());
}

// The order of the calls matters: enabling is tested first, because once the controls have been
// disabled a later call with true no longer sets timeShiftEnabled.
TEST_F(CommandsTest, TheTimeShiftControlsFollowTheAccount) {
    const ParameterControl* const controls[] = {&TIME_SHIFT_DAYS, &TIME_SHIFT_HOURS, &TIME_SHIFT_MINS,
                                                &SIM_TIME, &KEEP_SIM_TIME_PAR};
    lf_enableTimeShiftControls(true);
    for (const ParameterControl* c : controls)
        EXPECT_TRUE(control(*c).enabled);
    EXPECT_TRUE(mainWindow.timeShiftEnabled.load());
    lf_enableTimeShiftControls(false);
    for (const ParameterControl* c : controls)
        EXPECT_FALSE(control(*c).enabled);
    EXPECT_FALSE(mainWindow.timeShiftEnabled.load());
    lf_enableTimeShiftControls(true);
    EXPECT_FALSE(mainWindow.timeShiftEnabled.load()); // only a restart sets it back
}

} // namespace
} // namespace kiv
