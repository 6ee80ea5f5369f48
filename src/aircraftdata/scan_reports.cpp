#include "aircraftdata/scan_reports.hpp"

#include <fmt/format.h>

namespace kiv {

ReportLines<std::vector<std::string>> modelFixLines;
ReportLines<std::list<std::string>> invalidCfgFileLines;
ReportLines<std::list<std::string>> incompleteSectionLines;
ReportLines<std::list<std::string>> invalidAirlineLines;
ReportLines<std::list<std::string>> invalidModelLines;
ReportLines<std::list<std::string>> noFltsimFileLines;

void lf_reportFix(std::string line) {
    modelFixLines.append(std::move(line));
}

void lf_reportInvalidCfgFile(std::string line) {
    invalidCfgFileLines.append(std::move(line));
}

void lf_reportSectionError(std::string line) {
    incompleteSectionLines.append(std::move(line));
}

void lf_reportInvalidAirline(std::string_view airline, std::string_view path, std::string_view header) {
    std::string line = fmt::format("{:12} in {} ", airline, path);
    line += header;
    invalidAirlineLines.append(std::move(line));
}

void lf_reportInvalidModel(std::string_view model, std::string_view path) {
    invalidModelLines.append(fmt::format("{:16} in {}", model, path));
}

} // namespace kiv
