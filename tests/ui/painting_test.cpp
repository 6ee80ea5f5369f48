/*
 * Checks what the main window draws: a test sets the program's state, forces a repaint and
 * searches the recorded fills, lines and texts. The fixture creates the window, paint() turns the
 * present state into a platform::Painting, and the small lookups find a record in it by place,
 * wording or rectangle. The state lives in globals such as mainWindow and the parameters, so a
 * change must come before the paint() that is to show it; a Painting taken earlier stays as it
 * was. The strings of mainWindow are written under its textMutex, its numbers and flags directly.
 */
#include "shared/parking_controls.hpp"
#include "ui/painting.hpp"

#include "airfields/airportfiles/apf_info.hpp"
#include "airfields/parking/park_airport.hpp"
#include "airfields/parking/parking_state.hpp"
#include "airfields/scenery/airport_scan.hpp"
#include "airfields/scenery/airport_table.hpp"
#include "core/parameters/parameter_table.hpp"
#include "core/program_folders.hpp"
#include "platform/window/inspect.hpp"
#include "platform/window/testing.hpp"
#include "support/airport_files.hpp"
#include "support/program_sandbox.hpp"
#include "support/program_window.hpp"
#include "ui/commands.hpp"
#include "shared/main_window.hpp"
#include "shared/status_line.hpp"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace kiv {
namespace {

using platform::COLORREF;

// The two indicator boxes stand side by side and share the edge x = 425. fillOf compares whole
// rectangles, so a box painted one pixel off counts as not found.
constexpr platform::RECT simBox{397, 30, 425, 112};
constexpr platform::RECT rtBox{425, 30, 453, 112};

class PaintingTest : public ::testing::Test {
protected:
    PaintingTest() {
        window_ = test::createMainWindow();
        // These globals outlive a test. Tests below set them to true, which greys or hides
        // captions elsewhere, so every test starts with them cleared.
        RT_PARKTRAFFIC_ONLY.current = false;
        INITIAL_LOAD_ONLY.current = false;
        parkingRunning = false;
    }

    // Marks the whole window as invalid and pumps the messages until the repaint has been handled
    // on this thread. InvalidateRect alone draws nothing; without the pumping the result would be
    // an older painting. When there is no painting, value() throws and the test fails.
    platform::Painting paint() const {
        platform::InvalidateRect(window_, nullptr, 1);
        platform::pumpUntilIdle();
        return platform::lastPainting(window_).value();
    }

    // The colour of the text drawn at that place; nullopt when none is.
    static std::optional<COLORREF> textAt(const platform::Painting& painting, int x, int y) {
        // The place must match exactly and the first record there wins, so a text that moved by
        // one pixel gives nullopt.
        for (const platform::TextRecord& text : painting.texts())
            if (text.at.x == x && text.at.y == y) return text.textColour;
        return std::nullopt;
    }
    // An empty text drawn at the place gives "", and no drawing at all gives nullopt. The tests of
    // the status band and of the qnh depend on that difference.
    static std::optional<std::string> textOf(const platform::Painting& painting, int x, int y) {
        for (const platform::TextRecord& text : painting.texts())
            if (text.at.x == x && text.at.y == y) return text.text;
        return std::nullopt;
    }
    // Used as a condition, the result says whether the text was drawn, whatever its colour;
    // compare it with a colour to test both.
    static std::optional<COLORREF> colourOf(const platform::Painting& painting, std::string_view text) {
        const platform::TextRecord* record = painting.findText(text);
        return record != nullptr ? std::optional(record->textColour) : std::nullopt;
    }
    static COLORREF fillOf(const platform::Painting& painting, const platform::RECT& rect) {
        const std::vector<platform::FillRecord> fills = painting.fills();
        // Searched from the back, because a later fill of the same rectangle covers an earlier
        // one: the last is what the user sees.
        const auto found = std::find_if(fills.rbegin(), fills.rend(), [&](const auto& f) { return f.rect == rect; });
        EXPECT_NE(found, fills.rend());
        // EXPECT_NE does not end the function, so something must be returned. This value has its
        // top byte set, as no 0x00bbggrr colour has, and so the caller's comparison fails too.
        return found != fills.rend() ? found->colour : 0xDEADBEEF;
    }

