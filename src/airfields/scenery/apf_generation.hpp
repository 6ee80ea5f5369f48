#pragma once
// What the airport scan makes of each add-on airport it reads from a BGL file: a link file
// to the archived airport file of the scenery's publisher on the download server, a
// generated airport file written from the BGL file's stands, or both. Link files and
// generated files lie in airports\my_ORBX (publisher "simaddon") and
// airports\my_thirdparty (every other publisher, "unknown" included):
//
//   airports\my_thirdparty\EHAM.txt   archive/thirdparty/Some%20Publisher/EHAM.xml
//   airports\my_ORBX\YSSY.txt         archive/simaddon/YSSY.xml
//   airports\my_thirdparty\EDXY.xml   an airport file in the generated form
//
// The data base's archived-airport entries name the ICAO code followed by the stand count
// of the archived file ("EHAM120").

#include "airfields/airportfiles/apf_writer.hpp"
#include "airfields/scenery/bgl/bgl_airport_data.hpp"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace kiv {

// Held by a scan task for the whole link decision of one airport.
extern std::mutex apfLinkMutex;
// Set when a scan task made a link file or a generated airport file.
extern std::atomic<bool> scanProducedApf;

// "archive/simaddon/<ICAO>.xml" when the data base lists the airport as simaddon.
std::optional<std::string> lf_simaddonArchivePath(const std::string& icao);
bool lf_linkSimaddonApf(const std::string& icao);

// The entry test of a publisher's airport list: an entry passes when it begins with the
// ICAO code; the number after the code becomes the archived stand count. An entry without
// a readable number passes, leaves the count as it was and is logged.
struct parseNumberAfterPrefix {
    const std::string& publisher;
    const std::string& icao;
    std::int32_t& archivedCount;

    bool operator()(const std::string& entry) const;
};

// "archive/thirdparty/<publisher, blanks as %20>/<ICAO>.xml" when a data-base record of
// exactly that publisher lists the airport.
std::optional<std::string> lf_thirdpartyArchivePath(const std::string& publisher, const std::string& icao,
                                                    std::int32_t& archivedCount);
bool lf_linkThirdpartyApf(const std::string& publisher, const std::string& icao, std::int32_t& archivedCount);

// The link step of one airport, under apfLinkMutex: names the publisher from the BGL path
// (both go into the record) and writes the link file when the publisher has the airport
// archived. True when the link file was written; the archived stand count is 0 unless a
// thirdparty link was made with a readable count.
bool lf_linkArchivedApf(ApfRecord& record, const std::string& bglPath, std::int32_t& archivedCount);

// Writes the record's generated airport file, its stands sorted by name; nothing for an
// airport without stands. When two BGL files give the same airport, the one with more
// stands wins (of equal counts, the greater BGL path), whichever task comes first; the
// writes of one airport never overlap. Raises the file system's error when the folder
// cannot be made.
void lf_generateApf(ApfRecord& record);

// Forgets the generated files of an earlier scan; the scan calls it before its walks.
void gf_forgetGeneratedApfs();

// The stand of an airport file for a stand read from a BGL file.
ParkPosition lf_toParkPosition(const BglStand& stand);

// Reads the BGL file's airports and makes their link and generated files: the body of one
// airport scan task.
void lf_scanBglFile(const std::string& bglPath);

} // namespace kiv
