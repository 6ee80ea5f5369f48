#pragma once
// The park-airport list: the airports at which static aircraft may be placed while the
// user flies, each with the stand reserved for the user aircraft there. It lives in the
// user's text file airports\my_park_airports.txt, one airport per line ("EGLL" or
// "EGLL,A12"), and is completed by the airports whose files lie in airports\my_thirdparty.
//
// parkAirports is guarded by parkAirportMutex (park_airport.hpp). The file is never read
// or written while that lock is held, since the window's painting takes it: the list is
// built outside and swapped in, and the file is written from a copy of the first entry
// under a lock of its own.

#include "core/geodesy.hpp"

#include <list>
#include <string>
#include <string_view>

namespace kiv {

struct ParkAirport {
    std::string icao;
    std::string stand;  // reserved for the user aircraft; empty when none
    LatLon position;    // from the airport table
    double distance = 0; // nm to the user aircraft; only orders the list
};

// Guarded by parkAirportMutex. Its first entry is the airborne candidate and the entry
// that gf_writeParkAirportEntry writes.
extern std::list<ParkAirport> parkAirports;

inline constexpr std::string_view parkAirportsFileName = "my_park_airports.txt";
inline constexpr std::size_t parkAirportsWarningCount = 3000;

// Rebuilds parkAirports from the file and the my_thirdparty folder; false when a line
// named an airport missing from the airport table or the reading failed (the entries read
// up to then are kept). A missing file is no failure; a file that exists but cannot be
// read is reported and counts as a failure.
bool lf_readMyParkAirports();

// Handles one line of the file: appends its airport to `list`, or logs why not. `result`
// is cleared for an airport missing from the airport table.
void lf_parseParkAirportLine(bool& result, const std::string& line, std::list<ParkAirport>& list);

// Some entry of `list` has exactly that code.
bool lf_isParkAirportListed(const std::list<ParkAirport>& list, const std::string& icao);

// Appends the airports of the files directly in airports\my_thirdparty not yet in `list`.
// Raises the folder listing's error when the folder is missing.
void lf_addThirdPartyParkAirports(std::list<ParkAirport>& list);

// Brings the file in step with the first entry of parkAirports (taken under the lock).
// Callers put the entry of interest first. The file is created when it is absent, written
// through a temporary file, and left alone when it exists but cannot be read.
void gf_writeParkAirportEntry();

// Rewrites `line` for `entry` when the line's first field is its code; true then. A line
// that already names a stand keeps it when the entry has none.
bool lf_updateReservedStandLine(std::string& line, const ParkAirport& entry);

} // namespace kiv
