#pragma once
// The head of every record about one flight: the live and parked traffic records and the
// identity of an AI aircraft begin with it.

#include <string>

namespace kiv {

struct FlightInfo {
    std::string airline;     // airline code; empty in live records
    std::string type;        // ICAO aircraft type code
    std::string origin;      // departure airport code
    std::string destination; // destination airport code
    std::string callsign;
    std::string secondCallsign; // empty in every record the readers build
    std::string spare;          // empty in every record the readers build
    std::string registration;   // at most 12 characters
    bool flag = false;          // set once the coupled-callsign search has run for the aircraft

    // The callsign is not empty, not the placeholder of eight '@' and at most 8 characters.
    bool hasValidCallsign() const;

    // A callsign of three upper-case letters and a digit ("BAW12") names its airline: the
    // airline becomes the three letters and the result is true; otherwise nothing changes.
    bool airlineFromCallsign();

    friend bool operator==(const FlightInfo&, const FlightInfo&) = default;
};

} // namespace kiv
