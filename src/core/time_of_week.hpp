#pragma once
// Time of week (UTC): DaySlot, half-hour sets and the program's "now", which follows the
// time-shifted traffic data when a professional account replays past traffic.

#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>

namespace kiv {

// Low 32 bits: day 1 (Monday) .. 7 (Sunday), 0 when unreadable. High 32 bits: half-hour slot 0..47.
using DaySlot = std::uint64_t;
// Bit n stands for the half-hour slot n of a day.
using HalfHourSet = std::bitset<48>;

inline constexpr int slotsPerDay = 48;
inline constexpr int slotsPerWeek = 7 * slotsPerDay;

constexpr DaySlot makeDaySlot(std::uint32_t day, std::uint32_t slot) {
    return (static_cast<DaySlot>(slot) << 32) | day;
}
constexpr std::uint32_t daySlotDay(DaySlot value) { return static_cast<std::uint32_t>(value & 0xFFFFFFFFu); }
constexpr std::uint32_t daySlotSlot(DaySlot value) { return static_cast<std::uint32_t>(value >> 32); }

// "Now" in whole seconds since 1970: the traffic data time while a time-shifted
// professional feed runs, else the UTC wall clock.
std::int64_t gf_nowSeconds();
// Where "now" takes the traffic data time from: a function that gives it, or 0 while the
// wall clock holds (the life cycle sets the RealTraffic client's gf_trafficDataSeconds).
void gf_setDataClock(std::int64_t (*dataSeconds)());

std::string gf_utcTimeText(std::int64_t secondsSince1970);  // "Thu Jan 02 09:05:07 2025"
std::string gf_clockText();     // hh:mm:ss of the wall clock
std::string gf_dateText();      // "Jan 02, 2025" of the wall clock
std::string gf_logClockText();  // hh:mm:ss of "now", "<<< " in front when "now" is the data time
DaySlot gf_nowDaySlot();

std::uint32_t lf_decodeDay(std::string_view threeLetters);
std::uint32_t gf_timeTextToSlot(std::string_view timeText);
std::string gf_dayName(std::uint32_t day);
std::string gf_daySlotText(DaySlot value);
std::int32_t gf_slotDifference(DaySlot a, DaySlot b);

HalfHourSet lf_hours2bitset(std::string_view text);
std::string gf_bitset2hours(const HalfHourSet& set);

} // namespace kiv
