/*
 * Checks the status line from the calls that set its text to the pixels band that shows it. The
 * text and error live in mainWindow under statusMutex, are aged by gf_statusSecondTick and are
 * drawn when the window's messages are pumped. The tests without a window therefore read the state
 * through status(), and those with one pump first and then look at the last painting through
 * paintedStatus(). An error takes precedence over information texts until it is cleared.
 */
#include "platform/window/inspect.hpp"
#include "platform/window/testing.hpp"
#include "support/program_sandbox.hpp"
#include "support/program_window.hpp"
#include "shared/main_window.hpp"
#include "shared/status_line.hpp"

#include <atomic>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace kiv {
namespace {

namespace p = platform;
using test::ProgramSandbox;

// A copy of the shared state; setAt is the tick at which the text was shown, with 0 meaning that
// there is nothing to clear.
struct StatusState {
    std::string info, error;
    int setAt = 0;
};

// The three values are copied while the lock is held, so they belong together even if another
// thread writes a text at the same time. Callers must not hold the mutex themselves.
StatusState status() {
    std::lock_guard lock(mainWindow.statusMutex);
    return {mainWindow.infoText, mainWindow.errorText, mainWindow.infoSetAt};
}

class StatusLine : public ::testing::Test {
protected:
    void TearDown() override { p::resetWindowSystem(); }
    ProgramSandbox box;
};

TEST_F(StatusLine, AnInformationTextIsShownAndLoggedOnlyWhenAsked) {
    gf_showStatus("quiet text", false);
    EXPECT_EQ(status().info, "quiet text");
    gf_showStatus("logged text", true);
    EXPECT_EQ(status().info, "logged text");
    // Asks for logging with an empty text; the complete log compared below shows that this adds no
    // line.
    gf_showStatus("", true);
    EXPECT_EQ(status().info, "");
    EXPECT_EQ(status().setAt, 0) << "an empty text stops the clearing";
    EXPECT_EQ(box.logLines(), (std::vector<std::string>{"logged text"}));
}

// The headless window writes each new text of its status line to standard error, one line
// each, as a person would read them off the window; repeats and hidden texts are not new.
TEST_F(StatusLine, EachNewTextIsWrittenToStandardErrorAsOneLine) {
    ::testing::internal::CaptureStderr();
    // The capture is already running, and it covers the whole sequence because a text counts as
    // new in relation to what was shown before it.
    gf_showStatus("Restarting after 2 seconds", false);
    gf_showStatus("Restarting after 2 seconds", false);
    gf_showStatus("Restarting after 1 second", true);
    gf_showStatus("", true);
    // The carriage return and the line feed each become one space, hence the two spaces in "two
    // lines", and the final line feed leaves no trailing space. This keeps one text on one output
    // line.
    gf_showStatus("two\r\nlines\n", false);
    gf_showError("41: SKVN_P3D must be run from the SKVN_P3D folder!");
    // An error is showing, so this text is dropped; the same error repeated on the next line is
    // not new and writes nothing.
    gf_showStatus("hidden by the error", true);
    gf_showError("41: SKVN_P3D must be run from the SKVN_P3D folder!");
    gf_clearError();
    gf_showStatus("Close window button clicked, closing SKVN_P3D ...", false);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Restarting after 2 seconds\n"
              "Restarting after 1 second\n"
              "two  lines\n"
              "Error 41: SKVN_P3D must be run from the SKVN_P3D folder!\n"
              "Close window button clicked, closing SKVN_P3D ...\n");
}

TEST_F(StatusLine, AnErrorHidesInformationTextsUntilItIsEmptied) {
    // A tick other than 0 is chosen so that the 0 expected for setAt below must come from the
    // error resetting it.
    mainWindow.statusTicks = 7;
    gf_showStatus("working", true);
    gf_showError("41: no license");
    EXPECT_EQ(status().info, "");
    EXPECT_EQ(status().setAt, 0);
    EXPECT_EQ(status().error, "41: no license");

    // The mark separates the lines logged so far from those that the dropped text might add.
    box.markLog();
    gf_showStatus("dropped", true);
    // Clearing the information text must leave the error standing; gf_clearError is what removes
    // it.
    gf_clearStatus();
    EXPECT_EQ(status().info, "");
    EXPECT_EQ(status().error, "41: no license");
    EXPECT_TRUE(box.logLinesSinceMark().empty());

    gf_clearError();
    EXPECT_EQ(status().error, "");
    gf_showStatus("shown again", false);
    EXPECT_EQ(status().info, "shown again");
    EXPECT_TRUE(test::logHasLine("Error 41: no license"));
}

// A text shown at tick 40 still stands at 64 and goes at 65, which is 25 ticks later. Tick 0
// behaves like tick 1, and both go at 26, because 0 as the stored tick already means that nothing
// is to be cleared.
TEST_F(StatusLine, AnInformationTextIsClearedAt25SecondTicksAfterItWasShown) {
    const struct {
        int ticksWhenShown;
        int lastTickShowing;
    } cases[] = {{40, 64}, {0, 25}, {1, 25}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ticksWhenShown);
        mainWindow.statusTicks = c.ticksWhenShown;
        gf_showStatus("text", false);
        while (mainWindow.statusTicks < c.lastTickShowing)
            gf_statusSecondTick();
        EXPECT_EQ(status().info, "text");
        // The one tick beyond the last showing one.
        gf_statusSecondTick();
        EXPECT_EQ(status().info, "");
        EXPECT_EQ(status().setAt, 0);
    }
}

