#pragma once
// The airport table: every airport the program knows, with its ICAO and IATA codes,
// position and elevation, read once at start-up from input\airports_p3d.xml and only read
// afterwards (without a lock, on the main loop and the GUI thread).
//
//   <airports>
//       <airport code="EHAM" iata="AMS" lat="52.308601" lon="4.763890" alt="-11" />
//   </airports>
//
// Rows are kept sorted by code; a grid of one-degree cells finds the rows near a position,
// so neither lookup walks the whole table (about 44000 rows).

#include "core/geodesy.hpp"

#include <optional>
#include <string>
#include <vector>

#include <pugixml.hpp>

namespace kiv {

struct AirportInfo {
    std::string code; // ICAO code as the file writes it; may be empty
    std::string iata; // empty when the file gives none
    double lat = 0;   // degrees
    double lon = 0;   // degrees
    double alt = 0;   // ft, read in single precision

    LatLon position() const { return {lat, lon}; }
    // "EHAM (AMS)", "EHAM" without IATA code, "?" in place of an empty code.
    std::string displayName() const;
};

// The rows, sorted by code (byte order); equal codes are all kept.
extern std::vector<AirportInfo> airportTable;

// Reads the table once; true when it holds a row. Later calls only answer that. Raises
// UserErrorException 88 with the failure's text for a file that cannot be read or a row
// whose alt, lat or lon is missing or no number; rows read before stay.
bool gf_readAirportTable();

// Empties the table, so that the next gf_readAirportTable reads the file again.
void gf_forgetAirportTable();

// Converts one `airport` element (alt, lat, lon in that order) and appends its row.
void lf_addAirportFromXml(const pugi::xml_node& element, const std::string& code);

// The first row of exactly that code (case-sensitive).
std::optional<AirportInfo> gf_findAirport(const std::string& code);

// What the nearest-airport search answers: no airport within 5 nm (no airport, answered),
// the airport, or not answered yet while the stands of two neighbouring airports are
// being measured.
struct ClosestAirport {
    bool answered = true;
    std::optional<AirportInfo> airport;
    // The measurement asked the server for the airport's stock file and the transfer
    // failed: the choice takes that for the server's answer instead of asking again at once.
    bool stockTransferFailed = false;
};

// The airport nearest to the position within 5 nm. When another airport within 5 nm was
// the best before it in table order, the one whose airport file has the stand nearer to
// the position wins. Their files are read, or downloaded, off the main loop: the first call
// for the pair starts that, and calls for the same pair are not answered until both
// airports' stands are measured (a file that cannot be had counts as none); the first call
// that finds them measured decides, by the distances from where the pair was first asked
// for. Another pair drops the measurement of the last one. Main loop only.
ClosestAirport gf_findClosestAirport(const LatLon& position);

// A measurement of two neighbouring airports is under way and has not ended yet.
bool gf_neighbourComparisonRunning();
// Ends a measurement of two neighbouring airports without waiting for its thread; its
// result is dropped. For leaving the park airport.
void gf_stopNeighbourComparison();
// The same, waiting until its thread has ended: the exit and the restart's reset.
void gf_stopNeighbourComparisonAndWait();

inline constexpr double closestAirportRange_nm = 5.0;

// The indices of the rows within `range_nm` of the position, ascending (table order).
std::vector<std::size_t> lf_airportsNear(const LatLon& position, double range_nm);

} // namespace kiv
