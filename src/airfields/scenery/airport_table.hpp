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

// The airport nearest to the position within 5 nm. When another airport within 5 nm was
// the best before it in table order, the one whose airport file has the stand nearer to
// the position wins (their files are read, or downloaded, for that).
std::optional<AirportInfo> gf_findClosestAirport(const LatLon& position);

inline constexpr double closestAirportRange_nm = 5.0;

// The indices of the rows within `range_nm` of the position, ascending (table order).
std::vector<std::size_t> lf_airportsNear(const LatLon& position, double range_nm);

} // namespace kiv
