/*
 * Checks the functions that carry parameter values into the controls of the main window and read
 * text back out of them. Each test opens the real main window inside a program sandbox, changes a
 * parameter's current value, calls the function and compares the control's text or check mark.
 * Where redrawing matters, controlsBandRedrawn looks at the last painting for the band's
 * rectangle. The last test makes the same calls from a worker while the test's own thread pumps
 * messages.
 */
#include "core/parameters/parameter_table.hpp"
#include "platform/window/inspect.hpp"
#include "platform/window/testing.hpp"
#include "support/program_sandbox.hpp"
#include "shared/control_values.hpp"
#include "shared/main_window.hpp"

#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace kiv {
namespace {

namespace p = platform;
using test::ProgramSandbox;

class ControlValues : public ::testing::Test {
protected:
    void SetUp() override {
        window = test::openMainWindow();
        ASSERT_NE(window, nullptr);
        // Handles what opening the window left in the queue, so that a test starts from a quiet
        // window.
        p::pumpUntilIdle();
    }
    void TearDown() override { p::resetWindowSystem(); }

    std::string boxText(const ParameterControl& control) const {
        return p::GetWindowText(p::GetDlgItem(window, control.controlId));
    }
    // Whether the controls band was asked to be redrawn since the last painting.
    bool controlsBandRedrawn() {
        // Pumping first lets a pending redraw be painted. The serial then tells a new painting
        // from one already seen, so a second call without a change in between gives false.
        p::pumpUntilIdle();
        const std::optional<p::Painting> painting = p::lastPainting(window);
        const bool redrawn = painting && painting->serial != lastSerial &&
                             std::find(painting->invalidRects.begin(), painting->invalidRects.end(),
                                       controlsBand) != painting->invalidRects.end();
        if (painting) lastSerial = painting->serial;
        return redrawn;
    }

