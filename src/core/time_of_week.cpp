/*
 * Turns seconds since 1970 into fixed-width UTC time text, cuts clock, date, weekday and half-hour
 * slot out of it by position, and does arithmetic on the resulting week stamps. Time has two
 * sources: the wall clock, and a data clock installed from outside that wins while it returns a
 * non-zero value. The plain clock and date texts bypass the data clock; the log clock, the current
 * seconds and the current day slot follow it. Sets of half-hour slots are converted to and from
 * comma-separated numbers.
 */
#include "core/time_of_week.hpp"

#include "core/log.hpp"
#include "platform/clock.hpp"
#include "platform/numbers.hpp"
#include "platform/time_text.hpp"

#include <array>
#include <atomic>
#include <stdexcept>

#include <fmt/format.h>

namespace kiv {

namespace {

// Positions in the 24-character time text "Www Mmm dd hh:mm:ss yyyy".
constexpr std::size_t monthPos = 4, hourPos = 11, minutePos = 14, yearPos = 20;

struct Now {
    std::int64_t seconds;
    bool fromData;
};

std::atomic<std::int64_t (*)()> dataClock{nullptr};

Now readNow() {
    // Loaded once, so that another thread clearing the clock between the test and the call cannot
    // leave a null pointer to be called.
    if (const auto clock = dataClock.load())
        if (const std::int64_t dataSeconds = clock(); dataSeconds != 0) return {dataSeconds, true};
    return {platform::utcSeconds(), false};
}

// The leading decimal digits of a field; 0 when there are none.
std::uint32_t leadingDigits(std::string_view field, bool& anyDigit) {
    std::uint32_t value = 0;
    anyDigit = false;
    for (const char c : field) {
        if (c < '0' || c > '9') break;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
        anyDigit = true;
    }
    return value;
}

// A position equal to the length is allowed and gives an empty field; only one beyond the end
// raises.
std::string_view checkedField(std::string_view text, std::size_t pos, std::size_t count) {
    if (pos > text.size()) throw std::out_of_range("invalid string position");
    return text.substr(pos, count);
}

} // namespace

void gf_setDataClock(std::int64_t (*dataSeconds)()) { dataClock = dataSeconds; }

std::int64_t gf_nowSeconds() { return readNow().seconds; }

std::string gf_utcTimeText(std::int64_t secondsSince1970) { return platform::asctimeText(secondsSince1970); }

std::string gf_clockText() { return gf_utcTimeText(platform::utcSeconds()).substr(hourPos, 8); }

std::string gf_dateText() {
    const std::string text = gf_utcTimeText(platform::utcSeconds());
    return text.substr(monthPos, 6) + ", " + text.substr(yearPos, 4);
}

std::string gf_logClockText() {
    const Now now = readNow();
    const std::string clock = gf_utcTimeText(now.seconds).substr(hourPos, 8);
    return now.fromData ? "<<< " + clock : clock;
}

// Day and slot come from one reading of the time, so a midnight in between cannot pair the old day
// with the new slot.
DaySlot gf_nowDaySlot() {
    const std::string text = gf_utcTimeText(readNow().seconds);
    return makeDaySlot(lf_decodeDay(std::string_view(text).substr(0, 3)), gf_timeTextToSlot(text));
}

// The match is exact and case-sensitive; other text is logged and gives 0, which gf_dayName
// reports as a wrong day.
std::uint32_t lf_decodeDay(std::string_view threeLetters) {
    static constexpr std::array<std::string_view, 7> days = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    for (std::size_t i = 0; i < days.size(); ++i)
        if (threeLetters == days[i]) return static_cast<std::uint32_t>(i + 1);
    gf_log(fmt::format("{}{}{}", "lf_decodeDay", " ?  ", threeLetters));
    return 0;
}

// Each hour counts two slots and a minute of 30 or more adds one: 09:35 gives 2 * 9 + 1 = 19. A
// text that ends right after the hour's colon (14 characters) counts as the full hour; a shorter
// one raises.
std::uint32_t gf_timeTextToSlot(std::string_view timeText) {
    if (timeText.size() < minutePos) throw std::out_of_range("invalid string position");
    bool anyDigit = false;
    std::uint32_t slot = 2 * leadingDigits(checkedField(timeText, hourPos, 2), anyDigit);
    const std::uint32_t minutes = leadingDigits(checkedField(timeText, minutePos, 2), anyDigit);
    if (anyDigit && minutes >= 30) ++slot;
    // Keeps the slot inside the day: hour 24 gives 48, which wraps to 0.
    return slot % slotsPerDay;
}

std::string gf_dayName(std::uint32_t day) {
    static const std::array<std::string, 7> names = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                                     "Friday", "Saturday", "Sunday"};
    if (day < 1 || day > 7) return "wrong day";
    return names[day - 1];
}