    // Declared first, so the sandbox is in place before the constructor's body creates the window.
    test::ProgramSandbox box_;
    platform::HWND window_ = nullptr;
};

TEST_F(PaintingTest, BandsLinesAndTheVersionLine) {
    const platform::Painting painting = paint();
    std::vector<platform::FillRecord> fills = painting.fills();
    // After the erase of the background, the five bands.
    fills.erase(fills.begin(), std::find_if(fills.begin(), fills.end(), [](const auto& f) { return f.rect == topBand; }));
    // When no fill has the rectangle of topBand, the erase above leaves the vector empty; stopping
    // here keeps the loop from reading past its end.
    ASSERT_GE(fills.size(), 5u);
    const platform::FillRecord bands[] = {{topBand, colourBlack},
                                          {infoBand, colourBlack},
                                          {controlsBand, colourLightBlue},
                                          {statisticsBand, colourBlack},
                                          {statusBand, colourLime}};
    // Compared by index: from topBand on, the bands come in this order with no other fill between
    // them. What is filled after the fifth is left open.
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(fills[i], bands[i]);
    const std::vector<platform::LineRecord> lines = painting.lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), platform::LineRecord{{0, 113}, {880, 113}, colourWhite}),
              lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), platform::LineRecord{{642, 140}, {642, 308}, colourBlack}),
              lines.end());
    EXPECT_EQ(textAt(painting, 390, 7), colourLime);
    EXPECT_EQ(textOf(painting, 390, 7), "SKVN_P3D");
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and leaves the version itself free.
    EXPECT_EQ(textOf(painting, 3, 7)->rfind("Version ", 0), 0u);

    gf_showError("broken");
    const platform::Painting failed = paint();
    EXPECT_EQ(fillOf(failed, statusBand), colourRed);
    EXPECT_EQ(colourOf(failed, "broken"), colourYellow);
}

