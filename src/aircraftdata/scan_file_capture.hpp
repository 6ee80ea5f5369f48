#pragma once
// What the parsing of one configuration file leaves in the scan's shared state (report
// lines and the titles it takes), held back while the file is parsed on a walk thread and
// handed over afterwards in the order of the walk. So the reports, their order and which of
// two liveries with one title is kept come out as a walk that parses file after file
// gives them, however the threads interleave.

#include "aircraftdata/livery_data.hpp"

#include <functional>
#include <list>
#include <string>
#include <unordered_set>
#include <vector>

namespace kiv {

template <typename Lines> class ReportLines;

class ScanFileCapture {
public:
    // Becomes the capture of this thread until it goes.
    ScanFileCapture();
    ~ScanFileCapture();
    ScanFileCapture(const ScanFileCapture&) = delete;
    ScanFileCapture& operator=(const ScanFileCapture&) = delete;

    // The capture of this thread, or nullptr.
    static ScanFileCapture* current();

    // Holds back a line for one of the report lists.
    void report(ReportLines<std::vector<std::string>>& list, std::string line);
    void report(ReportLines<std::list<std::string>>& list, std::string line);
    // Takes the title for this file; false when the file took it before.
    bool claim(const std::string& title, std::string conflictLine);

    // Stops capturing on this thread (what was captured stays for handOver).
    void stop();

    // Appends the held lines to their lists and takes the titles into seenLiveryTitles, in
    // the order they came; a title taken before by another file is reported with the line
    // given for it, and its livery is dropped from `liveries` (which holds one livery per
    // title claimed, in the same order) unless `liveries` is null (the file gave none).
    void handOver(std::list<LiveryData>* liveries);

private:
    struct Held {
        ReportLines<std::vector<std::string>>* vectorList = nullptr;
        ReportLines<std::list<std::string>>* listList = nullptr;
        std::string line;
    };
    struct Claim {
        std::string title;
        std::string conflictLine;
    };

    std::vector<Held> held_;
    std::vector<Claim> claims_;
    std::unordered_set<std::string> titles_;
    ScanFileCapture* previous_ = nullptr;
    bool capturing_ = false;
};

// Takes the title of a livery that passed every check: true when no earlier livery of the
// scan took it; otherwise the line that `conflictLine` makes is reported among the
// incomplete sections. Held back while a capture runs on this thread.
bool lf_takeLiveryTitle(const std::string& title, const std::function<std::string()>& conflictLine);

} // namespace kiv
