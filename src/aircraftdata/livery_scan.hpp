#pragma once
// The livery scan driver. At every start-up it either scans the user's installed AI
// aircraft into a new livery list or, with SCAN_LIVERIES off, loads the list of an earlier
// scan; in both cases it ends by building the livery tables from the list file.
//
// A scan takes the livery folders from the user's settings (lfolder0..lfolder9) or from
// the simulator's add-on registration files (LIG_AUTOMATIC), walks them in order, corrects
// the liveries from the data base, keeps per airline and model only the liveries of the
// best folder when LIG_PRIORITIZE is on, writes output\LiveriesScanned.xml, the report
// files and a summary in the log, and switches SCAN_LIVERIES off. The existing folders
// get the priorities 1, 2, ... in list order, from the tenth on always 10 (1 is the best).
//
// Everything here runs on the start-up worker; the walk's tasks have all ended before the
// reports are written or emptied.

#include "aircraftdata/livery_data.hpp"

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <string_view>
#include <vector>

namespace kiv {

// The data base's corrections of this scan (info\AirlineModelConversions.txt), one line
// per changed field: "{:80} {} cargo|airl|model {} => {}" (title, registration, old, new).
extern std::vector<std::string> conversionLines;

// The last priority a folder gets; every later folder shares it.
inline constexpr std::int32_t lowestFolderPriority = 10;

// Scans or loads the liveries and builds the livery tables. Raises UserErrorException 48
// (manual folders, none set), 43 (automatic folders, no livery found) or 53 (manual
// folders, no livery found), the file layer's errors, and what lf_processScannedLiveries
// raises. A scan cut short by an exit request writes nothing, leaves SCAN_LIVERIES on and
// returns without building the tables.
void gf_scanLiveries();

enum class LiveryScanResult {
    written,     // the list file was written (the summary too)
    noLiveries,  // no folder gave a livery; nothing written
    interrupted, // an exit request came during the scan; nothing written
};

// The livery folders of this scan: the add-on folders when `automatic`, else the
// non-empty lfolder parameters in their order.
std::vector<std::string> lf_liveryFolders(bool automatic);

// The whole scan over the folders. Starts from empty scan state (liveries, report lists,
// seen titles) and leaves it empty on every way out.
LiveryScanResult lf_scanLiveryFolders(const std::vector<std::string>& folders);

// What the scan counts over its folders.
struct ScanCounters {
    std::int32_t priority = 0;     // the priority of the last existing folder
    std::size_t liveriesFound = 0; // liveries found so far
    std::size_t sizeBefore = 0;    // the size of scannedLiveries after the previous folder
};

// Scans one folder of the list: a folder that does not exist or is no folder is logged
// and skipped; an existing one gets the next priority and its liveries are appended to
// scannedLiveries ("{} liverie{} found in {}" logged). Raises the file layer's error when
// the folder's existence or type cannot be tested.
void lf_scanLiveryFolder(ScanCounters& counters, const std::string& folder);

// Corrects a livery with a registration from the data base's record of it: cargo flag,
// airline (the operator when the record names one) and model, each change added to
// conversionLines. An empty field of the record corrects nothing.
void lf_applyDbaseToLivery(LiveryData& livery);

// Removes every livery for which a livery of the same airline and model has a better
// (smaller) priority, so that each airline and model keeps only the liveries of its best
// folder. The order of the rest is kept.
void lf_keepBestPriorities(std::list<LiveryData>& liveries);

// Writes every non-empty report list to its file and the summary lines to the log.
// Raises the file layer's error when a report folder cannot be tested or created.
void lf_writeScanSummary();

// Empties the report lists, conversionLines, seenLiveryTitles and dontUseTitles.
void lf_clearScanReports();

// Creates or truncates the file and writes each line followed by a line end (CR LF);
// false when the file cannot be written.
bool lf_writeLinesToFile(const std::list<std::string>& lines, std::string_view path);

} // namespace kiv
