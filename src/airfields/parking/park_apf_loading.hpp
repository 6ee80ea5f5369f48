#pragma once
// Loading the park airport's airport file into parkPositions: its header values, its
// stands with their archived occupations, the airport's learned file, the quality factor,
// the stand numbers and neighbours; then the window shows it and static parking is on.
//
// The download and the reading run off the main loop and hold no lock; the main loop takes
// the result over. The park airport's shared values (park_airport.hpp) are only copied or
// set for a moment, so the window and the readers never wait on a transfer.

#include "airfields/airportfiles/apf_info.hpp"
#include "airfields/airportfiles/quality_factor.hpp"
#include "airfields/scenery/airport_table.hpp"
#include "core/geodesy.hpp"

#include <atomic>
#include <optional>
#include <string>
#include <string_view>

namespace kiv {

// The downloaded copy of an archived park-airport file, and of another airport's file.
inline constexpr std::string_view parkAirportFile = "airports\\park_airport.xml";
inline constexpr std::string_view destinationAirportFile = "airport.xml";

// Loading the park airport's file runs in two halves, so that the 10 ms main loop is never
// held while a large file (a year of learned options) is read or an archived one downloaded.
//
// gf_startReadingApf starts reading the airport file `path` (as gf_findApf gives it: local
// below airports, or an archive path, which is downloaded first) of the current park
// airport, with its learned file, on a thread of its own. It returns the text to show at
// once for an empty path or when no park airport is set (nothing is read then), else
// nothing.
std::optional<std::string> gf_startReadingApf(const std::string& path);

// gf_takeApfReading, on each main-loop pass: nothing while the reading runs (or none was
// started); once it is done, the pass takes it over: the stands, `info` and `qf`, the
// learned settings, the log lines and status texts in the order of the files, the window,
// and parking on. The caller has emptied parkPositions and `info` (altitude 0). Returns ""
// on success, "no stands found" for a file without stands, or the text to show. Raises
// UserErrorException 65 (no altitude) and 94 (a stand name repeated), after taking over
// what was read before it.
std::optional<std::string> gf_takeApfReading(ApfInfo& info, QualityFactor& qf);

// A reading was started and has not been taken over yet.
bool gf_readingApf();

// Ends a reading without waiting for its thread; its result is dropped. For leaving the
// park airport.
void gf_stopReadingApf();
// The same, waiting until its thread has ended: the exit and the restart's reset.
void gf_stopReadingApfAndWait();

// Fetches archive path `relativePath` below the archive base into `localFile`, under the
// small file's limits; "" when it worked, else "failed to download: \"{url}\"", which is
// also logged. A transfer given `stop` ends soon after the flag is set.
std::string gf_downloadArchiveFile(const std::string& relativePath, std::string_view localFile,
                                   const std::atomic<bool>* stop = nullptr);

// The distance of the nearest stand of an airport without a file.
inline constexpr double noStand_nm = 100.0;

// The stand of another airport's file nearest to a position, which tells two neighbouring
// airports apart.
struct NearestStand {
    double distance_nm = noStand_nm;    // when the airport has no file or no stand is nearer
    std::string standName;              // empty when no stand is nearer than noStand_nm
    bool stockFileAsked = false;        // the server was asked for the airport's stock file
    std::optional<bool> stockFileFound; // what it said; nothing when the transfer failed
};

// Measures the nearest stand of the airport's file: a local file is read; an archived one
// (a link's or the stock file) is downloaded into destinationAirportFile first, which stays
// after it was read. A transfer that fails or is stopped (`stop` set) counts as no file and
// leaves no file behind. Blocks for its transfers, so it runs off the main loop; the log
// lines it writes belong to the thread's recorder when one is alive there.
NearestStand gf_readDestApfForClosestStand(const AirportInfo& airport, const LatLon& position,
                                           const std::atomic<bool>& stop);

} // namespace kiv
