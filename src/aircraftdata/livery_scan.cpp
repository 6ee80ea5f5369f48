/*
 * Drives a livery scan from the choice of folders to the written list, then passes on to the
 * loading of that list. The folders feed one shared list, scannedLiveries, which is corrected,
 * filtered, sorted and written only after the last folder, because the priority filter has to see
 * the liveries of all of them. The scan state is emptied before and after the run, so the loading
 * step gets its data through the list file and not through memory. The outcome comes back as a
 * LiveryScanResult, and gf_scanLiveries alone turns it into an error, a quiet return or the
 * switching off of the option.
 */
#include "aircraftdata/livery_scan.hpp"

#include "aircraftdata/addon_discovery.hpp"
#include "aircraftdata/livery_list_file.hpp"
#include "aircraftdata/livery_walk.hpp"
#include "aircraftdata/regcode_files.hpp"
#include "aircraftdata/regcode_table.hpp"
#include "core/exceptions.hpp"
#include "shared/exit_request.hpp"
#include "core/log.hpp"
#include "core/parameters/parameter_file.hpp"
#include "core/parameters/parameter_table.hpp"
#include "core/program_folders.hpp"
#include "core/strings.hpp"
#include "platform/files.hpp"
#include "shared/control_values.hpp"
#include "shared/main_window.hpp"
#include "shared/status_line.hpp"

#include <exception>
#include <fmt/format.h>
#include <unordered_map>

