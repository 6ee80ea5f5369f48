#pragma once
// The C library's asctime text of a UTC time, without its line end, as the Windows
// runtime writes it: "Thu Jan 02 09:05:07 2025" (24 characters, the day zero-padded,
// C locale). Made by our own code so that it is the same on every platform.

#include <cstdint>
#include <string>

namespace kiv::platform {

struct UtcCalendar {
    int year, month, day;          // month 1..12, day 1..31
    int hour, minute, second;
    int weekday;                   // 0 Sunday .. 6 Saturday
};

UtcCalendar utcCalendar(std::int64_t secondsSince1970);

std::string asctimeText(std::int64_t secondsSince1970);

} // namespace kiv::platform
