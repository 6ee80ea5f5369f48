/*
 * Reads single items of a service row by position; the typed readers go through gf_rowItem and
 * turn an absent or wrongly typed item of an array into a default.
 */
#include "traffic/realtraffic/rt_rows.hpp"

#include <charconv>
#include <cmath>

namespace kiv {

namespace {
const nlohmann::json nullItem;
}

const nlohmann::json& gf_rowItem(const nlohmann::json& row, std::size_t n) {
    if (!row.is_array()) return row.at(n); // raises the library's type error
    return n < row.size() ? row[n] : nullItem;
}

std::string_view gf_rowText(const nlohmann::json& row, std::size_t n) {
    const nlohmann::json& item = gf_rowItem(row, n);
    // The view points into the row's own text, so it must not outlive the row.
    return item.is_string() ? std::string_view(item.get_ref<const std::string&>()) : std::string_view();
}

double gf_rowNumber(const nlohmann::json& row, std::size_t n, double otherwise) {
    const nlohmann::json& item = gf_rowItem(row, n);
    return item.is_number() ? item.get<double>() : otherwise;
}

double gf_rowFloat(const nlohmann::json& row, std::size_t n) {
    const nlohmann::json& item = gf_rowItem(row, n);
    // An integer item such as 3650 gives 0 here, while gf_rowNumber returns 3650.
    return item.is_number_float() ? item.get<double>() : 0;
}

std::optional<std::int64_t> gf_serviceSeconds(double time) {
    // The negated comparison also refuses NaN, for which '<' is false, before the cast.
    if (!(std::fabs(time) < latestServiceTime_s)) return std::nullopt;
    return static_cast<std::int64_t>(time);
}

double gf_rowTime(const nlohmann::json& row, std::size_t n) {
    const double time = gf_rowNumber(row, n, 0);
    return time > 0 && time < latestServiceTime_s ? time : 0;
}

std::uint32_t gf_hexId(std::string_view text) {
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    // "4ba976" gives 4958582; "123456789" overflows 32 bits and gives 0.
    if (error != std::errc() || text.empty()) return 0;
    (void)end;
    return value;
}

} // namespace kiv
