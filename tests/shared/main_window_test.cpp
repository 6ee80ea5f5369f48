/*
 * Drives the main window through the platform layer's window calls and checks what a user or the
 * parameters file would see. A test usually writes a parameters file into the sandbox, opens the
 * window, sends or posts messages, and then compares window snapshots, the file and the log. The
 * parameters must be written before open(), because the opening position is taken from them. Sent
 * messages are answered at once, while posted ones need pumpUntilIdle(), which returns the quit
 * code if the loop ended and nothing otherwise. The window system and the program's globals are
 * shared state, so the fixture resets the window system after each test.
 */
#include "shared/exit_request.hpp"
#include "core/log.hpp"
#include "core/parameters/parameter_file.hpp"
#include "core/parameters/parameter_table.hpp"
#include "platform/clock.hpp"
#include "platform/window/inspect.hpp"
#include "platform/window/testing.hpp"
#include "shared/parameter_lists.hpp"
#include "support/program_sandbox.hpp"
#include "support/program_window.hpp"
#include "ui/commands.hpp"
#include "shared/main_window.hpp"
#include "ui/window_procedure.hpp"

#include <algorithm>
#include <chrono>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace kiv {
namespace {

namespace p = platform;
using test::parametersFile;
using test::parameterValue;
using test::ProgramSandbox;

// Seconds since 1970 in UTC: 1735776000 is midnight of 2 January 2025, and the remaining 32707
// seconds are 9 h 5 min 7 s. The final exit test expects this time in the log.
constexpr std::int64_t jan02_2025_090507 = 1735808707;

// The clock is handed over as a plain pointer to a member, so TearDown must take it back before
// the fixture is destroyed. Windows are reset first, while the manual clock is still installed.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override { p::setClock(&clock); }
    void TearDown() override {
        p::resetWindowSystem();
        p::setClock(nullptr);
    }

    // A failed opening is recorded but does not stop the test, because an ASSERT cannot be used in
    // a function that returns a value.
    p::HWND open() {
        const p::HWND window = test::openMainWindow();
        EXPECT_NE(window, nullptr);
        return window;
    }

    // Declared before the clock, so the sandbox is set up first and removed last.
    ProgramSandbox box;
    p::ManualClock clock{std::chrono::system_clock::time_point(std::chrono::seconds(jan02_2025_090507))};
};

TEST_F(MainWindowTest, OpensAtTheStoredPositionWithItsTitleStyleAndSize) {
    // The text is kept so that the whole file can be compared afterwards, which also catches a
    // rewrite that leaves the values equal.
    const std::string content = parametersFile({{"MAIN_WINDOW_X", "123"}, {"MAIN_WINDOW_Y", "-45"}});
    box.writeParameters(content);
    const p::HWND window = open();
    const p::WindowSnapshot state = *p::windowSnapshot(window);
    // The size is fixed at 880 by 516, so the stored corner (123, -45) gives right 1003 and bottom
    // 471. A negative coordinate is kept as long as it lies inside the range.
    EXPECT_EQ(state.rect, (p::RECT{123, -45, 123 + 880, -45 + 516}));
    EXPECT_EQ(state.text, "SKVN_P3D");
    EXPECT_EQ(state.className, "SKVN_P3D");
    // Visibility is masked out here because it is checked on its own below.
    EXPECT_EQ(state.style & ~p::WS_VISIBLE, p::WS_CAPTION | p::WS_SYSMENU);
    EXPECT_TRUE(state.visible);
    EXPECT_EQ(box.readParameters(), content) << "nothing is saved";
    EXPECT_TRUE(box.logLines().empty()) << "the position is read without logging";
}

TEST_F(MainWindowTest, WithoutAParametersFileOpensAt400By20AndWritesNothing) {
    const p::HWND window = open();
    p::RECT rect;
    p::GetWindowRect(window, &rect);
    EXPECT_EQ(rect.left, 400);
    EXPECT_EQ(rect.top, 20);
    EXPECT_FALSE(box.parametersExist());
}

