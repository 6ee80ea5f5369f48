/*
 * Judges a callsign by its shape and derives the airline code from its first characters.
 */
#include "core/flight_info.hpp"

#include <string_view>

namespace kiv {

namespace {

constexpr std::string_view callsignPlaceholder = "@@@@@@@@";
constexpr std::size_t maxCallsignLength = 8;
constexpr std::size_t airlinePrefixLength = 3;

bool lf_isUpperAscii(char c) {
    return c >= 'A' && c <= 'Z';
}
bool lf_isDigitAscii(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

bool FlightInfo::hasValidCallsign() const {
    return !callsign.empty() && callsign != callsignPlaceholder && callsign.size() <= maxCallsignLength;
}

bool FlightInfo::airlineFromCallsign() {
    // This length test must come first because callsign[3] is read below: "BAW" stops here, while
    // "BAW12" goes on and yields "BAW". The eight-character limit is not applied here.
    if (callsign.size() <= airlinePrefixLength) return false;
    if (!lf_isUpperAscii(callsign[0]) || !lf_isUpperAscii(callsign[1]) || !lf_isUpperAscii(callsign[2]) ||
        !lf_isDigitAscii(callsign[3]))
        return false;
    airline = callsign.substr(0, airlinePrefixLength);
    return true;
}

} // namespace kiv
