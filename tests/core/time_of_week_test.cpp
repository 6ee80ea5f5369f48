/*
 * Tests the arithmetic that divides the week into 48 half-hour slots a day, with days 1 to 7 from
 * Monday to Sunday, and the choice of the time that counts as "now". A time becomes a UTC text,
 * the text gives day and slot, and both together form a DaySlot that can be compared, printed or
 * measured against another. The fixture replaces the system clock with a manual one and opens a
 * log. "Now" also depends on global feed and time-shift settings, which the fixture puts back
 * after each test.
 */
#include "core/log.hpp"
#include "core/time_of_week.hpp"
#include "platform/clock.hpp"
#include "support/sandbox.hpp"
#include "traffic/realtraffic/rt_api_client.hpp"
#include "ui/time_shift.hpp"

#include <chrono>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kiv {
namespace {

using test::Sandbox;

// The base for the tests: adding n days gives day n + 1, and each further half hour gives the next
// slot.
constexpr std::int64_t monday_0000 = 1736121600;  // Mon Jan 06 00:00:00 2025
constexpr std::int64_t minute = 60, hour = 3600, day = 86400;

std::chrono::system_clock::time_point utcAt(std::int64_t seconds) {
    return std::chrono::system_clock::time_point(std::chrono::seconds(seconds));
}

// A program folder with an open log and a manual clock; the state behind "now" is reset.
class TimeOfWeek : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock is set before the log opens and withdrawn after it closes, so the log runs on
        // manual time throughout.
        platform::setClock(&clock);
        gf_openLogFile();
    }
    void TearDown() override {
        // These are globals that outlive the test; left set, they would shift "now" for the next
        // one.
        rtProfessional = false;
        timeShiftActive = false;
        trafficReader.toffset = 0;
        trafficReader.dataTime = 0;
        gf_closeLogFile();
        // The manual clock is a member of the fixture and is about to be destroyed, so the
        // platform must not keep its address.
        platform::setClock(nullptr);
    }
    std::string logAfterHeader() const {
        return test::logAfterHeader(box.readFile("Log.txt"));
    }

    Sandbox box;
    platform::ManualClock clock{utcAt(monday_0000)};
};

TEST(UtcTimeText, IsTheAsctimeTextOfUtc) {
    // The day is padded with a zero and no line end follows, so hour and minute always start at
    // the 12th and 15th character.
    EXPECT_EQ(gf_utcTimeText(0), "Thu Jan 01 00:00:00 1970");
    EXPECT_EQ(gf_utcTimeText(1735808707), "Thu Jan 02 09:05:07 2025");
    EXPECT_EQ(gf_utcTimeText(monday_0000 + 6 * day + 23 * hour + 59 * minute + 59), "Sun Jan 12 23:59:59 2025");
    EXPECT_EQ(gf_utcTimeText(951782400), "Tue Feb 29 00:00:00 2000");
}