TEST_F(MainWindowTest, AStoredPositionAtTheEdgeOfItsRangeIsReplacedByTheDefaultAndSaved) {
    // The limits themselves do not count as valid: -30000 is exactly the lower limit and 99999
    // lies beyond the upper one, yet both end as defaults. Unlike a missing file, a rejected value
    // is corrected in the file as well.
    box.writeParameters(parametersFile({{"MAIN_WINDOW_X", "-30000"}, {"MAIN_WINDOW_Y", "99999"}}));
    const p::HWND window = open();
    p::RECT rect;
    p::GetWindowRect(window, &rect);
    EXPECT_EQ(rect.left, 400);
    EXPECT_EQ(rect.top, 20);
    const std::string xml = box.readParameters();
    EXPECT_EQ(parameterValue(xml, "MAIN_WINDOW_X"), "400");
    EXPECT_EQ(parameterValue(xml, "MAIN_WINDOW_Y"), "20");
}

// One expected control; x and y are the left and top edges, from which the test computes right and
// bottom as x + width and y + height.
struct ControlPlace {
    int id;
    const char* kind; // "check", "edit" or "button"
    int x, y, width, height;
};

// The control panel: every control at its place and size.
const ControlPlace controlPlaces[] = {
    {32788, "edit", 111, 119, 1200, 16}, {32797, "check", 5, 149, 12, 12},
    {32798, "check", 217, 149, 12, 12},  {32799, "check", 430, 149, 12, 12},
    {32801, "check", 536, 149, 12, 12},  {32779, "check", 652, 149, 12, 12},
    {32771, "check", 748, 149, 12, 12},  {32802, "check", 5, 177, 12, 12},
    {32803, "check", 217, 177, 12, 12},  {32778, "check", 652, 177, 12, 12},
    {32777, "check", 748, 177, 12, 12},  {32808, "edit", 217, 203, 24, 16},
    {32809, "check", 323, 205, 12, 12},  {32810, "check", 430, 205, 12, 12},
    {32811, "check", 536, 205, 12, 12},  {32773, "check", 748, 205, 12, 12},
    {32818, "edit", 217, 231, 34, 16},   {32819, "check", 323, 233, 12, 12},
    {32820, "edit", 455, 231, 50, 16},   {32862, "check", 652, 233, 12, 12},
    {32860, "edit", 748, 231, 30, 16},   {32828, "edit", 217, 259, 100, 16},
    {32829, "button", 323, 257, 70, 20}, {32859, "edit", 748, 259, 30, 16},
    {32834, "check", 217, 289, 12, 12},  {32833, "check", 323, 289, 12, 12},
    {32835, "check", 430, 289, 12, 12},  {32863, "check", 652, 289, 12, 12},
    {32861, "edit", 748, 287, 30, 16},   {32865, "edit", 353, 315, 34, 16},
    {32821, "edit", 601, 315, 34, 16},   {32856, "check", 652, 317, 12, 12},
    {32840, "edit", 217, 343, 50, 16},   {32841, "edit", 353, 343, 34, 16},
    {32842, "edit", 566, 343, 50, 16},   {32838, "button", 758, 341, 90, 20},
    {32852, "check", 5, 373, 12, 12},    {32854, "check", 71, 373, 12, 12},
    {32851, "check", 151, 373, 12, 12},  {32848, "edit", 323, 371, 34, 16},
    {32850, "check", 430, 373, 12, 12},  {32855, "edit", 566, 371, 24, 16},
    {32857, "check", 642, 373, 12, 12},  {32858, "button", 758, 369, 90, 20},
};

