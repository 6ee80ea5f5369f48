/*
 * Checks that a time shift or a new destination reaches every place that keeps it: the parameters,
 * their saved values, the boxes in the window and the log, and for a shift also both RealTraffic
 * readers. Each test calls the program's function directly on a sandboxed window and then compares
 * these places with one another. The log and the flags are shared and keep their content between
 * the cases of a test, so they are reset or counted before each call.
 */
#include "ui/time_shift.hpp"

#include "core/log.hpp"
#include "core/parameters/parameter_table.hpp"
#include "core/program_folders.hpp"
#include "platform/files.hpp"
#include "platform/window/inspect.hpp"
#include "support/program_sandbox.hpp"
#include "support/program_window.hpp"
#include "traffic/realtraffic/rt_api_client.hpp"
#include "ui/commands.hpp"
#include "shared/control_values.hpp"
#include "shared/main_window.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace kiv {
namespace {

using test::countLogLines;

// Reads the text from the window of the control and not from the parameter, so it shows what the
// user sees.
std::string boxText(const ParameterControl& box) {
    return platform::windowSnapshot(box.window.load())->text;
}

class TimeShiftTest : public ::testing::Test {
protected:
    TimeShiftTest() { test::createMainWindow(); }

    test::ProgramSandbox box_;
};

TEST_F(TimeShiftTest, AShiftIsSplitSavedShownAndAnnounced) {
    struct Case {
        int days, hours, minutes;
        bool quiet;
        int shift;
        const char* boxes[3];
        const char* announced; // nullptr: no status text
    };
    // 1 day, 2 h and 3 min make 1440 + 120 + 3 = 1563. 28 days and 59 min make 40379 and are cut
    // to 40320, so the minutes box shows 0. A shift of 0 empties the boxes though "0" is saved,
    // and is announced even when quiet.
    const Case cases[] = {
        {1, 2, 3, false, 1563, {"1", "2", "3"}, "Time shifted 1563 minutes"},
        {0, 0, 1, false, 1, {"0", "0", "1"}, "Time shifted 1 minute"},
        {28, 0, 59, false, 40320, {"28", "0", "0"}, "Time shifted 40320 minutes"},
        {0, 2, 5, true, 125, {"0", "2", "5"}, nullptr},
        {0, 0, 0, false, 0, {"", "", ""}, "Time shift = 0"},
        {0, 0, 0, true, 0, {"", "", ""}, "Time shift = 0"},
    };
    IntTbParameter* const boxes[] = {&TIME_SHIFT_DAYS, &TIME_SHIFT_HOURS, &TIME_SHIFT_MINS};
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("{}d {}h {}m{}", c.days, c.hours, c.minutes, c.quiet ? " quiet" : ""));
        // Cleared for each case, or a quiet one would still see the request of the case before it.
        reevaluateRequested = false;
        // The log only grows and "Time shift = 0" is due twice, so the lines are counted before
        // and after the call.
        const std::size_t limitLines = countLogLines("Time shifting is limited to 4 weeks");
        const std::size_t announcements = c.announced != nullptr ? countLogLines(c.announced) : 0;
        gf_setTimeShift(1440 * c.days + 60 * c.hours + c.minutes, c.quiet);
        EXPECT_EQ(trafficReader.toffset.load(), c.shift);
        EXPECT_EQ(weatherReader.toffset.load(), c.shift);
        EXPECT_EQ(timeShiftActive.load(), c.shift > 0);
        EXPECT_EQ(countLogLines("Time shifting is limited to 4 weeks"),
                  limitLines + (c.shift == 40320 ? 1 : 0));
        if (c.announced != nullptr) {
            EXPECT_EQ(countLogLines(c.announced), announcements + 1);
        }
        EXPECT_EQ(reevaluateRequested.load(), !c.quiet);
        const int parts[] = {c.shift / 1440, c.shift % 1440 / 60, c.shift % 60};
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(boxes[i]->key);
            EXPECT_EQ(boxText(*boxes[i]), c.boxes[i]);
            EXPECT_EQ(boxes[i]->current, parts[i]);
            EXPECT_EQ(test::savedParameter(boxes[i]->key), std::to_string(parts[i]));
        }
    }
    // A quiet non-zero shift announces nothing.
    EXPECT_EQ(test::logText().find("Time shifted 125"), std::string::npos);
}

TEST_F(TimeShiftTest, SplittingKeepsEachPartInItsLimits) {
    lf_splitTimeShift(40379); // 28 days and 59 minutes
    EXPECT_EQ(TIME_SHIFT_DAYS.current, 28);
    EXPECT_EQ(TIME_SHIFT_HOURS.current, 0);
    EXPECT_EQ(TIME_SHIFT_MINS.current, 59);
    // 50000 less 28 days leaves 9680 minutes, or 161 hours, cut to 23. The minutes are 9680 % 60 =
    // 20, not what remains after the 23 hours.
    lf_splitTimeShift(50000); // beyond four weeks: the days stop at 28, the hours at 23
    EXPECT_EQ(TIME_SHIFT_DAYS.current, 28);
    EXPECT_EQ(TIME_SHIFT_HOURS.current, 23);
    EXPECT_EQ(TIME_SHIFT_MINS.current, 20);
}

TEST_F(TimeShiftTest, ADestinationIsSavedShownAndTakesTheReRead) {
    // Enabled first, so that the last check proves the call itself disabled the button.
    gf_enableControl(rereadButton, true);
    gf_setDestination("EHAM", {52.31, 4.76});
    EXPECT_EQ(DESTINATION.currentValue(), "EHAM");
    EXPECT_EQ(test::savedParameter("DESTINATION"), "EHAM");
    EXPECT_EQ(boxText(DESTINATION), "EHAM");
    EXPECT_TRUE(test::logHasLine("New destination: EHAM"));
    EXPECT_FALSE(platform::windowSnapshot(rereadButton.window.load())->enabled);
}

} // namespace
} // namespace kiv
