#pragma once
// Loading the park airport's airport file into parkPositions: its header values, its
// stands with their archived occupations, the airport's learned file, the quality factor,
// the stand numbers and neighbours; then the window shows it and static parking is on.
//
// Runs on the main loop. Downloads and file reading happen without any lock held: the
// park airport's shared values (park_airport.hpp) are only copied or set for a moment, so
// the window and the readers never wait on a transfer.

#include "airfields/airportfiles/apf_info.hpp"
#include "airfields/airportfiles/quality_factor.hpp"
#include "airfields/scenery/airport_table.hpp"
#include "core/geodesy.hpp"

#include <string>
#include <string_view>

namespace kiv {

// The downloaded copy of an archived park-airport file, and of another airport's file.
inline constexpr std::string_view parkAirportFile = "airports\\park_airport.xml";
inline constexpr std::string_view destinationAirportFile = "airport.xml";

// Reads the airport file `path` (as gf_findApf gives it: local below airports, or an
// archive path, which is downloaded first) of the current park airport. The caller has
// emptied parkPositions and `info` (altitude 0). Returns "" on success, "no stands found"
// for a file without stands, or the text to show. Raises UserErrorException 65 (no
// altitude) and 94 (a stand name repeated).
std::string gf_readApf(const std::string& path, ApfInfo& info, QualityFactor& qf);

// Fetches archive path `relativePath` below the archive base into `localFile`; "" when it
// worked, else "failed to download: \"{url}\"", which is also logged.
std::string gf_downloadArchiveFile(const std::string& relativePath, std::string_view localFile);

// The distance (nm) from the position to the nearest stand of the airport's file, whose
// name goes to `standName`; 100 when the airport has no file or no stand is nearer.
double gf_readDestApfForClosestStand(const AirportInfo& airport, const LatLon& position, std::string& standName);

} // namespace kiv
