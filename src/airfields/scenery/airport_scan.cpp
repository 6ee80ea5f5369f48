/*
 * Drives one scan for add-on airports from start to end. The folder list comes from the
 * simulator's own scenery lists in automatic mode and from the user's folder parameters otherwise.
 * The two output folders are then emptied, each scenery folder is walked with lf_scanBglFile as
 * the work per BGL file, and the collected log lines are written to disk. Scan tasks share the log
 * and the scanProducedApf flag, so both are prepared before the first walk and used up after the
 * last. An exception on the way leaves SCAN_AIRPORTS switched on.
 */
#include "airfields/scenery/airport_scan.hpp"

#include "airfields/scenery/addon_folder_walk.hpp"
#include "airfields/scenery/apf_generation.hpp"
#include "airfields/scenery/scan_log.hpp"
#include "airfields/scenery/scenery_discovery.hpp"
#include "airfields/scenery/scenery_paths.hpp"
#include "core/exceptions.hpp"
#include "core/folders.hpp"
#include "core/log.hpp"
#include "core/parameters/parameter_file.hpp"
#include "core/parameters/parameter_table.hpp"
#include "core/program_folders.hpp"
#include "core/sim_install.hpp"
#include "core/text_files.hpp"
#include "platform/files.hpp"
#include "shared/control_values.hpp"
#include "shared/main_window.hpp"
#include "shared/status_line.hpp"

#include <fmt/format.h>

namespace kiv {

std::atomic<int> offlineLearningCount{0};

namespace {

constexpr std::size_t reservedFolders = 10;
constexpr std::size_t reservedScanLogLines = 2048;

// A refused removal is thrown so that it ends in the same log line as a file system error; neither
// stops the scan.
void lf_removePreviousScanLog() {
    try {
        if (platform::exists(airportsScanLogFile) && !platform::remove(airportsScanLogFile))
            throw std::runtime_error("not removed");
    } catch (const std::exception&) {
        gf_log("problems with removing previous files (maybe still open?)");
    }
}

void lf_startScanLog() {
    const std::lock_guard lock(scanLogMutex);
    if (scanLog.capacity() < reservedScanLogLines) scanLog.reserve(reservedScanLogLines);
}

// Writes the scan's lines to the scan log file and empties them; says whether that worked.
void lf_writeScanLog() {
    std::vector<std::string> lines;
    {
        const std::lock_guard lock(scanLogMutex);
        // Swapping under the lock keeps the slow file write outside it, and the emptied log gets
        // its capacity back for later lines.
        lines.swap(scanLog);
        scanLog.reserve(lines.capacity());
    }
    if (gf_writeLinesToFile(lines, airportsScanLogFile))
        gf_log(fmt::format("{} written", airportsScanLogFile));
    else
        gf_logMarked(fmt::format("{} could not be written", airportsScanLogFile));
    gf_clearStatus();
}

void lf_switchScanOff() {
    SCAN_AIRPORTS.current = false;
    gf_saveBoolParameter(SCAN_AIRPORTS);
    setCheck(SCAN_AIRPORTS, false);
    gf_requestRedraw(controlsBand);
}

} // namespace

void gf_scanAddonAirports() {
    gf_showStatus("Scanning for addon airports ...", false);
    const bool automatic = AFG_AUTOMATIC.current;
    gf_log(fmt::format("\n++++++++++++++++++++++++ airports scan {} starts +++++++++++++++++++++++++++++",
                       automatic ? "automatic " : "manual "));
    std::vector<std::string> folders;
    folders.reserve(reservedFolders);
    if (automatic) {
        lf_readSceneryCfg(folders);
        lf_readSceneryAddOnsXml(folders);
    } else {
        lf_collectAfolders(afolders, folders);
        // Only the manual mode treats an empty list as an error; an automatic scan without folders
        // runs through and ends in the warning below.
        if (folders.empty())
            throw UserErrorException(49, "Set afolder parameter(-s) to your add-on airports first, see Manual 6.1");
    }
    // Emptied only after the folder list has been accepted, so errors 49 and 42 leave the files of
    // the previous scan in place.
    gf_emptyFolder(myOrbxFolder);
    gf_emptyFolder(myThirdpartyFolder);
    if (!lf_runAirportsScan(folders)) gf_showStatus("Warning: Scan has not found any add-on airports", true);
    lf_switchScanOff();
    gf_log("-------------------------- airports scan ends    ----------------------------\n");
}

void lf_collectAfolders(const std::array<StringParameter, 10>& parameters, std::vector<std::string>& folders) {
    const std::string stockPath = gf_stockAirportsPath();
    for (const StringParameter& parameter : parameters) {
        std::string value = parameter.currentValue();
        if (value.empty()) continue;
        // The stock path counts wherever it occurs in the value, so its sub-folders are refused
        // too.
        if (value.find(stockPath) != std::string::npos)
            throw UserErrorException(
                42, fmt::format("parameter {} points to stock airports instead of add-on airports!", parameter.key));
        folders.push_back(std::move(value));
    }
}

// A missing folder or a plain file costs only a status message, and the remaining folders are
// still scanned.
void lf_scanAfolder(const std::string& folder) {
    if (folder.empty()) return;
    switch (platform::fileType(folder)) {
    case platform::FileType::notFound:
        gf_showStatus(folder + " does not exist, skipped!", true);
        return;
    case platform::FileType::directory:
        if (!lf_isInStockScenery(folder)) lf_scanAddonFolder(folder, lf_scanBglFile);
        return;
    default:
        gf_showStatus(folder + " is not a folder name, skipped!", true);
    }
}

bool lf_runAirportsScan(const std::vector<std::string>& folders) {
    lf_removePreviousScanLog();
    offlineLearningCount = 0;
    // What an earlier scan of this process made says nothing about this one.
    scanProducedApf = false;
    // The output folders may have been emptied since, so a remembered stand count must not keep a
    // new file from being written.
    gf_forgetGeneratedApfs();
    lf_startScanLog();
    // The tasks of a folder have ended when its walk returns, so the log and the copies below see
    // finished results.
    for (const std::string& folder : folders) lf_scanAfolder(folder);
    lf_writeScanLog();
    lf_copyForOfflineLearning();
    const bool produced = scanProducedApf.load();
    if (produced) gf_log("Airports scan successful");
    return produced;
}

} // namespace kiv