std::string gf_daySlotText(DaySlot value) {
    return fmt::format("day={} hh={}", daySlotDay(value), daySlotSlot(value));
}

// The distance in half-hour slots, the same in whichever order the stamps come and not negative
// for valid ones. Saturday against Monday is not wrapped: it counts as five days, 240 slots.
std::int32_t gf_slotDifference(DaySlot a, DaySlot b) {
    // Order the stamps so that `later` is the later one; only Sunday to Monday wraps.
    const auto isLater = [](DaySlot x, DaySlot y) {
        const std::uint32_t dx = daySlotDay(x), dy = daySlotDay(y);
        if (dx == 1 && dy == 7) return true;
        if (dx == 7 && dy == 1) return false;
        if (dx != dy) return dx > dy;
        return daySlotSlot(x) >= daySlotSlot(y);
    };
    const DaySlot later = isLater(a, b) ? a : b;
    const DaySlot earlier = later == a ? b : a;
    // Widened to signed numbers first, since the unsigned day and slot fields would wrap on a
    // negative difference.
    const auto laterDay = static_cast<std::int64_t>(daySlotDay(later));
    const auto earlierDay = static_cast<std::int64_t>(daySlotDay(earlier));
    std::int64_t difference = (laterDay - earlierDay) * slotsPerDay + static_cast<std::int64_t>(daySlotSlot(later)) -
                              static_cast<std::int64_t>(daySlotSlot(earlier));
    // Monday slot 2 against Sunday slot 46 gives (1 - 7) * 48 + 2 - 46 = -332 so far; the week's
    // 336 slots make it 4.
    if (laterDay == 1 && earlierDay == 7) difference += slotsPerWeek;
    return static_cast<std::int32_t>(difference);
}

// A bad entry ends the reading but keeps the slots set before it: "3,60,5" gives slot 3 only.
// Empty text gives an empty set, and a comma at the end is accepted.
HalfHourSet lf_hours2bitset(std::string_view text) {
    HalfHourSet set;
    try {
        std::size_t start = 0;
        while (start < text.size()) {
            const std::size_t comma = text.find(',', start);
            const std::size_t end = comma == std::string_view::npos ? text.size() : comma;
            const int slot = platform::stoi(text.substr(start, end - start));
            if (slot < 0 || slot >= slotsPerDay) throw std::out_of_range("invalid bitset position");
            set.set(static_cast<std::size_t>(slot));
            if (comma == std::string_view::npos) break;
            start = comma + 1;
        }
    } catch (const std::exception& e) {
        gf_logMarked(fmt::format("exception {} in lf_hours2bitset", e.what()));
    }
    return set;
}

std::string gf_bitset2hours(const HalfHourSet& set) {
    std::string text;
    for (std::size_t slot = 0; slot < set.size(); ++slot)
        if (set.test(slot)) text += fmt::format("{},", slot);
    if (!text.empty()) text.pop_back();
    return text;
}

} // namespace kiv
