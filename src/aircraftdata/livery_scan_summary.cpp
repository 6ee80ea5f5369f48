// The livery scan's report files and its summary in the log, for instance:
//
//   Errors:
//   2 invalid airline codes, see output\errors\InvalidAirlineCodes.txt
//   1 code fixes, see output\errors\Fixes.txt
//
//   Information:
//   3 liveries updated with real live data from dbase, see output\info\AirlineModelConversions.txt

#include "aircraftdata/livery_scan.hpp"
#include "aircraftdata/regcode_files.hpp"
#include "aircraftdata/scan_reports.hpp"
#include "core/log.hpp"
#include "core/program_folders.hpp"
#include "core/strings.hpp"
#include "core/text_files.hpp"
#include "platform/files.hpp"
#include "platform/path.hpp"

#include <algorithm>
#include <exception>
#include <fmt/format.h>

namespace kiv {

namespace {

// The scan's start deletes output\errors when it is empty; a report brings it back.
void lf_makeReportFolder(std::string_view path) {
    const std::string folder = platform::parentPath(path);
    if (!platform::exists(folder)) platform::createDirectory(folder);
}

bool lf_writeLines(const std::list<std::string>& lines, std::string_view path) {
    return lf_writeLinesToFile(lines, path);
}

bool lf_writeLines(const std::vector<std::string>& lines, std::string_view path) {
    return gf_writeLinesToFile(lines, path);
}

// Takes a non-empty list's lines, sorted when asked, into its file (a file that cannot be
// written is passed over) and gives their number; 0, writing nothing, for an empty list.
template <typename Lines>
std::size_t lf_writeReport(ReportLines<Lines>& report, bool sorted, std::string_view path) {
    Lines lines = report.take();
    if (lines.empty()) return 0;
    if (sorted) {
        if constexpr (requires { lines.sort(); })
            lines.sort();
        else
            std::sort(lines.begin(), lines.end());
    }
    lf_makeReportFolder(path);
    lf_writeLines(lines, path);
    return lines.size();
}

bool lf_noErrors() {
    return invalidAirlineLines.empty() && invalidModelLines.empty() && modelFixLines.empty() &&
           invalidCfgFileLines.empty() && incompleteSectionLines.empty();
}

void lf_writeErrorReports() {
    gf_log(lf_noErrors() ? "\nNo errors" : "\nErrors:");
    if (const std::size_t n = lf_writeReport(invalidAirlineLines, true, invalidAirlinesFile))
        gf_log(fmt::format("{} invalid airline code{}, see {}", n, gf_pluralSuffix(static_cast<int>(n)),
                           invalidAirlinesFile));
    if (const std::size_t n = lf_writeReport(invalidModelLines, true, invalidModelsFile))
        gf_log(fmt::format("{} invalid model code{}, see {}", n, gf_pluralSuffix(static_cast<int>(n)),
                           invalidModelsFile));
    if (const std::size_t n = lf_writeReport(modelFixLines, false, modelFixesFile))
        gf_log(fmt::format("{} code fixes, see {}", n, modelFixesFile));
    if (const std::size_t n = lf_writeReport(invalidCfgFileLines, true, invalidCfgFilesFile))
        gf_log(fmt::format("{} invalid aircraft.cfg files, see {}", n, invalidCfgFilesFile));
    if (const std::size_t n = lf_writeReport(incompleteSectionLines, true, incompleteSectionsFile))
        gf_log(fmt::format("{} incomplete [fltsim.x] sections, see {}", n, incompleteSectionsFile));
}

void lf_writeInformationReports() {
    gf_log("\nInformation:");
    if (const std::size_t n = lf_writeReport(noFltsimFileLines, true, noFltsimFile))
        gf_log(fmt::format("{} empty aircraft.cfg files, see {}", n, noFltsimFile));
    if (!conversionLines.empty()) {
        lf_makeReportFolder(airlineModelConversionsFile);
        gf_writeLinesToFile(conversionLines, airlineModelConversionsFile);
        gf_log(fmt::format("{} liveries updated with real live data from dbase, see {}",
                           conversionLines.size(), airlineModelConversionsFile));
    }
}

} // namespace

void lf_writeScanSummary() {
    lf_writeErrorReports();
    lf_writeInformationReports();
}

void lf_clearScanReports() {
    conversionLines.clear();
    invalidAirlineLines.clear();
    invalidModelLines.clear();
    incompleteSectionLines.clear();
    noFltsimFileLines.clear();
    invalidCfgFileLines.clear();
    modelFixLines.clear();
    seenLiveryTitles.clear();
    gf_clearDontUseTitles();
}

bool lf_writeLinesToFile(const std::list<std::string>& lines, std::string_view path) {
    try {
        return gf_writeLinesToFile({lines.begin(), lines.end()}, path);
    } catch (const std::exception&) {
        // A path the file layer cannot map is a file that cannot be opened.
        return false;
    }
}

} // namespace kiv
