/*
 * Splits a count of seconds into UTC calendar fields by integer arithmetic alone, then formats
 * them with fixed English names. Times before 1970 work too, because the divisions that can meet
 * negative values round down.
 */
#include "platform/time_text.hpp"

#include <fmt/format.h>

namespace kiv::platform {

namespace {

// Plain division rounds towards zero; this gives floorDiv(-1, 86400) = -1, so second -1 is
// 23:59:59 of the day before.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

} // namespace

UtcCalendar utcCalendar(std::int64_t secondsSince1970) {
    const std::int64_t days = floorDiv(secondsSince1970, 86400);
    const std::int64_t secondOfDay = secondsSince1970 - days * 86400;

    // Civil date from a day count (proleptic Gregorian calendar).
    const std::int64_t z = days + 719468;
    // Eras are 400 years of 146097 days, counted from 1 March of year 0, so that a leap day ends
    // its year.
    const std::int64_t era = floorDiv(z, 146097);
    const std::int64_t dayOfEra = z - era * 146097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    const std::int64_t day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    // Index 0 is March, so January and February (10 and 11) belong to the next calendar year: day
    // 20090 gives index 10, 2 January 2025.
    const std::int64_t month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);

    UtcCalendar calendar{};
    calendar.year = static_cast<int>(year);
    calendar.month = static_cast<int>(month);
    calendar.day = static_cast<int>(day);
    calendar.hour = static_cast<int>(secondOfDay / 3600);
    calendar.minute = static_cast<int>(secondOfDay / 60 % 60);
    calendar.second = static_cast<int>(secondOfDay % 60);
    calendar.weekday = static_cast<int>(floorDiv(days + 4, 7) * -7 + days + 4);  // 1970-01-01 was a Thursday
    return calendar;
}

std::string asctimeText(std::int64_t secondsSince1970) {
    static constexpr const char* weekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const UtcCalendar c = utcCalendar(secondsSince1970);
    return fmt::format("{} {} {:02} {:02}:{:02}:{:02} {}", weekdays[c.weekday], months[c.month - 1], c.day, c.hour,
                       c.minute, c.second, c.year);
}

} // namespace kiv::platform
