/*
 * Sends each report line either to the calling thread's current capture or straight to its shared
 * list. The report functions build the text where needed and pass it to lf_append, which makes
 * that choice at the moment of the call. A captured line reaches its list only when the capture is
 * handed over, so until then the list does not show it.
 */
#include "aircraftdata/scan_reports.hpp"

#include "aircraftdata/scan_file_capture.hpp"

#include <fmt/format.h>

namespace kiv {

namespace {

// A line goes to its list, or to the capture of the file this thread parses.
template <typename Lines> void lf_append(ReportLines<Lines>& list, std::string line) {
    if (ScanFileCapture* capture = ScanFileCapture::current())
        capture->report(list, std::move(line));
    else
        list.append(std::move(line));
}

} // namespace

ReportLines<std::vector<std::string>> modelFixLines;
ReportLines<std::list<std::string>> invalidCfgFileLines;
ReportLines<std::list<std::string>> incompleteSectionLines;
ReportLines<std::list<std::string>> invalidAirlineLines;
ReportLines<std::list<std::string>> invalidModelLines;
ReportLines<std::list<std::string>> noFltsimFileLines;

void lf_reportNoFltsimFile(std::string_view path) {
    lf_append(noFltsimFileLines, std::string(path));
}

void lf_reportFix(std::string line) {
    lf_append(modelFixLines, std::move(line));
}

void lf_reportInvalidCfgFile(std::string line) {
    lf_append(invalidCfgFileLines, std::move(line));
}

void lf_reportSectionError(std::string line) {
    lf_append(incompleteSectionLines, std::move(line));
}

void lf_reportInvalidAirline(std::string_view airline, std::string_view path, std::string_view header) {
    // The width pads but never cuts: a three-letter code gets nine blanks, while a code longer
    // than 12 characters stays whole and shifts the rest.
    std::string line = fmt::format("{:12} in {} ", airline, path);
    line += header;
    lf_append(invalidAirlineLines, std::move(line));
}

void lf_reportInvalidModel(std::string_view model, std::string_view path) {
    lf_append(invalidModelLines, fmt::format("{:16} in {}", model, path));
}

} // namespace kiv