namespace kiv {

std::vector<std::string> conversionLines;

namespace {

// Only a capacity hint; a longer folder list simply grows.
constexpr std::size_t reservedFolders = 10;

// Leaves the scan state empty however the scan ends: the walk has waited for all its
// tasks, so nothing writes to the lists any more.
class ScanStateClearer {
public:
    ScanStateClearer() = default;
    ~ScanStateClearer() {
        // Already empty after a finished scan; this matters when an exit request or an exception
        // ends the scan early.
        scannedLiveries.clear();
        lf_clearScanReports();
    }
    ScanStateClearer(const ScanStateClearer&) = delete;
    ScanStateClearer& operator=(const ScanStateClearer&) = delete;
};

// The corrections file is not among the walk's previous files: without this, a scan
// without corrections would leave the corrections of an earlier list behind.
void lf_removeConversionsReport() {
    try {
        if (platform::exists(airlineModelConversionsFile)) platform::remove(airlineModelConversionsFile);
    } catch (const std::exception& e) {
        // A file that cannot be deleted is only logged, and the scan goes on.
        gf_log(fmt::format("problems with removing previous files: {}", e.what()));
    }
}

void lf_startScan() {
    scannedLiveries.clear();
    lf_clearScanReports();
    lf_removeScanReports();
    lf_removeConversionsReport();
    // Has to come after lf_clearScanReports, which also empties the titles read here.
    lf_readDontUseTitles();
}

// Corrects, filters, sorts and writes the liveries of a scan that found some.
void lf_finishScan(std::size_t folderCount, std::size_t liveriesFound) {
    // The total counts liveries as found, before the priority filter and the removal of
    // duplicates, so the written list can be shorter.
    if (folderCount > 1) gf_log(fmt::format("{} in total", liveriesFound));
    for (LiveryData& livery : scannedLiveries)
        lf_applyDbaseToLivery(livery);
    // Runs after the corrections because it groups by airline and model, which they may change.
    if (LIG_PRIORITIZE.current) lf_keepBestPriorities(scannedLiveries);
    lf_sortLiveries(scannedLiveries);
    // unique compares neighbours only, so it depends on the sort before it; the first livery of
    // each run of equals stays.
    scannedLiveries.unique(
        [](const LiveryData& kept, const LiveryData& next) { return kept.isSameLivery(next); });
    lf_writeScannedLiveries();
    scannedLiveries.clear();
    lf_writeScanSummary();
}

void lf_logFolderCount(std::size_t count, const std::string& folder) {
    const std::string where = "found in " + folder;
    if (count == 0)
        gf_log(fmt::format("No liveries {}", where));
    else
        gf_log(fmt::format("{} liverie{} {}", count, count > 1 ? "s" : "", where));
}

void lf_addConversion(const LiveryData& livery, std::string_view field, std::string_view from,
                      std::string_view to) {
    // The title is padded to 80 characters to align the columns; a longer one is not cut.
    conversionLines.push_back(
        fmt::format("{:80} {} {} {} => {}", livery.title, livery.atcId, field, from, to));
}

// A scan that wrote its list: the option goes off for the next starts.
void lf_switchScanOff() {
    SCAN_LIVERIES.current = false;
    gf_saveBoolParameter(SCAN_LIVERIES);
    setCheck(SCAN_LIVERIES, false);
    gf_requestRedraw(controlsBand);
}

} // namespace

void gf_scanLiveries() {
    if (!SCAN_LIVERIES.current) {
        lf_processScannedLiveries();
        return;
    }
    const bool automatic = LIG_AUTOMATIC.current;
    gf_showStatus(fmt::format("Scanning {} for liveries ...",
                              LIG_PRIORITIZE.current && !automatic ? "prioritized " : ""),
                  false);
    gf_log(fmt::format("\n++++++++++++++++++++++++ liveries scan {} starts ++++++++++++++++++++++++++++++++",
                       automatic ? "automatic" : "manual"));
    const std::vector<std::string> folders = lf_liveryFolders(automatic);
    // Raised before lf_startScan deletes anything, so the list and reports of the previous scan
    // survive this error. An automatic scan without folders goes on and ends as noLiveries.
    if (!automatic && folders.empty())
        throw UserErrorException(
            48,
            "Set lfolder parameter(-s) to your liveries first, see Manual 5.1 (or check Liveries automatic)");
    switch (lf_scanLiveryFolders(folders)) {
    case LiveryScanResult::interrupted:
        // The previous list file was among those to be deleted at the start of the scan, so the
        // option stays on and the next start scans again.
        return;
    case LiveryScanResult::noLiveries:
        if (automatic)
            throw UserErrorException(
                43, "Automatic scan has not found any liveries, switch off automatic and set "
                    "lfolder parameter(-s), Manual 5.1");
        throw UserErrorException(53, "no liveries found");
    case LiveryScanResult::written:
        // Comes before the loading: if that raises, the next start loads the written list instead
        // of scanning again.
        lf_switchScanOff();
        gf_log("\n++++++++++++++++++++++++ liveries scan ends ++++++++++++++++++++++++++++++++\n");
        lf_processScannedLiveries();
        return;
    }
}

std::vector<std::string> lf_liveryFolders(bool automatic) {
    std::vector<std::string> folders;
    folders.reserve(reservedFolders);
    if (automatic) {
        lf_readP3DAddOnsAircraft(folders);
        lf_readP3DSimObjectsCfg(folders);
        return folders;
    }
    // The order matters, since a folder's place decides its priority. With lfolder0 empty and
    // lfolder1 and lfolder2 set to existing folders, these two get priorities 1 and 2.
    for (const StringParameter& parameter : lfolders)
        if (std::string folder = parameter.currentValue(); !folder.empty())
            folders.push_back(std::move(folder));
    return folders;
}

LiveryScanResult lf_scanLiveryFolders(const std::vector<std::string>& folders) {
    // Declared before any work, so that its destructor runs on each return and on an exception,
    // after lf_finishScan has written the files.
    const ScanStateClearer clearer;
    lf_startScan();
    ScanCounters counters;
    for (const std::string& folder : folders)
        lf_scanLiveryFolder(counters, folder);
    // Tested before the empty list: a scan interrupted before its first livery would otherwise be
    // reported as one that found none, and raise an error.
    if (gf_exitRequested()) return LiveryScanResult::interrupted;
    if (scannedLiveries.empty()) {
        mainWindow.liveryCount = 0;
        gf_requestRedraw(infoBand);
        gf_clearStatus();
        return LiveryScanResult::noLiveries;
    }
    lf_finishScan(folders.size(), counters.liveriesFound);
    gf_clearStatus();
    return LiveryScanResult::written;
}

void lf_scanLiveryFolder(ScanCounters& counters, const std::string& folder) {
    if (folder.empty()) return;
    if (!platform::exists(folder)) {
        gf_log(folder + " does not exist, skipped!");
        return;
    }
    if (!platform::isDirectory(folder)) {
        gf_log(folder + " is not a folder name, skipped!");
        return;
    }
    // Raised only after both tests, so a skipped folder uses up no priority: with the second of
    // three folders missing, the first gets 1 and the third 2.
    if (counters.priority < lowestFolderPriority) ++counters.priority;
    if (gf_exitRequested()) return;
    lf_searchLiveriesinFolder(counters.priority, folder);
    const std::size_t size = scannedLiveries.size();
    // The list is shared by all folders, so the folder's own number is the growth: 120 before and
    // 150 after give 30. A walk that broke off still counts what it had added.
    const std::size_t count = size - counters.sizeBefore;
    lf_logFolderCount(count, folder);
    counters.liveriesFound += count;
    counters.sizeBefore = size;
}

void lf_applyDbaseToLivery(LiveryData& livery) {
    if (livery.atcId.empty()) return;
    const std::optional<RegcodeRecord> record = gf_findRegcodeRecord(livery.atcId);
    if (!record) return;
    if (livery.cargo != record->cargo) {
        lf_addConversion(livery, "cargo", livery.cargo ? "true" : "false", record->cargo ? "true" : "false");
        livery.cargo = record->cargo;
    }
    // Both strings belong to the record, which lives to the end of the function, so the reference
    // stays valid without a copy.
    const std::string& airline = record->operatorAirline.empty() ? record->airline : record->operatorAirline;
    if (!airline.empty() && livery.airline != airline) {
        // Recorded before the assignment, while the livery still holds the old value.
        lf_addConversion(livery, "airl", livery.airline, airline);
        livery.airline = airline;
    }
    if (!record->model.empty() && livery.model != record->model) {
        lf_addConversion(livery, "model", livery.model, record->model);
        livery.model = record->model;
    }
}

// Works in two passes, since the best priority of a pair may come last in the list. Priorities 3,
// 1, 3 for one pair lower its entry from 3 to 1, and the second pass removes both 3s. Equal
// priorities all stay, so folders sharing the last priority do not displace each other.
void lf_keepBestPriorities(std::list<LiveryData>& liveries) {
    // Airline codes hold no NUL, so airline + NUL + model names the pair.
    const auto key = [](const LiveryData& livery) { return livery.airline + '\0' + livery.model; };
    std::unordered_map<std::string, std::int32_t> best;
    for (const LiveryData& livery : liveries) {
        const auto [entry, added] = best.try_emplace(key(livery), livery.priority);
        if (!added && livery.priority < entry->second) entry->second = livery.priority;
    }
    // at() cannot fail here: the first pass entered the key of every livery in the list.
    liveries.remove_if([&](const LiveryData& livery) { return livery.priority > best.at(key(livery)); });
}

} // namespace kiv