TEST(TimeTextToSlot, GivesTheHalfHourOfTheDay) {
    struct Case {
        const char* text;
        std::uint32_t slot;
    };
    // The slot is twice the hour, plus one from minute 30 on: 12:45 gives 24 + 1 = 25. Digits are
    // read up to the first other character, so "9x" is 9 and "3x" is minute 3. Hour 25 would give
    // 50 and wraps round to 2.
    const Case cases[] = {
        {"Mon Jan 06 00:00:00 2025", 0},  {"Mon Jan 06 00:29:59 2025", 0},  {"Mon Jan 06 00:30:00 2025", 1},
        {"Mon Jan 06 00:59:59 2025", 1},  {"Mon Jan 06 12:45:00 2025", 25}, {"Mon Jan 06 23:30:00 2025", 47},
        {"Mon Jan 06 23:59:59 2025", 47}, {"Mon Jan 06 ab:cd:00 2025", 0},  {"Mon Jan 06 9x:45:00 2025", 19},
        {"Mon Jan 06 10:3x:00 2025", 20}, {"Mon Jan 06 25:00:00 2025", 2},  {"Mon Jan 06 10:", 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(gf_timeTextToSlot(c.text), c.slot);
    }
    // One character shorter than the last case above. Without the second colon position the
    // minutes would start beyond the end of the text, which throws, whereas starting exactly at
    // the end gives an empty minute.
    EXPECT_THROW(gf_timeTextToSlot("Mon Jan 06 10"), std::out_of_range);
}

TEST(DayNames, DecodeAndName) {
    const char* shortNames[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    const char* longNames[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
    for (std::uint32_t d = 1; d <= 7; ++d) {
        EXPECT_EQ(lf_decodeDay(shortNames[d - 1]), d);
        EXPECT_EQ(gf_dayName(d), longNames[d - 1]);
    }
    // Days 0 and 8 lie just outside the range and get a fixed text instead of a name.
    EXPECT_EQ(gf_dayName(0), "wrong day");
    EXPECT_EQ(gf_dayName(8), "wrong day");
    EXPECT_EQ(gf_daySlotText(makeDaySlot(3, 17)), "day=3 hh=17");
}

TEST_F(TimeOfWeek, UnreadableDayGivesZeroAndALogLine) {
    // Names must match in case. The result 0 is no valid day, so it can serve as the error value.
    EXPECT_EQ(lf_decodeDay("mon"), 0u);
    EXPECT_EQ(lf_decodeDay(""), 0u);
    EXPECT_EQ(logAfterHeader(), "lf_decodeDay ?  mon\r\nlf_decodeDay ?  \r\n");
}

TEST(SlotDifference, CountsHalfHoursFromTheEarlierToTheLaterStamp) {
    struct Case {
        DaySlot a, b;
        std::int32_t difference;
    };
    // A week has 7 * 48 = 336 slots. For Monday 23:30 and Sunday 00:00 the plain distance is 6 *
    // 48 - 47 = 241, and the wrap makes it 336 - 241 = 95. Monday and Saturday do not wrap, so
    // their distance is 5 * 48 = 240 and not 96.
    const Case cases[] = {
        {makeDaySlot(1, 0), makeDaySlot(7, 47), 1},     // Sunday 23:30 to Monday 00:00 wraps the week
        {makeDaySlot(2, 5), makeDaySlot(1, 5), 48},
        {makeDaySlot(4, 20), makeDaySlot(4, 20), 0},
        {makeDaySlot(1, 10), makeDaySlot(6, 10), 240},  // only Sunday to Monday wraps: counted back from Saturday
        {makeDaySlot(3, 0), makeDaySlot(3, 47), 47},
        {makeDaySlot(1, 47), makeDaySlot(7, 0), 95},  // Sunday 00:00 to Monday 23:30
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(gf_daySlotText(c.a) + " / " + gf_daySlotText(c.b));
        EXPECT_EQ(gf_slotDifference(c.a, c.b), c.difference);
        // The order of the arguments must not matter.
        EXPECT_EQ(gf_slotDifference(c.b, c.a), c.difference);
    }
}

TEST_F(TimeOfWeek, HoursTextToBitsetStopsAtTheFirstBadField) {
    struct Case {
        const char* text;
        std::vector<std::size_t> bits;
        bool logged;
    };
    // Slots run from 0 to 47. An empty field at the front, a word, a negative, too large or
    // overflowing number ends the reading, but the bits set before it stay: "3,48,5" gives only 3.
    // A comma at the end is accepted, and "12abc" counts as 12.
    const Case cases[] = {
        {"0,1,47", {0, 1, 47}, false}, {"", {}, false},        {" 7", {7}, false},         {"5,", {5}, false},
        {"3,48,5", {3}, true},         {",5", {}, true},        {"2,x,4", {2}, true},       {"-1", {}, true},
        {"99999999999,1", {}, true},   {"12abc,13", {12, 13}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::size_t logBefore = logAfterHeader().size();
        HalfHourSet expected;
        for (const std::size_t bit : c.bits) expected.set(bit);
        EXPECT_EQ(lf_hours2bitset(c.text), expected);
        const std::string logged = logAfterHeader().substr(logBefore);
        // The text between these two parts comes from the exception and is left unchecked.
        if (c.logged) {
            EXPECT_TRUE(logged.starts_with("===> exception ")) << logged;
            EXPECT_TRUE(logged.ends_with(" in lf_hours2bitset\r\n")) << logged;
        } else {
            EXPECT_EQ(logged, "");
        }
    }
}

TEST(BitsetToHours, ListsTheSetSlotsInAscendingOrder) {
    HalfHourSet set;
    EXPECT_EQ(gf_bitset2hours(set), "");
    set.set(47).set(0).set(1);
    EXPECT_EQ(gf_bitset2hours(set), "0,1,47");
    set.set();
    // With all 48 slots set, writing the list and reading it back must lose none.
    EXPECT_EQ(lf_hours2bitset(gf_bitset2hours(set)), set);
}

TEST_F(TimeOfWeek, NowDaySlotOfTheWallClock) {
    clock.setUtc(utcAt(monday_0000 + 15 * minute));
    // The raw value 1 is Monday with slot 0.
    EXPECT_EQ(gf_nowDaySlot(), DaySlot{1});
    clock.setUtc(utcAt(monday_0000 + 6 * day + 23 * hour + 45 * minute));
    EXPECT_EQ(gf_nowDaySlot(), makeDaySlot(7, 47));
    clock.setUtc(utcAt(monday_0000 + 2 * day + 10 * hour + 30 * minute));
    EXPECT_EQ(gf_nowDaySlot(), makeDaySlot(3, 21));
}

// Without a data time (none read yet, or the last reply kept no row) a shifted feed's "now"
// is the time asked of the service, the wall clock less the shift, not the wall clock.
TEST_F(TimeOfWeek, NowFollowsTheDataTimeOnlyForAShiftedProfessionalFeed) {
    const std::int64_t wall = monday_0000 + 9 * hour + 5 * minute + 7;  // Monday 09:05:07
    // The fraction shows that seconds are cut off, not rounded: the log clock must say 01, not 02.
    const double data = static_cast<double>(monday_0000 - day + 22 * hour + 40 * minute + 1) + 0.9;  // Sunday 22:40:01.9
    // The shift is in minutes: 2880 + 180 = 3060, or 51 hours before Monday 09:05:07.
    const std::int32_t shift = 2 * 1440 + 3 * 60;  // asks for Saturday 06:05:07
    clock.setUtc(utcAt(wall));
    struct Case {
        bool professional;
        std::int32_t shift;
        double dataTime;
        const char* logClock;
        DaySlot slot;
    };
    // Both the professional feed and a shift are needed to leave the wall clock; "<<< " marks the
    // text in that case. With a usable data time, 22:40 on Sunday gives slot 45. Without one,
    // 06:05 on Saturday gives slot 12. Values such as NaN or 1e300 do not fit an integer time, so
    // they must be sorted out before any conversion.
    const Case cases[] = {
        {true, shift, data, "<<< 22:40:01", makeDaySlot(7, 45)},
        {true, 0, data, "09:05:07", makeDaySlot(1, 18)},
        {false, shift, data, "09:05:07", makeDaySlot(1, 18)},
        {false, shift, 0, "09:05:07", makeDaySlot(1, 18)},
        {true, 0, 0, "09:05:07", makeDaySlot(1, 18)},
        {true, shift, 0, "<<< 06:05:07", makeDaySlot(6, 12)},
        {true, shift, 0.7, "<<< 06:05:07", makeDaySlot(6, 12)},  // truncated to 0: no data time yet
        {true, shift, std::nan(""), "<<< 06:05:07", makeDaySlot(6, 12)},  // a broken reply is no data time
        {true, shift, 1e300, "<<< 06:05:07", makeDaySlot(6, 12)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logClock);
        rtProfessional = c.professional;
        // The flag and the offset are set together, so no case has an offset without an active
        // shift.
        timeShiftActive = c.shift > 0;
        trafficReader.toffset = c.shift;
        trafficReader.dataTime = c.dataTime;
        EXPECT_EQ(gf_logClockText(), c.logClock);
        EXPECT_EQ(gf_nowDaySlot(), c.slot);
        EXPECT_EQ(gf_clockText(), "09:05:07") << "the clock text is always the wall clock";
        EXPECT_EQ(gf_dateText(), "Jan 06, 2025");
    }
}

} // namespace
} // namespace kiv