TEST_F(MainWindowTest, CreatesEveryControlAtItsPlaceCheckBoxesEnabledTheRestDisabled) {
    const p::HWND window = open();
    // Comparing the count catches a control that is created but not listed in the table, which the
    // loop over the table could not notice.
    EXPECT_EQ(p::childWindows(window).size(), std::size(controlPlaces));
    for (const ControlPlace& place : controlPlaces) {
        // Adds the control id to every failure message inside the loop, since the same checks run
        // for all rows.
        SCOPED_TRACE(place.id);
        const p::HWND control = p::GetDlgItem(window, place.id);
        // Stops the test at a missing control, because the snapshot on the next line is
        // dereferenced without a check.
        ASSERT_NE(control, nullptr);
        const p::WindowSnapshot state = *p::windowSnapshot(control);
        EXPECT_EQ(state.rect, (p::RECT{place.x, place.y, place.x + place.width, place.y + place.height}));
        EXPECT_TRUE(state.visible);
        EXPECT_EQ(state.exStyle, 0u);
        const std::string kind = place.kind;
        if (kind == "check") {
            EXPECT_EQ(state.className, "button");
            // WS_DISABLED is masked out of the style because the enabled state is checked
            // separately; what remains must match exactly, so an additional style bit fails too.
            EXPECT_EQ(state.style & ~p::WS_DISABLED, p::WS_CHILD | p::WS_VISIBLE | p::BS_CHECKBOX);
            EXPECT_TRUE(state.enabled);
            EXPECT_EQ(state.text, "");
        } else if (kind == "edit") {
            EXPECT_EQ(state.className, "Edit");
            EXPECT_EQ(state.style & ~p::WS_DISABLED, p::WS_CHILD | p::WS_VISIBLE | p::WS_BORDER);
            EXPECT_FALSE(state.enabled);
            EXPECT_EQ(state.text, "");
        } else {
            EXPECT_EQ(state.className, "button");
            EXPECT_EQ(state.style & ~p::WS_DISABLED, p::WS_CHILD | p::WS_VISIBLE | p::BS_DEFPUSHBUTTON);
            EXPECT_FALSE(state.enabled);
        }
    }
    // The captions are checked through the parameter objects' own handles, which also proves that
    // creation stored a handle for each of the three buttons.
    EXPECT_EQ(p::windowSnapshot(unblockButton.window)->text, "Unblock");
    EXPECT_EQ(p::windowSnapshot(rereadButton.window)->text, "Re-read");
    EXPECT_EQ(p::windowSnapshot(flushStaticButton.window)->text, "Flush static");
    // The check boxes show the defaults of that moment; the parameters hold the handles.
    EXPECT_TRUE(p::windowSnapshot(SCAN_LIVERIES.window)->checked);
    EXPECT_FALSE(p::windowSnapshot(WEEK.window)->checked);
    // The handle kept in the parameter must be the very window that the id finds, here the edit
    // box 32818 of the table.
    EXPECT_EQ(LATERAL_RANGE.window.load(), p::GetDlgItem(window, 32818));
    EXPECT_EQ(MAX_FIT.window.load(), nullptr) << "MAX_FIT is shown only through the MAX_FIT_FL box";
}

TEST_F(MainWindowTest, TheEditBoxesAreSubclassedAndStillTakeTyping) {
    const p::HWND window = open();
    // The loop variable hides the fixture's sandbox of the same name, so box means a control
    // inside this loop. The four boxes are a sample of the edit controls.
    for (ParameterControl* box : std::initializer_list<ParameterControl*>{&ALL_INSTALL_PATH, &LATERAL_RANGE,
                                                                          &MAX_FIT_FL, &BLOCK_CALLSIGN}) {
        const p::HWND edit = p::GetDlgItem(window, box->controlId);
        EXPECT_NE(box->previousProcedure.load(), nullptr);
        // The procedure now set on the edit box must differ from the saved one. Were they equal,
        // the box would not be subclassed, and a replacement that forwards to the saved procedure
        // would call itself.
        EXPECT_NE(reinterpret_cast<p::WNDPROC>(p::GetWindowLongPtr(edit, p::GWLP_WNDPROC)),
                  box->previousProcedure.load());
        // Edit boxes are created disabled, so the box is enabled before text is typed into it. The
        // typed text arriving shows that the replaced procedure still passes characters on.
        p::EnableWindow(edit, true);
        EXPECT_TRUE(p::typeIntoEdit(edit, "ab", false));
        EXPECT_EQ(p::GetWindowText(edit), "ab");
    }
}

TEST_F(MainWindowTest, CreationAsksForARedrawOfTheControlsBand) {
    const p::HWND window = open();
    const std::optional<p::Painting> painting = p::lastPainting(window);
    // Stops here if nothing was painted, since the painting is dereferenced below.
    ASSERT_TRUE(painting.has_value());
    // The exact rectangle is looked for among all invalidated ones, so other redraw requests may
    // come before or after it.
    EXPECT_NE(std::find(painting->invalidRects.begin(), painting->invalidRects.end(), controlsBand),
              painting->invalidRects.end());
}

