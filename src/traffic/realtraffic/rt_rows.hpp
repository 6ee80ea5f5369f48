#pragma once
// Reading the items of the service's rows. A live-traffic row is an array of 48 items,
// for example (items 0 to 17 of a real row):
//   ["4ba976", 51.257366, 6.702499, 230.63, 3650, 151.3, "7715", "X", "B738", "TC-JKV",
//    1724517659.49, "ESB", "DUS", "TKJ3VU", 0, 2816, "VF5", "X_adsb_icao", ...]
// Items past the end of a row read as null; a row that is not an array raises the JSON
// library's type error.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace kiv {

// Item n of a row; null past its end.
const nlohmann::json& gf_rowItem(const nlohmann::json& row, std::size_t n);
// The text of item n, or the empty text for any other item.
std::string_view gf_rowText(const nlohmann::json& row, std::size_t n);
// Item n when it is a number (integer or floating), else `otherwise`.
double gf_rowNumber(const nlohmann::json& row, std::size_t n, double otherwise);
// Item n when it is a floating number, else 0.
double gf_rowFloat(const nlohmann::json& row, std::size_t n);
// The end of the year 9999: no time of the service lies beyond it, and whole seconds within
// this reach either side of 1970 fit every calculation made with them.
inline constexpr double latestServiceTime_s = 253402300800.0;
// A time of the service in whole seconds (truncated toward 0); nothing when the time is not
// finite or beyond latestServiceTime_s either side of 1970.
std::optional<std::int64_t> gf_serviceSeconds(double time);
// A report time: a number above 0 and within reach, else 0 (missing, null, text, not
// positive, or beyond the year 9999).
double gf_rowTime(const nlohmann::json& row, std::size_t n);
// A hexadecimal id; 0 when the text is empty or no 32-bit hexadecimal number.
std::uint32_t gf_hexId(std::string_view text);

} // namespace kiv