TEST_F(StatusLine, ANewTextRestartsTheClearingAndTicksLeaveAnErrorAlone) {
    // The first text would go at tick 26. The second is shown at tick 20 and checked at 44, one
    // tick before its own end at 45, so it survives only if the count was restarted.
    mainWindow.statusTicks = 0;
    gf_showStatus("first", false);
    for (int i = 0; i < 20; ++i)
        gf_statusSecondTick();
    gf_showStatus("second", false);
    for (int i = 0; i < 24; ++i)
        gf_statusSecondTick();
    EXPECT_EQ(status().info, "second");
    gf_showError("stays");
    // Four times the life of an information text, to show that errors do not age.
    for (int i = 0; i < 100; ++i)
        gf_statusSecondTick();
    EXPECT_EQ(status().error, "stays");
}

// The last fill of the status band and the texts drawn in it.
struct StatusPaint {
    // Stays 0 if no fill of the band is found, which matches neither of the expected band colours.
    p::COLORREF colour = 0;
    std::vector<p::TextRecord> texts;
};

// Without any painting the result is empty. If the band was filled more than once, the last fill
// counts, as it is the one left visible. A text belongs to the band if its y lies from the top up
// to, but not including, the bottom.
StatusPaint paintedStatus(p::HWND window) {
    StatusPaint paint;
    const std::optional<p::Painting> painting = p::lastPainting(window);
    if (!painting) return paint;
    for (const p::FillRecord& fill : painting->fills())
        if (fill.rect == statusBand) paint.colour = fill.colour;
    for (const p::TextRecord& text : painting->texts())
        if (text.at.y >= statusBand.top && text.at.y < statusBand.bottom) paint.texts.push_back(text);
    return paint;
}

TEST_F(StatusLine, IsPaintedLimeWithTheInformationTextAndRedWithTheError) {
    const p::HWND window = test::openMainWindow();
    ASSERT_NE(window, nullptr);

    gf_showStatus("Scanning liveries", false);
    // The text change only requests a redraw; the painting happens while the messages are pumped,
    // so reading it earlier would show the previous state.
    p::pumpUntilIdle();
    StatusPaint paint = paintedStatus(window);
    EXPECT_EQ(paint.colour, colourLime);
    // Stops before the first element is used if nothing was drawn.
    ASSERT_EQ(paint.texts.size(), 1u);
    EXPECT_EQ(paint.texts[0].text, "Scanning liveries");
    EXPECT_EQ(paint.texts[0].at, (p::POINT{3, 455}));
    EXPECT_EQ(paint.texts[0].textColour, colourYellow);

    gf_showError("151: No P3D install path detected");
    p::pumpUntilIdle();
    paint = paintedStatus(window);
    EXPECT_EQ(paint.colour, colourRed);
    ASSERT_EQ(paint.texts.size(), 1u);
    EXPECT_EQ(paint.texts[0].text, "151: No P3D install path detected");
    EXPECT_EQ(paint.texts[0].at, (p::POINT{3, 455}));
    EXPECT_EQ(paint.texts[0].textColour, colourYellow);

    // The band returns to lime but stays empty: the error had emptied the earlier information
    // text, so it does not come back.
    gf_clearError();
    p::pumpUntilIdle();
    paint = paintedStatus(window);
    EXPECT_EQ(paint.colour, colourLime);
    EXPECT_TRUE(paint.texts.empty());
}

TEST_F(StatusLine, ATextWithoutUtf16FormIsLoggedByThePainterAndNotDrawn) {
    const p::HWND window = test::openMainWindow();
    ASSERT_NE(window, nullptr);
    // The byte C3 opens a two-byte UTF-8 character and needs a following byte from 80 to BF, but
    // "(" is 28, so the conversion must fail.
    const std::string broken = "Livery \xC3( scanned";
    // Logging is not asked for, so the log line found below can come just from the painter.
    gf_showStatus(broken, false);
    p::pumpUntilIdle();
    const StatusPaint paint = paintedStatus(window);
    EXPECT_EQ(paint.colour, colourLime);
    EXPECT_TRUE(paint.texts.empty());
    const std::vector<std::string> log = box.logLines();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const std::string& line) {
        // The middle of the line is left open; 1113 is the Windows code for a character that has
        // no Unicode translation.
        return line.starts_with(broken + " conversion exception ") && line.ends_with(", error code: 1113");
    }));
}

TEST_F(StatusLine, TextsFromOtherThreadsReachThePaintingOnTheGuiThread) {
    const p::HWND window = test::openMainWindow();
    ASSERT_NE(window, nullptr);
    std::vector<std::thread> writers;
    // Four threads show 200 texts each, with every tenth one logged, and also tick the clock, so
    // showing, logging and clearing overlap.
    for (int w = 0; w < 4; ++w)
        writers.emplace_back([w] {
            for (int i = 0; i < 200; ++i) {
                gf_showStatus(fmt::format("writer {} text {}", w, i), i % 10 == 0);
                gf_statusSecondTick();
            }
        });
    // Atomic because the joiner sets it while the GUI thread reads it.
    std::atomic<bool> done{false};
    // Waiting for the writers is left to a thread of its own, so that this thread stays free to
    // pump messages while they run.
    std::thread joiner([&] {
        for (std::thread& writer : writers)
            writer.join();
        done = true;
    });
    // An EXPECT rather than an ASSERT, because leaving the test here would destroy a joinable
    // thread and end the whole program.
    EXPECT_TRUE(p::pumpUntil([&] { return done.load(); }));
    joiner.join();
    // Shown after all writers have ended, so no other text can replace it and the painting has one
    // possible result.
    gf_showStatus("the last word", false);
    p::pumpUntilIdle();
    const StatusPaint paint = paintedStatus(window);
    ASSERT_EQ(paint.texts.size(), 1u);
    EXPECT_EQ(paint.texts[0].text, "the last word");
}

} // namespace
} // namespace kiv