TEST_F(MainWindowTest, ClosingShowsTheCloseTextAndRequestsExit4WithoutDestroyingTheWindow) {
    const p::HWND window = open();
    // The message is sent, not posted, so the text and the exit code are already set when the call
    // returns. A result of 0 tells Windows that the message was handled.
    EXPECT_EQ(p::SendMessage(window, p::WM_CLOSE, 0, 0), 0);
    {
        // The inner scope gives the mutex back before messages are pumped below, so neither the
        // painting nor the exit thread can be blocked by this test.
        std::lock_guard lock(mainWindow.statusMutex);
        EXPECT_EQ(mainWindow.infoText, "Close window button clicked, closing SKVN_P3D ...");
    }
    EXPECT_TRUE(p::IsWindow(window));
    EXPECT_EQ(exitCode, ExitCode::userClosedSim);

    // The exit procedure runs on its own thread and ends with WM_APP+2, which ends the loop.
    std::optional<int> quit;
    // Real time is used for the limit, since the fixture's manual clock does not follow the exit
    // thread's progress. After 10 seconds the loop gives up with quit still empty, and the
    // comparison below fails instead of hanging.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!quit && std::chrono::steady_clock::now() < deadline) {
        quit = p::pumpUntilIdle();
        if (!quit) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The loop ends with 0 whatever the exit code is; the reason for closing is carried by
    // exitCode alone.
    EXPECT_EQ(quit, std::optional<int>(0));
    EXPECT_TRUE(p::IsWindow(window)) << "the program never destroys its window";
    // The text was visible in the status line but must not appear in the log.
    EXPECT_FALSE(test::logHasLine("Close window button clicked, closing SKVN_P3D ..."));
}

TEST_F(MainWindowTest, CloseIsIgnoredAsARequestWhileAnExitIsInProgress) {
    const p::HWND window = open();
    // Set by hand to stand for an exit already under way, without starting its thread.
    exitInProgress = true;
    p::SendMessage(window, p::WM_CLOSE, 0, 0);
    // The code staying unset shows that the second request was not recorded, and the empty pump
    // result below shows that no quit was posted either.
    EXPECT_EQ(exitCode, ExitCode::notYetSet);
    EXPECT_EQ(p::pumpUntilIdle(), std::nullopt);
    EXPECT_TRUE(p::IsWindow(window));
}

TEST_F(MainWindowTest, FinalExitMessageSavesThePositionLogsTheTimeClosesTheLogAndQuits) {
    box.writeParameters(parametersFile({{"MAIN_WINDOW_X", "300"}, {"MAIN_WINDOW_Y", "200"}}));
    const p::HWND window = open();
    // A minimised window reports a far-off position: x is clamped to the range's edge
    // and the previous position is kept instead.
    p::SetWindowPos(window, nullptr, -32000, 250, 0, 0, p::SWP_NOSIZE | p::SWP_NOZORDER);
    p::PostMessage(window, WM_APP_FINAL_EXIT, 0, 0);
    EXPECT_EQ(p::pumpUntilIdle(), std::optional<int>(0));

    const std::string xml = box.readParameters();
    EXPECT_EQ(parameterValue(xml, "MAIN_WINDOW_X"), "300");
    EXPECT_EQ(parameterValue(xml, "MAIN_WINDOW_Y"), "250");
    const std::vector<std::string> log = box.logLines();
    ASSERT_FALSE(log.empty());
    // The time must be the last line, so anything logged after it during the exit would fail here.
    // The manual clock makes the text predictable.
    EXPECT_EQ(log.back(), "Thu Jan 02 09:05:07 2025");
    // Shows that the log was really closed: a later call is accepted but leaves no line.
    gf_log("after the close");
    EXPECT_FALSE(test::logHasLine("after the close"));
}

TEST_F(MainWindowTest, DestroyEndsTheMessageLoopWithoutSavingThePosition) {
    box.writeParameters(parametersFile({{"MAIN_WINDOW_X", "300"}, {"MAIN_WINDOW_Y", "200"}}));
    const p::HWND window = open();
    // Read after opening, so the comparison covers just what the destroy message does.
    const std::string before = box.readParameters();
    // Sends the message alone rather than destroying the window, which isolates the procedure's
    // own answer to it.
    EXPECT_EQ(p::SendMessage(window, p::WM_DESTROY, 0, 0), 0);
    EXPECT_EQ(p::pumpUntilIdle(), std::optional<int>(0));
    EXPECT_EQ(box.readParameters(), before);
}

