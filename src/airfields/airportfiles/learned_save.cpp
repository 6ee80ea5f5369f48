/*
 * Saves what was learned and changed at the current airport into its learned file. The save
 * gathers an ApfRecord from the shared parking state, picks the stands worth keeping, works out
 * the path and writes through the airport file writer. If the file may not be replaced or writing
 * fails, the same content goes to a second file beside it. The update count and the parameter flag
 * decide whether a save is due, and are reset at its end.
 */
#include "airfields/airportfiles/learned_save.hpp"

#include "airfields/airportfiles/apf_info.hpp"
#include "airfields/airportfiles/apf_locations.hpp"
#include "airfields/airportfiles/apf_writer.hpp"
#include "airfields/airportfiles/quality_factor.hpp"
#include "airfields/parking/park_airport.hpp"
#include "airfields/parking/parking_state.hpp"
#include "core/log.hpp"
#include "core/program_folders.hpp"
#include "core/strings.hpp"
#include "core/time_of_week.hpp"
#include "core/xml_helpers.hpp"
#include "platform/files.hpp"
#include "shared/status_line.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace kiv {

namespace {

constexpr std::string_view unsavedSuffix = ".unsaved";

void renumberOptions() {
    for (ParkPosition& stand : parkPositions) {
        std::int32_t seq = 0;
        // The writer skips options numbered 0, so each one gets a number from 1 upwards before
        // stands are copied into the record.
        for (ParkPosOption& option : stand.options) option.seq = ++seq;
    }
}

std::vector<ParkPosition> selectStands() {
    // A handmade file replaces the airport's stands when read, so it has to hold the full set with
    // locked options included.
    if (apfHandmade) return parkPositions;
    std::vector<ParkPosition> selected;
    for (ParkPosition& stand : parkPositions) {
        // Options from the airport's own file carry locked 1 and learned ones 0, so only the
        // learned ones go into the file. The erase works on parkPositions itself, not on a copy.
        std::erase_if(stand.options, [](const ParkPosOption& option) { return option.locked == 1; });
        // Tested after the erase: an unchanged stand whose options were all locked has none left
        // and is not written.
        if (stand.manual || stand.radiusChanged || stand.cargoChanged || !stand.options.empty())
            selected.push_back(stand);
    }
    return selected;
}

std::string parentFolder(const std::string& path) {
    const std::size_t separator = path.rfind('\\');
    // "learned\EGLL.xml" gives "learned"; a bare file name gives an empty text, for which the
    // caller creates no folder.
    return separator == std::string::npos ? std::string() : path.substr(0, separator);
}

// Keeps what could not be saved beside the file; false when even that fails.
bool writeUnsaved(const ApfRecord& record, const std::string& path) {
    pugi::xml_document document;
    if (!record.buildDocument(document, apfModeLearned)) return false;
    const std::string unsaved = path + std::string(unsavedSuffix);
    if (!platform::writeFileReplacing(unsaved, gf_xmlText(document))) return false;
    gf_logMarked(fmt::format("what could not be saved is kept in \"{}\"", unsaved));
    return true;
}

// A learned file that was read only in part and of which no copy could be kept is not
// replaced: the save goes beside it.
bool mayReplace(const ApfInfo& info) { return !info.learnedReadInPart || info.learnedCopyKept; }

} // namespace

std::string lf_learnedPathByPublisher(const std::string& icao, const std::string& publisher) {
    std::string folder;
    if (publisher == "stock")
        folder = learnedStockFolder;
    else if (publisher == "simaddon")
        folder = learnedSimaddonFolder;
    else if (publisher.empty())
        folder = learnedThirdpartyFolder;
    else
        folder = fmt::format("{}\\{}", learnedThirdpartyFolder, lf_isFolderName(publisher) ? publisher : "unknown");
    return fmt::format("{}\\{}", folder, lf_xmlFileName(icao));
}

// Nothing is due while parking is inactive, whatever the counters say.
bool gf_learnedFileNeedsSaving() { return parkingActive && (parametersChanged || standUpdateCount != 0); }

void lf_saveLearnedAirportFile() {
    ApfRecord record;
    record.icao = gf_parkAirportSnapshot().icao;
    record.airport_name = apfInfo.airport_name;
    record.publisher = apfInfo.publisher;
    record.altitude = apfInfo.altitude;
    record.Qf_real = 0;
    record.Qf_soft = 0;
    // Has to precede selectStands, which copies the stands: later renumbering would not reach the
    // record.
    renumberOptions();
    record.stands = selectStands();
    if (apfHandmade) {
        // Computed for handmade sets alone, as the writer leaves both factors out otherwise and
        // the zeros above go unused.
        const QualityFactor qf = gf_qualityFactor(parkPositions);
        record.Qf_real = gf_qfReal(qf);
        record.Qf_soft = gf_qfSoft(qf);
    }
    // The path found when the airport was read takes precedence, so the save returns to the same
    // file; the publisher decides only when there is none.
    const std::string path = apfInfo.learnedPath.empty() ? lf_learnedPathByPublisher(record.icao, record.publisher)
                                                         : apfInfo.learnedPath;
    const std::string folder = parentFolder(path);
    if (!folder.empty()) platform::createDirectories(folder);
    const std::string time = gf_clockText();
    // When mayReplace refuses, gf_writeApf is not called at all and the existing file stays
    // untouched.
    if (mayReplace(apfInfo) && record.gf_writeApf(path, apfModeLearned)) {
        const unsigned updates = standUpdateCount;
        gf_showStatus(fmt::format("{}{} \"{}\" saved with {} update{} {}", time, apfHandmade ? " handmade" : "", path,
                                  updates, updates == 1 ? "" : "s",
                                  parametersChanged ? "and one or more parameter changes" : ""),
                      true);
    } else {
        writeUnsaved(record, path);
        gf_showStatus(fmt::format("{} saving \"{}\" did not succeed", time, path), true);
    }
    standUpdateCount = 0;
    parametersChanged = false;
}

void gf_saveLearnedAirportFileIfChanged() {
    if (gf_learnedFileNeedsSaving()) lf_saveLearnedAirportFile();
}

} // namespace kiv