    // As a member it is built before SetUp() and destroyed after TearDown(), so the window opens
    // and closes within the sandbox.
    ProgramSandbox box;
    p::HWND window = nullptr;
    unsigned long lastSerial = 0;
};

TEST_F(ControlValues, ShowWritesTheCurrentValueIntoTheBoxAndAsksForARedraw) {
    // Called for its effect only: it marks the paintings so far as seen, and the next call reports
    // just what the test causes.
    controlsBandRedrawn();
    MAX_LIVE.current = -1;
    showIntValue(MAX_LIVE);
    EXPECT_EQ(boxText(MAX_LIVE), "-1");
    EXPECT_TRUE(controlsBandRedrawn());

    const struct {
        float value;
        const char* shown;
    } floats[] = {{24.0f, "24"}, {3.5f, "3.5"}, {0.5f, "0.5"}};
    for (const auto& f : floats) {
        MAX_FIT_FL.current = f.value;
        showFloatValue(MAX_FIT_FL);
        EXPECT_EQ(boxText(MAX_FIT_FL), f.shown);
    }
    EXPECT_TRUE(controlsBandRedrawn());

    BLOCK_CALLSIGN.setCurrent("DLH4 Ü");
    showStringValue(BLOCK_CALLSIGN);
    EXPECT_EQ(boxText(BLOCK_CALLSIGN), "DLH4 Ü");
    EXPECT_TRUE(controlsBandRedrawn());

    MAX_FIT.current = 5;
    showIntValue(MAX_FIT); // no box of its own: nothing to show
    // The box still shows the last value of the loop above, not 5.
    EXPECT_EQ(boxText(MAX_FIT_FL), "0.5");
}

TEST_F(ControlValues, ATextWithoutUtf16FormIsLoggedAndLeavesTheBoxAsItWas) {
    BLOCK_CALLSIGN.setCurrent("DLH4");
    showStringValue(BLOCK_CALLSIGN);
    // The byte 0xFF occurs nowhere in valid UTF-8, so the text cannot be converted. The blank
    // after it ends the hex escape, which would otherwise take in the "b".
    BLOCK_CALLSIGN.setCurrent("bad \xff byte");
    showStringValue(BLOCK_CALLSIGN);
    EXPECT_EQ(boxText(BLOCK_CALLSIGN), "DLH4");
    EXPECT_EQ(box.logLines().size(), 1u);
}

TEST_F(ControlValues, SetCheckSetsTheValueAndTheBoxWithoutRedraw) {
    controlsBandRedrawn();
    // The three values include a change in both directions, whatever the state at the start.
    for (const bool value : {true, false, true}) {
        setCheck(WEEK, value);
        EXPECT_EQ(WEEK.current, value);
        EXPECT_EQ(p::windowSnapshot(WEEK.window)->checked, value);
    }
    EXPECT_FALSE(controlsBandRedrawn());
    EXPECT_FALSE(box.parametersExist()) << "setCheck saves nothing";
}

TEST_F(ControlValues, ClearEditBoxEmptiesTheBox) {
    p::SetWindowText(p::GetDlgItem(window, DESTINATION.controlId), "EDDF");
    gf_clearEditBox(DESTINATION.controlId);
    EXPECT_EQ(boxText(DESTINATION), "");
}

TEST_F(ControlValues, ReadEditTextTrimsAndTakesAtMost2046Characters) {
    // Four bytes in UTF-8. The limit counts UTF-16 units, so neither the bytes nor the characters
    // give the right length.
    const std::string pair = "\xF0\x9F\x9B\xAB"; // one character, two UTF-16 units
    const struct {
        const char* name;
        std::string text;
        std::string read;
    } cases[] = {
        {"trimmed", " \t EDDF \r\n", "EDDF"},
        {"inner blanks kept", "  C:\\Program Files\\P3D v5\\ ", "C:\\Program Files\\P3D v5\\"},
        {"empty", "", ""},
        {"2046 units", std::string(2046, 'a'), std::string(2046, 'a')},
        {"cut at 2046 units", std::string(2050, 'b'), std::string(2046, 'b')},
        {"pair within the limit", std::string(2044, 'c') + pair, std::string(2044, 'c') + pair},
        {"pair cut in half", std::string(2045, 'd') + pair, ""},
    };
    // With 2044 letters the pair ends exactly at 2046 units and is kept. With 2045 it would end at
    // 2047, so the cut leaves half a pair, which has no UTF-8 form, and the whole text is read as
    // empty.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        p::SetWindowText(p::GetDlgItem(window, ALL_INSTALL_PATH.controlId), c.text);
        EXPECT_EQ(lf_readEditText(ALL_INSTALL_PATH.controlId), c.read);
    }
    EXPECT_EQ(box.logLines().size(), 1u) << "the cut pair is logged";
    // No control has this id, which gives an empty text as well.
    EXPECT_EQ(lf_readEditText(40000), "");
}

TEST_F(ControlValues, WritesFromAWorkerAreDoneWhenTheyReturn) {
    std::atomic<bool> done{false};
    std::thread worker([&] {
        LATERAL_RANGE.current = 55;
        showIntValue(LATERAL_RANGE);
        EXPECT_EQ(p::windowSnapshot(LATERAL_RANGE.window)->text, "55");
        setCheck(PARK_FAKE, true);
        EXPECT_TRUE(p::windowSnapshot(PARK_FAKE.window)->checked);
        DESTINATION.setCurrent("KSEA");
        showStringValue(DESTINATION);
        EXPECT_EQ(lf_readEditText(DESTINATION.controlId), "KSEA");
        gf_clearEditBox(DESTINATION.controlId);
        EXPECT_EQ(p::windowSnapshot(DESTINATION.window)->text, "");
        done = true;
    });
    // The worker's calls are carried out on this thread, so it must pump until the worker is done
    // and only then join. Joining first would leave those calls without an answer.
    EXPECT_TRUE(p::pumpUntil([&] { return done.load(); }));
    worker.join();
}

} // namespace
} // namespace kiv
