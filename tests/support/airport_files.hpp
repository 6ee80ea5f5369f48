#pragma once
// Fixtures of the airport side: airport files written by hand (so that the readers are
// tested against text, not against the program's own writer), airport tables, and the
// real airports of the OpenFlights list as an airports_p3d.xml.

#include "airfields/airportfiles/apf_info.hpp"
#include "airfields/airportfiles/quality_factor.hpp"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kiv::test {

using ParameterList = std::vector<std::pair<std::string, std::string>>;

// An airport file: a meta block (left out when `withMeta` is false), `parameters` with the
// given entries, and `parkpositions` holding `parkpos` (raw XML; no element when empty).
std::string airportFileXml(const ParameterList& parameters, std::string_view parkpos, bool withMeta = true);

// One row of an airports_p3d.xml.
struct AirportRow {
    std::string code;
    std::string iata;
    double lat = 0;
    double lon = 0;
    double alt = 0;
};
std::string airportTableXml(const std::vector<AirportRow>& rows);

// The demo's airport table: Frankfurt and Egelsbach, its neighbour.
std::string demoAirportTable();

// Loads the park airport's file as the main loop does: starts the reading and runs passes
// (one every millisecond) until one has taken it over. The caller has emptied
// parkPositions and `info`. Gives gf_takeApfReading's text; raises what it raises.
std::string loadParkAirportFile(const std::string& path, ApfInfo& info, QualityFactor& qf);

// The airports of the OpenFlights list that have an ICAO code, in the list's order; empty
// when the real data folder is absent.
std::vector<AirportRow> openflightsAirports();

} // namespace kiv::test