// Each row gives the position just saved, the position before it, and what the file must hold
// afterwards; "<missing>" means that nothing was written for that name. In the first row x is
// 30000, the edge, so 123 goes back, while y 20 is left alone. In the second row the old y of
// 99999 is itself clamped to 30000 when it is written.
TEST_F(MainWindowTest, KeepWindowPositionPutsBackTheOldValueOnlyAtTheRangeEdge) {
    const struct {
        std::int32_t savedX, savedY, oldX, oldY;
        const char* fileX;
        const char* fileY;
    } cases[] = {
        {30000, 20, 123, 456, "123", "<missing>"},
        {-30000, -30000, 5, 99999, "5", "30000"},
        {10, 20, 123, 456, "<missing>", "<missing>"},
    };
    for (const auto& c : cases) {
        // Starting each row from an empty file makes any write visible, because a name appears in
        // it just when the function saved it.
        box.writeParameters("<parameters/>");
        // Sets the value in memory without saving it, so the file stays empty until the function
        // under test runs.
        mainWindow.MAIN_WINDOW_X.current = c.savedX;
        mainWindow.MAIN_WINDOW_Y.current = c.savedY;
        lf_keepWindowPosition(c.oldX, c.oldY);
        const std::string xml = box.readParameters();
        EXPECT_EQ(parameterValue(xml, "MAIN_WINDOW_X"), c.fileX) << c.savedX;
        EXPECT_EQ(parameterValue(xml, "MAIN_WINDOW_Y"), c.fileY) << c.savedY;
    }
}

TEST_F(MainWindowTest, ACommandWithAnUnknownIdIsLeftToTheDefaultProcedure) {
    const p::HWND window = open();
    // Loading comes before the reference text is read, so that a change made by loading is not
    // mistaken for one made by the command.
    gf_loadParameters(gf_parameterLists());
    const std::string before = box.readParameters();
    // Lies outside the ids of the control table, which run from 32771 to 32865, and still fits the
    // 16 bits of a WORD.
    constexpr p::WORD unknownId = 40000;
    // False means not handled. The same id is then sent as a real message to show that the whole
    // route through the window procedure has no effect either.
    EXPECT_FALSE(lf_HandleWMCOMMAND(window, unknownId));
    EXPECT_EQ(p::SendMessage(window, p::WM_COMMAND, p::MAKEWPARAM(unknownId, p::BN_CLICKED), 0), 0);
    EXPECT_EQ(box.readParameters(), before);
    EXPECT_TRUE(p::IsWindow(window));
}

TEST_F(MainWindowTest, EditAndStaticControlsArePaintedOnLightBlue) {
    const p::HWND window = open();
    // A control asks its parent for colours with these messages: the device context travels in
    // wParam and the reply is the brush for the background. The main window stands in for the
    // control in lParam.
    for (const p::UINT message : {p::WM_CTLCOLOREDIT, p::WM_CTLCOLORSTATIC}) {
        p::DeviceContext dc{p::Painting{}};
        const p::LRESULT brush = p::SendMessage(window, message, reinterpret_cast<p::WPARAM>(&dc),
                                                reinterpret_cast<p::LPARAM>(window));
        EXPECT_EQ(brush, reinterpret_cast<p::LRESULT>(p::GetStockObject(p::DC_BRUSH)));
        EXPECT_EQ(dc.backColour, colourLightBlue);
        EXPECT_EQ(dc.backMode, p::OPAQUE);
    }
}

TEST_F(MainWindowTest, EveryMessageRemembersTheWindowForTheControlFunctions) {
    const p::HWND window = open();
    dialogParent = nullptr; // as a restart leaves it
    // WM_NULL asks for nothing, so the handle can have come back just from the step that the
    // procedure takes for any message.
    p::SendMessage(window, p::WM_NULL, 0, 0);
    EXPECT_EQ(dialogParent.load(), window);
}

} // namespace
} // namespace kiv