// The status band holds one line: a line break ends it and is not drawn.
TEST_F(PaintingTest, TheStatusBandEndsItsLineAtALineBreak) {
    // Covers a lone \n at the end and a \r\n in the middle, where the \r must not be painted
    // either.
    const struct {
        const char* shown;
        const char* painted;
    } cases[] = {
        {"Parking adjustments: 2 to be removed, 3 to be added\n",
         "Parking adjustments: 2 to be removed, 3 to be added"},
        {"first line\r\nsecond line", "first line"},
        {"no break", "no break"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        gf_showStatus(c.shown, true);
        EXPECT_EQ(textOf(paint(), 3, 455), c.painted);
    }
    // A text that is only a line break leaves no record at all, not a record with an empty text.
    gf_showStatus("\n", true);
    EXPECT_EQ(textOf(paint(), 3, 455), std::nullopt) << "nothing is left to draw";
}

// The bands fill the whole client area of the window (its outer size less its title bar);
// the owner line at the top right is painted (the snapshot test sees it whole).
TEST_F(PaintingTest, TheBandsFillTheClientAreaAndTheOwnerLineIsPainted) {
    platform::RECT client{};
    ASSERT_TRUE(platform::GetClientRect(window_, &client));
    // The width comes from the top band and the height from the bottom of the status band, so a
    // change to either band must go along with the size of the window.
    EXPECT_EQ(client, (platform::RECT{0, 0, topBand.right, statusBand.bottom}));
    const platform::RECT outer = platform::windowSnapshot(window_)->rect;
    EXPECT_EQ(outer.right - outer.left, mainWindowWidth);
    EXPECT_EQ(outer.bottom - outer.top, mainWindowHeight);

    const std::optional<std::string> owner = textOf(paint(), 632, 7);
    ASSERT_TRUE(owner);
    EXPECT_EQ(*owner, copyright.defaultValue);
}

TEST_F(PaintingTest, TheSimulatorIndicatorFollowsTheConnection) {
    struct Case {
        bool connected, running;
        const char* title;
        bool userKnown;
        COLORREF colour;
    };
    // Red means no connection, yellow a connection without a running simulator or without an
    // aircraft title, lime all three. The last row differs only in userKnown: the box stays lime,
    // and just the text at y = 63 turns yellow.
    const Case cases[] = {
        {false, false, "", true, colourRed},
        {true, false, "A320", true, colourYellow},
        {true, true, "", true, colourYellow},
        {true, true, "A320", true, colourLime},
        {true, true, "A320", false, colourLime},
    };
    {
        // The block ends the lock before paint() is called; the painting handled there should not
        // find the mutex held by its own thread.
        std::lock_guard lock(mainWindow.textMutex);
        mainWindow.simName = "Prepar3D (5.4.9.28482)";
        mainWindow.userStand = "V12";
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("{} {} {} {}", c.connected, c.running, c.title, c.userKnown));
        mainWindow.simConnected = c.connected;
        mainWindow.simRunningShown = c.running;
        mainWindow.userAcKnown = c.userKnown;
        {
            std::lock_guard lock(mainWindow.textMutex);
            mainWindow.userTitle = c.title;
        }
        const platform::Painting painting = paint();
        EXPECT_EQ(fillOf(painting, simBox), c.colour);
        EXPECT_EQ(colourOf(painting, "Sim"), colourBlack);
        if (c.connected) {
            EXPECT_EQ(textOf(painting, 5, 35), "Prepar3D (5.4.9.28482), user stand V12");
            EXPECT_EQ(textAt(painting, 5, 35), c.colour);
            EXPECT_EQ(textAt(painting, 5, 63), c.userKnown ? c.colour : colourYellow);
        } else {
            // simName and userStand are still set here, so it is the missing connection that hides
            // the line.
            EXPECT_FALSE(textAt(painting, 5, 35));
        }
    }
}

TEST_F(PaintingTest, CountsOfLiveriesAndAirports) {
    // No count has been set yet: "..." takes the place of the number, red for the liveries and
    // yellow for the other two.
    platform::Painting painting = paint();
    EXPECT_EQ(colourOf(painting, "# liveries: ..."), colourRed);
    EXPECT_EQ(colourOf(painting, "# simaddon: ..."), colourYellow);
    EXPECT_EQ(colourOf(painting, "# thirdp: ..."), colourYellow);

    mainWindow.liveryCount = 812;
    mainWindow.simaddonCount = 3;
    mainWindow.thirdpartyCount = 1;
    // Holds back only the simaddon count: its 3 is known but stays yellow, while the thirdp count
    // beside it is already lime.
    mainWindow.addonScanComplete = false;
    painting = paint();
    EXPECT_EQ(colourOf(painting, "# liveries: 812"), colourLime);
    EXPECT_EQ(colourOf(painting, "# simaddon: 3"), colourYellow);
    EXPECT_EQ(colourOf(painting, "# thirdp: 1"), colourLime);
}

