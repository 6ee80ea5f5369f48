/*
 * Checks the parameter types on two levels. The first four tests work on values alone: clamping,
 * folder key matching, defaults and the uniqueness of control ids. The last two run on a fixture
 * that resets the window system around each test, and they create real child controls from
 * parameters declared at namespace scope. Those parameters outlive a single test, and the box's
 * window procedure reaches them too, so the handles they hold are state shared by the window
 * tests.
 */
#include "core/parameters/parameter.hpp"
#include "core/parameters/parameter_table.hpp"
#include "platform/window/inspect.hpp"
#include "platform/window/testing.hpp"
#include "support/test_window.hpp"
#include "shared/main_window.hpp"

#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <set>
#include <vector>

namespace kiv {
namespace {

namespace p = platform;

TEST(Parameter, SetValueClampedKeepsTheValueWithinItsLimits) {
    // The arguments after the key are the default, the lower limit and the upper limit.
    IntParameter parameter{"TEST", 7, -1, 300};
    const struct {
        // Wider than the stored value so that the last two cases can lie just outside the 32-bit
        // range. Narrowing before the comparison would wrap 2147483648 to -2147483648 and give -1,
        // where 300 is expected.
        std::int64_t value;
        std::int32_t current;
    } cases[] = {
        {-5, -1},
        {301, 300},
        {-1, -1},
        {300, 300},
        {42, 42},
        {std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1, 300},
        {std::int64_t{std::numeric_limits<std::int32_t>::min()} - 1, -1},
    };
    for (const auto& c : cases) {
        parameter.setValueClamped(c.value);
        EXPECT_EQ(parameter.current, c.current) << c.value;
    }
    // Clamping writes to the current value alone; the default survives every case above.
    EXPECT_EQ(parameter.defaultValue, 7);
}

TEST(Parameter, FolderKeysAreFoundByTheirTextAnywhereInTheKey) {
    // A key counts as a folder when it contains "lfolder" or "afolder" at any position, in lower
    // case. So "xafolderx" matches, while "folder" lacks the leading letter and "LFOLDER0" differs
    // in case.
    const struct {
        const char* key;
        bool folder;
    } cases[] = {
        {"lfolder0", true},          {"afolder9", true},  {"my_lfolder_x", true}, {"xafolderx", true},
        {"SIM_INSTALL_PATH", false}, {"LFOLDER0", false}, {"folder", false},      {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StringParameter(c.key, "").isFolderParameter(), c.folder) << c.key;
    for (const StringParameter& folder : lfolders)
        EXPECT_TRUE(folder.isFolderParameter()) << folder.key;
    for (const StringParameter& folder : afolders)
        EXPECT_TRUE(folder.isFolderParameter()) << folder.key;
    // The index in the array equals the number at the end of the key, so reordering the entries
    // would break this match.
    EXPECT_EQ(lfolders[0].key, "lfolder0");
    EXPECT_EQ(afolders[9].key, "afolder9");
}

TEST(Parameter, ANewParameterHoldsItsDefault) {
    // The last two arguments are the control id and the row, the vertical position from which the
    // control is placed.
    const BoolParameter flag{"FLAG", true, 1, 2};
    EXPECT_TRUE(flag.current);
    // Both limits read true for a flag whose default is true, so they do not form a false-to-true
    // range.
    EXPECT_TRUE(flag.minimum);
    EXPECT_TRUE(flag.maximum);
    // Constructing a parameter makes no window; the handle and the saved procedure stay null until
    // one of the create functions is called.
    EXPECT_EQ(flag.window.load(), nullptr);
    EXPECT_EQ(flag.previousProcedure.load(), nullptr);
    StringParameter text{"TEXT", "default"};
    EXPECT_EQ(text.currentValue(), "default");
    text.setCurrent("changed");
    EXPECT_EQ(text.currentValue(), "changed");
    EXPECT_EQ(text.defaultValue, "default");
    EXPECT_EQ(flushStaticButton.key, "Flush static");
}

TEST(Parameter, EveryControlHasAnIdOfItsOwn) {
    // This list is kept by hand. A new control takes part in the check only once its address is
    // added here.
    const std::vector<const ParameterControl*> controls = {&COLLISION_LIVE_PARKED_GND,
                                                           &SIM_TIME,
                                                           &KEEP_SIM_TIME_PAR,
                                                           &RT_PARKTRAFFIC_ONLY,
                                                           &AFG_AUTOMATIC,
                                                           &COLLISION_USER_AIR,
                                                           &COLLISION_USER_GND,
                                                           &SUPPRESS_STUB,
                                                           &LOG,
                                                           &ALWAYS_ON_TOP,
                                                           &SCAN_LIVERIES,
                                                           &LIG_AUTOMATIC,
                                                           &LIG_PRIORITIZE,
                                                           &SCAN_AIRPORTS,
                                                           &LIGHT_AIRCRAFT,
                                                           &HELICOPTERS,
                                                           &HIGH_PERF_AIRCRAFT,
                                                           &NAV_LIGHTS_WHILE_PARKED,
                                                           &AUTO_RANGE,
                                                           &LEARN_SOFT,
                                                           &STRAIGHT_PBS_ONLY,
                                                           &PARK_SOFT,
                                                           &PARK_FAKE,
                                                           &WEEK,
                                                           &INITIAL_LOAD_ONLY,
                                                           &GUID_CHANGES,
                                                           &MATCHING_DEPTH,
                                                           &LATERAL_RANGE,
                                                           &MAX_FIT,
                                                           &AUTO_RANGE_ABOVE_HEIGHT,
                                                           &MAX_LIVE,
                                                           &AIRPORT_RANGE,
                                                           &AIRPORT_HEIGHT,
                                                           &CUSTOM_MAX_PARK,
                                                           &TIME_SHIFT_DAYS,
                                                           &TIME_SHIFT_HOURS,
                                                           &TIME_SHIFT_MINS,
                                                           &parking_percentage,
                                                           &MAX_FIT_FL,
                                                           &DESTINATION,
                                                           &BLOCK_CALLSIGN,
                                                           &ALL_INSTALL_PATH,
                                                           &flushStaticButton,
                                                           &unblockButton,
                                                           &rereadButton};
    std::set<std::uint16_t> ids;
    // Inserting returns false in its second member when the id is already in the set, so the later
    // of two controls sharing an id fails and its id is printed. Windows passes this id to the
    // parent in WM_COMMAND, where a shared id would make two controls indistinguishable.
    for (const ParameterControl* control : controls)
        EXPECT_TRUE(ids.insert(control->controlId).second) << control->controlId;
}

// Controls made the way the main window makes them while it handles WM_CREATE.
class ParameterControls : public ::testing::Test {
protected:
    // Resetting both before and after means a test neither starts with windows left by an earlier
    // one nor leaves its own behind.
    void SetUp() override { p::resetWindowSystem(); }
    void TearDown() override { p::resetWindowSystem(); }
};

BoolParameter checkedFlag{"CHECKED_FLAG", true, 31001, 147};
BoolParameter clearFlag{"CLEAR_FLAG", false, 31002, 175};
IntTbParameter numberBox{"NUMBER_BOX", 4, 1, 4, 31003, 203};
ButtonControl pushButton{"Push", 31004, 257};
// Filled by numberBoxProc in order of arrival. It sits at namespace scope because a plain window
// procedure has no captures to hold it.
std::vector<p::UINT> boxMessages;

// Stands in front of the edit control's own procedure, which createEditBox saves in
// previousProcedure. Forwarding is essential: without it the edit control would never handle the
// typed characters and its text would stay empty.
p::LRESULT numberBoxProc(p::HWND hwnd, p::UINT message, p::WPARAM wParam, p::LPARAM lParam) {
    boxMessages.push_back(message);
    return p::CallWindowProc(numberBox.previousProcedure.load(), hwnd, message, wParam, lParam);
}

TEST_F(ParameterControls, AreCreatedAtTheirRowsWithTheirStylesAndStates) {
    // The handler runs while the window is being constructed, so the controls exist by the time
    // the next statement reads them. The window must stay in scope until the last check, because
    // destroying a parent destroys its children.
    const test::TestWindow window(
        [](p::HWND hwnd, p::UINT message, p::WPARAM, p::LPARAM) -> std::optional<p::LRESULT> {
            // An empty result means the handler has not dealt with the message; returning 0 for
            // WM_CREATE lets creation go on.
            if (message != p::WM_CREATE) return std::nullopt;
            const p::HINSTANCE instance = p::GetModuleHandle(nullptr);
            checkedFlag.createCheckbox(hwnd, instance, 5);
            clearFlag.createCheckbox(hwnd, instance, 217);
            createEditBox(numberBox, hwnd, instance, 323, 24, 0, numberBoxProc);
            pushButton.createButton(hwnd, instance, 430, 70);
            return 0;
        });
    const p::WindowSnapshot checked = *p::windowSnapshot(checkedFlag.window);
    // A checkbox is 12 by 12 and sits 2 below its row: row 147 gives top 149 and bottom 161, and x
    // 5 gives right 17.
    EXPECT_EQ(checked.rect, (p::RECT{5, 149, 17, 161}));
    EXPECT_TRUE(checked.checked);
    EXPECT_TRUE(checked.enabled);
    EXPECT_EQ(checked.controlId, 31001);
    EXPECT_FALSE(p::windowSnapshot(clearFlag.window)->checked);

    const p::WindowSnapshot edit = *p::windowSnapshot(numberBox.window);
    // The edit box starts exactly at its row, 203, and is 16 high; its right edge is 323 + 24 =
    // 347.
    EXPECT_EQ(edit.rect, (p::RECT{323, 203, 347, 219}));
    EXPECT_FALSE(edit.enabled);
    EXPECT_EQ(edit.text, "") << "the value is written later";

    const p::WindowSnapshot button = *p::windowSnapshot(pushButton.window);
    // The button also starts at its row, with a height of 20 and a right edge of 430 + 70 = 500.
    EXPECT_EQ(button.rect, (p::RECT{430, 257, 500, 277}));
    EXPECT_EQ(button.text, "Push");
    EXPECT_FALSE(button.enabled);

    // The box's own procedure sees every message and passes it on to the edit control's.
    numberBox.enableControl();
    EXPECT_TRUE(p::windowSnapshot(numberBox.window)->enabled);
    EXPECT_TRUE(p::typeIntoEdit(numberBox.window, "12", false));
    EXPECT_EQ(p::GetWindowText(numberBox.window), "12");
    // One WM_CHAR arrives for each character of "12". Only that message is counted, since others
    // pass through the same procedure.
    EXPECT_EQ(std::count(boxMessages.begin(), boxMessages.end(), p::WM_CHAR), 2);
}

TEST_F(ParameterControls, AControlWhoseWindowCouldNotBeMadeKeepsANullHandle) {
    // A child window needs a parent of the calling thread.
    const p::HINSTANCE instance = p::GetModuleHandle(nullptr);
    // With a null parent the creation fails, and the handle must then read null even though the
    // same objects may have held windows in the test before.
    clearFlag.createCheckbox(nullptr, instance, 5);
    createEditBox(numberBox, nullptr, instance, 5, 24, 0, numberBoxProc);
    pushButton.createButton(nullptr, instance, 5, 70);
    EXPECT_EQ(clearFlag.window.load(), nullptr);
    EXPECT_EQ(numberBox.window.load(), nullptr);
    // With no edit control there is no procedure to replace, so none is saved.
    EXPECT_EQ(numberBox.previousProcedure.load(), nullptr);
    EXPECT_EQ(pushButton.window.load(), nullptr);
    // Nothing is expected afterwards; the point is that enabling a control with a null handle
    // returns normally.
    numberBox.enableControl();
}

} // namespace
} // namespace kiv
