#pragma once
// The report lists of the livery scan. The scan tasks append to them, many at once, each
// line under its list's own mutex; after the scan the scan driver writes every non-empty
// list into its report file and empties the lists.

#include <cstddef>
#include <list>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kiv {

// Text lines in the order they were appended. Lines of one thread keep their order; lines
// of concurrent threads interleave in the order they take the mutex.
template <typename Lines> class ReportLines {
public:
    void append(std::string line) {
        std::lock_guard lock(mutex_);
        lines_.push_back(std::move(line));
    }
    // A copy of the lines.
    Lines lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    // The lines, leaving the list empty.
    Lines take() {
        std::lock_guard lock(mutex_);
        return std::exchange(lines_, Lines{});
    }
    void clear() {
        std::lock_guard lock(mutex_);
        lines_.clear();
    }
    bool empty() const {
        std::lock_guard lock(mutex_);
        return lines_.empty();
    }
    std::size_t size() const {
        std::lock_guard lock(mutex_);
        return lines_.size();
    }

private:
    mutable std::mutex mutex_;
    Lines lines_;
};

// Model codes corrected by the data base's fixes (errors\Fixes.txt).
extern ReportLines<std::vector<std::string>> modelFixLines;
// Files rejected whole: bad section numbering, no atc_model line (errors\InvalidAircraftCfgFiles.txt).
extern ReportLines<std::list<std::string>> invalidCfgFileLines;
// Livery sections dropped (errors\IncompleFltsimSections.txt).
extern ReportLines<std::list<std::string>> incompleteSectionLines;
// Airline codes the data base does not know (errors\InvalidAirlineCodes.txt).
extern ReportLines<std::list<std::string>> invalidAirlineLines;
// Model codes the data base neither knows nor fixes (errors\InvalidAircraftCodes.txt).
extern ReportLines<std::list<std::string>> invalidModelLines;
// Files without any livery section (info\AircraftCfgWithNoFltsimSection.txt).
extern ReportLines<std::list<std::string>> noFltsimFileLines;

// Each report function appends its line, or holds it back while this thread parses a file
// of a walk (scan_file_capture.hpp).
void lf_reportNoFltsimFile(std::string_view path);
void lf_reportFix(std::string line);
void lf_reportInvalidCfgFile(std::string line);
void lf_reportSectionError(std::string line);
// "{:12} in {} " followed directly by the section's header line.
void lf_reportInvalidAirline(std::string_view airline, std::string_view path, std::string_view header);
// "{:16} in {}".
void lf_reportInvalidModel(std::string_view model, std::string_view path);

} // namespace kiv