TEST_F(PaintingTest, TheRealTrafficIndicatorAndItsLights) {
    EXPECT_EQ(fillOf(paint(), rtBox), colourBlack); // not started, whatever the login
    // Started but not logged in: the box turns from black to red and the lights stay hidden.
    mainWindow.rtNotStarted = false;
    platform::Painting painting = paint();
    EXPECT_EQ(fillOf(painting, rtBox), colourRed);
    EXPECT_FALSE(colourOf(painting, "Weather"));

    mainWindow.rtAuthenticated = true;
    {
        std::lock_guard lock(mainWindow.textMutex);
        mainWindow.rtAccountText = "RT Professional license, 3 days left";
    }
    // As the checks below show, a light of 1 is drawn lime, 2 yellow, and 3 is not drawn.
    mainWindow.weatherLight = 3;
    mainWindow.trafficLight = 1;
    mainWindow.liveCount = 7;
    painting = paint();
    EXPECT_EQ(fillOf(painting, rtBox), colourLime);
    EXPECT_EQ(colourOf(painting, "RT Professional license, 3 days left"), colourLime);
    EXPECT_FALSE(colourOf(painting, "Weather"));
    EXPECT_FALSE(textAt(painting, 642, 63)); // no qnh while the weather light is off
    EXPECT_EQ(colourOf(painting, "Traffic"), colourLime);
    // The number is padded to three places after "live: ", which makes three blanks before the 7.
    // The other padded counts in these tests need their blanks counted in the same way.
    EXPECT_EQ(textOf(painting, 642, 91), "live:   7");

    mainWindow.weatherLight = 2;
    painting = paint();
    EXPECT_EQ(colourOf(painting, "Weather"), colourYellow);
    EXPECT_EQ(textOf(painting, 642, 63), ""); // qnh 0: an empty text
    mainWindow.qnh = 1013;
    EXPECT_EQ(textOf(paint(), 642, 63), "qnh: 1013");
}

TEST_F(PaintingTest, CaptionsFollowTheirValues) {
    // The singular belongs to 1 alone: 1 gives "day", while 0 and 2 give the plurals "hours" and
    // "minutes".
    TIME_SHIFT_DAYS.current = 1;
    TIME_SHIFT_HOURS.current = 0;
    TIME_SHIFT_MINS.current = 2;
    platform::Painting painting = paint();
    EXPECT_EQ(textOf(painting, 788, TIME_SHIFT_DAYS.row), "day");
    EXPECT_EQ(textOf(painting, 788, TIME_SHIFT_HOURS.row), "hours");
    EXPECT_EQ(textOf(painting, 788, TIME_SHIFT_MINS.row), "minutes");
    EXPECT_EQ(colourOf(painting, "Time shift:"), colourBlack);
    EXPECT_EQ(colourOf(painting, "Fake"), colourBlack);
    EXPECT_EQ(colourOf(painting, "qf: "), std::nullopt);

    // Many switches change at once, so one painting shows only their joint effect. The first list
    // of captions was chosen for the time shift, the second for the park traffic mode.
    mainWindow.timeShiftEnabled = false;
    RT_PARKTRAFFIC_ONLY.current = true;
    INITIAL_LOAD_ONLY.current = true;
    ALWAYS_ON_TOP.current = true;
    GUID_CHANGES.current = false;
    parkingRunning = true;
    painting = paint();
    for (const char* caption : {"Time shift:", "Save", "Sim Time", "day"})
        EXPECT_EQ(colourOf(painting, caption), colourGrey) << caption;
    for (const char* caption : {"Fake", "Week", "Soft", "wanted: ", "%", "ILO", "Max fit:"})
        EXPECT_EQ(colourOf(painting, caption), colourGrey) << caption;
    EXPECT_EQ(colourOf(painting, "PT only"), colourBlack);
    EXPECT_EQ(colourOf(painting, "Stay on top"), colourYellow);
    // Yellow here goes with the value false, unlike "Stay on top", which is yellow with the value
    // true.
    EXPECT_EQ(colourOf(painting, "GUID changes"), colourYellow);
    EXPECT_EQ(colourOf(painting, "Airport parking active"), colourYellow);

    // The only change since the last painting, so this switch made "ILO" grey. INITIAL_LOAD_ONLY
    // is still true and now shows as yellow.
    RT_PARKTRAFFIC_ONLY.current = false;
    EXPECT_EQ(colourOf(paint(), "ILO"), colourYellow);
}

