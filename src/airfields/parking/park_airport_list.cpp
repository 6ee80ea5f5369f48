/*
 * Turns a text file of airport lines and the file names of a folder into the list in memory, and
 * carries that list's front entry back into the text file. Reading fills a private list, the text
 * file first and the folder second, and then swaps it in under the list's lock. Writing goes the
 * other way: it copies the front entry under that lock, releases it, and then, under the file
 * lock, reads the lines, changes or adds one, sorts them and writes them all back.
 */
#include "airfields/parking/park_airport_list.hpp"

#include "airfields/parking/park_airport.hpp"
#include "airfields/scenery/airport_table.hpp"
#include "core/log.hpp"
#include "core/program_folders.hpp"
#include "core/strings.hpp"
#include "core/text_files.hpp"
#include "platform/files.hpp"
#include "shared/status_line.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <sstream>
#include <vector>

namespace kiv {

std::list<ParkAirport> parkAirports;

namespace {

// Serialises the read-modify-write of the file between the threads that write it (main
// loop, window, simulator link); never taken together with parkAirportMutex.
std::mutex parkAirportsFileMutex;

// The file's lines in text mode; nullopt when the file cannot be read.
std::optional<std::vector<std::string>> readFileLines() {
    // A file that reads as empty gives an empty vector, not nullopt, so callers can tell "no
    // entries" from "unreadable".
    const std::optional<std::string> content = platform::readFile(myParkAirportsFile);
    if (!content) return std::nullopt;
    std::istringstream in(*content);
    std::vector<std::string> lines;
    gf_readStreamLines(in, lines);
    return lines;
}

std::string entryLine(const ParkAirport& entry) {
    return entry.stand.empty() ? entry.icao : fmt::format("{},{}", entry.icao, entry.stand);
}

// The list is complete before the lock is taken, so a holder of the mutex sees either the old list
// or the new one.
void installList(std::list<ParkAirport>&& list) {
    const std::lock_guard lock(parkAirportMutex);
    parkAirports = std::move(list);
}

// Steps of the read that may raise; `list` keeps what was read when one does.
void readInto(std::list<ParkAirport>& list, bool& result) {
    if (!platform::exists(myParkAirportsFile)) {
        gf_log(fmt::format("{} not found", myParkAirportsFile));
    } else if (const std::optional<std::vector<std::string>> lines = readFileLines()) {
        for (const std::string& line : *lines) lf_parseParkAirportLine(result, line, list);
        const int count = static_cast<int>(list.size());
        if (count > 0)
            gf_log(fmt::format("{} park airport{} read from \"{}\"", count, count > 1 ? "s" : "",
                               parkAirportsFileName));
        // Only the file's own entries count here, since the folder's are appended later; 3000
        // entries pass quietly, 3001 warn, and the result stays true.
        if (list.size() > parkAirportsWarningCount)
            gf_showStatus(fmt::format("Warning: There are a lot of airports ({}) in {}, that will cost SKVN much cpu "
                                      "time, and may give stutters",
                                      count, parkAirportsFileName),
                          true);
    } else {
        gf_logMarked(fmt::format("{} cannot be read, the park airports in it are not used", myParkAirportsFile));
        result = false;
    }
    // Comes last and also runs without a usable text file: entries from the file keep their
    // reserved stands, and an error raised by the folder listing finds them already in the list.
    lf_addThirdPartyParkAirports(list);
}

} // namespace

// The comparison is exact, so "egll" does not match "EGLL".
bool lf_isParkAirportListed(const std::list<ParkAirport>& list, const std::string& icao) {
    return std::any_of(list.begin(), list.end(), [&icao](const ParkAirport& entry) { return entry.icao == icao; });
}

void lf_parseParkAirportLine(bool& result, const std::string& line, std::list<ParkAirport>& list) {
    const std::vector<std::string> fields = gf_splitComma(line);
    if (fields.empty()) return;
    // A line such as "EGLL,A12,B3" is dropped without clearing the result; only an unknown airport
    // does that here.
    if (fields.size() > 2) {
        gf_logMarked(fmt::format("{}:{} wrong syntax, skipped", parkAirportsFileName, line));
        return;
    }
    const std::optional<AirportInfo> airport = gf_findAirport(fields[0]);
    if (!airport) {
        gf_showStatus(fmt::format("airport {} is unknown", fields[0]), true);
        result = false;
        return;
    }
    // The first line for an airport wins: after "EGLL", a later "EGLL,A12" is skipped and its
    // stand is not taken.
    if (lf_isParkAirportListed(list, fields[0])) {
        gf_logMarked(fmt::format("{}:{} double, skipped", parkAirportsFileName, fields[0]));
        return;
    }
    list.push_back({fields[0], fields.size() > 1 ? fields[1] : std::string(), airport->position(), 0});
}

void lf_addThirdPartyParkAirports(std::list<ParkAirport>& list) {
    const std::size_t before = list.size();
    for (const platform::FolderEntry& entry : platform::listFolder(myThirdpartyFolder)) {
        if (entry.type != platform::FileType::regular) continue;
        // Cuts at the last dot only: "EGLL.xml" gives "EGLL", and a name without a dot is used
        // whole.
        const std::size_t dot = entry.name.rfind('.');
        const std::string code = dot == std::string::npos ? entry.name : entry.name.substr(0, dot);
        // The list grows during the loop, so this also catches a second file with the same code.
        // Names unknown to the airport table are passed over silently, unlike unknown lines of the
        // text file.
        if (lf_isParkAirportListed(list, code)) continue;
        if (const std::optional<AirportInfo> airport = gf_findAirport(code))
            list.push_back({code, "", airport->position(), 0});
    }
    const int added = static_cast<int>(list.size() - before);
    if (added > 0)
        gf_log(fmt::format("{} park airport{} added from my_thirdparty folder(-s) ", added, added >= 2 ? "s" : ""));
}

bool lf_readMyParkAirports() {
    // Declared outside the try, so that what was read before an exception can still be installed
    // below.
    std::list<ParkAirport> list;
    bool result = true;
    try {
        readInto(list, result);
    } catch (const std::exception& e) {
        gf_logMarked(fmt::format("{}: {}", "lf_readMyParkAirports", e.what()));
        result = false;
    }
    installList(std::move(list));
    return result;
}

// True means that the line belongs to the airport, not that it changed. With stand B3 for EGLL,
// "EGLL,A12" becomes "EGLL,B3".
bool lf_updateReservedStandLine(std::string& line, const ParkAirport& entry) {
    const std::vector<std::string> fields = gf_splitComma(line);
    if (fields.empty() || fields[0] != entry.icao) return false;
    // An entry without a stand leaves the user's stand in the file alone.
    if (entry.stand.empty() && fields.size() > 1 && !fields[1].empty()) return true;
    line = fmt::format("{},{}", entry.icao, entry.stand);
    gf_log(fmt::format("{}:{},{} updated stand", parkAirportsFileName, fields[0], entry.stand));
    return true;
}

void gf_writeParkAirportEntry() {
    ParkAirport entry;
    {
        const std::lock_guard lock(parkAirportMutex);
        if (parkAirports.empty()) return;
        entry = parkAirports.front();
    }
    const std::string line = entryLine(entry);
    const std::lock_guard fileLock(parkAirportsFileMutex);
    std::vector<std::string> lines;
    try {
        if (!platform::exists(myParkAirportsFile)) {
            lines.push_back(line);
            gf_log(fmt::format("{} created with {}", parkAirportsFileName, line));
        } else {
            std::optional<std::vector<std::string>> read = readFileLines();
            if (!read) {
                gf_logMarked(fmt::format("{} cannot be read, {} is not written into it", myParkAirportsFile, line));
                // Going on would replace the user's whole file with this single entry.
                return;
            }
            lines = std::move(*read);
            bool updated = false;
            // Stops at the first line of the airport; one that kept its own stand counts too,
            // otherwise a second line for the airport would be inserted.
            for (std::string& text : lines)
                if ((updated = lf_updateReservedStandLine(text, entry))) break;
            if (!updated) {
                lines.insert(lines.begin(), line);
                gf_log(fmt::format("{}:{} new entry", parkAirportsFileName, line));
            }
        }
    } catch (const std::exception& e) {
        gf_logMarked(fmt::format("{}: {}", "gf_writeParkAirportEntry", e.what()));
        return;
    }
    // The file is kept in text order, so it does not record which entry was in front: "LOWW"
    // inserted before "EDDF" ends up after it.
    std::sort(lines.begin(), lines.end());
    if (!gf_writeLinesToFile(lines, myParkAirportsFile))
        gf_logMarked(fmt::format("{} could not be written", myParkAirportsFile));
}

} // namespace kiv