TEST_F(PaintingTest, TheOfflineLearningCountShowsOnlyWhenTheScanCopiedAirports) {
    struct Case {
        int count;
        const char* caption; // nullptr: none drawn
    };
    for (const Case& c : {Case{0, nullptr}, Case{1, "1 airport in TBLO folder"}, Case{7, "7 airports in TBLO folder"}}) {
        SCOPED_TRACE(c.count);
        offlineLearningCount = c.count;
        const platform::Painting painting = paint();
        if (c.caption == nullptr) {
            EXPECT_EQ(textOf(painting, 323, SCAN_AIRPORTS.row), std::nullopt);
        } else {
            EXPECT_EQ(textOf(painting, 323, SCAN_AIRPORTS.row), c.caption);
            EXPECT_EQ(textAt(painting, 323, SCAN_AIRPORTS.row), colourYellow);
        }
    }
    // The fixture does not reset this global. A failed EXPECT does not leave the test, so the line
    // is reached after failures too.
    offlineLearningCount = 0;
}

TEST_F(PaintingTest, TheRenewalCountDownShowsWhileParkingRenews) {
    // The count-down appears below 20 minutes: 19 is drawn and 20 is not. INITIAL_LOAD_ONLY hides
    // it even at 5 minutes, unless RT_PARKTRAFFIC_ONLY is set as well, which brings it back.
    parkingActive = true;
    mainWindow.minutesToRenewal = 19;
    EXPECT_EQ(colourOf(paint(), "(next in 19 min)"), colourBlack);
    mainWindow.minutesToRenewal = 20;
    EXPECT_FALSE(colourOf(paint(), "(next in 20 min)"));
    mainWindow.minutesToRenewal = 5;
    INITIAL_LOAD_ONLY.current = true;
    EXPECT_FALSE(colourOf(paint(), "(next in 5 min)"));
    RT_PARKTRAFFIC_ONLY.current = true;
    EXPECT_TRUE(colourOf(paint(), "(next in 5 min)"));
}

TEST_F(PaintingTest, TheParkAirportStatistics) {
    const int line1 = mainWindow.statsTop, line2 = line1 + 28;
    EXPECT_FALSE(textAt(paint(), 5, line1)); // no park airport

    // The order matters: the table must lie in the sandbox before it is read, and it is read
    // before the park airport is set.
    box_.writeFile(airportsTableFile, test::demoAirportTable());
    ASSERT_TRUE(gf_readAirportTable());
    gf_setParkAirport("EDDF", {50.03, 8.57}, 364);
    EXPECT_EQ(textAt(paint(), 5, line1), colourYellow); // its file not read yet

    // Moves the airport's line from yellow to lime; the publisher, stands and fits checked below
    // are filled in by hand, as no airport file is read here.
    mainWindow.apfLoaded = true;
    {
        std::lock_guard lock(mainWindow.textMutex);
        mainWindow.apfAirportName = "Frankfurt";
        mainWindow.apfPublisher = "stock";
        mainWindow.qfText = "12.5";
    }
    mainWindow.handmadeMark = true;
    mainWindow.standCount = 250;
    mainWindow.parkedLiveCount = 4;
    mainWindow.avgFitLive = 2.5f;
    mainWindow.updateCount = 12;
    platform::Painting painting = paint();
    EXPECT_EQ(textOf(painting, 5, line1), "EDDF (FRA)");
    EXPECT_EQ(textAt(painting, 5, line1), colourLime);
    // The "(h)" comes from handmadeMark. The week is 0 because no test leaves rtTrafficWeek set.
    EXPECT_EQ(textOf(painting, 85, line1), " Frankfurt, stock (h), wk=0");
    EXPECT_EQ(textOf(painting, 430, line1), "qf: 12.5");
    EXPECT_EQ(textOf(painting, 748, line1), "# updates:   12");
    EXPECT_EQ(textOf(painting, 5, line2), "# stands: 250");
    EXPECT_EQ(textOf(painting, 111, line2), "parked live:   4");
    EXPECT_EQ(textOf(painting, 249, line2), "average fit: 2.5");
    EXPECT_FALSE(textAt(painting, 430, line2)); // no max park: no parked statics
    EXPECT_EQ(textOf(painting, 708, line2), "no max park live");

    // A negative limit is shown as it is, but like no limit it hides the parked statics.
    mainWindow.maxParkCount = -3;
    painting = paint();
    EXPECT_FALSE(textAt(painting, 430, line2));
    EXPECT_EQ(textOf(painting, 708, line2), "max park:  -3 (=0 %)");

    mainWindow.maxParkCount = 40;
    // Set apart from the count and shown as given: 40 of 250 stands would be 16 %, yet the line
    // says 30 %.
    mainWindow.maxParkPercent = 30;
    mainWindow.parkedStaticCount = 35;
    mainWindow.avgFitStatic = 3.0f;
    painting = paint();
    EXPECT_EQ(textOf(painting, 430, line2), "parked static:  35");
    // A whole average loses its decimals: 3.0 is drawn as "3", while 2.5 above keeps its digit.
    EXPECT_EQ(textOf(painting, 571, line2), "average fit: 3");
    EXPECT_EQ(textOf(painting, 708, line2), "max park:  40 (=30 %)");

    RT_PARKTRAFFIC_ONLY.current = true;
    painting = paint();
    EXPECT_FALSE(textAt(painting, 430, line1));
    EXPECT_FALSE(textAt(painting, 708, line2));
}

// The RealTraffic week of the park airport's file is written by the main loop and the exit
// while the window's thread paints: every painting shows a whole week that was written, and
// the last one written is what the window shows afterwards.
TEST_F(PaintingTest, TheTrafficWeekWrittenOnAnotherThreadIsPaintedWhole) {
    const int line1 = mainWindow.statsTop;
    box_.writeFile(airportsTableFile, test::demoAirportTable());
    ASSERT_TRUE(gf_readAirportTable());
    gf_setParkAirport("EDDF", {50.03, 8.57}, 364);
    mainWindow.apfLoaded = true;
    mainWindow.handmadeMark = false;
    {
        std::lock_guard lock(mainWindow.textMutex);
        mainWindow.apfAirportName = "Frankfurt";
        mainWindow.apfPublisher = "stock";
    }
    // Set before the thread starts, so that a painting made before the writer's first turn also
    // finds a week within the tested range.
    rtTrafficWeek = 2000;
    std::atomic<bool> stop{false};
    std::thread writer([&stop] {
        // The remainder runs from 0 to 52, so the weeks go from 2000 to 2052 and start again.
        for (std::int32_t week = 0; !stop; ++week) rtTrafficWeek = 2000 + week % 53;
        // Lies outside the range of the loop and is written only after stop, so none of the 50
        // paintings may show it, and the painting after the join must.
        rtTrafficWeek = 2613;
    });
    std::vector<std::string> painted;
    // The texts are only collected here and checked after the join: leaving the test early with
    // the thread still joinable would end the whole program.
    for (int paintings = 0; paintings < 50; ++paintings) painted.push_back(textOf(paint(), 85, line1).value_or(""));
    stop = true;
    writer.join();
    for (const std::string& text : painted) {
        const std::size_t at = text.rfind("wk=");
        const std::string week = at != std::string::npos ? text.substr(at + 3) : "";
        // With the length fixed at four, comparing the strings orders them like numbers. A missing
        // text or a missing "wk=" gives an empty week and fails.
        EXPECT_TRUE(week.size() == 4 && week >= "2000" && week <= "2052") << text;
    }
    EXPECT_EQ(textOf(paint(), 85, line1), " Frankfurt, stock, wk=2613");
    // Restores the global for the test of the statistics, which expects "wk=0" in whatever order
    // the tests run.
    rtTrafficWeek = 0;
}

} // namespace
} // namespace kiv
