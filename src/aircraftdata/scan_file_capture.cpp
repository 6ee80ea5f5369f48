/*
 * Gathers, per thread, the report lines and title claims of one file's parsing and later replays
 * them into the shared lists and title set. A new capture becomes the thread's current one, so
 * reports and lf_takeLiveryTitle go to it. After stop puts the previous capture back, handOver
 * publishes what was held and drops liveries whose title was already seen.
 */
#include "aircraftdata/scan_file_capture.hpp"

#include "aircraftdata/scan_reports.hpp"

namespace kiv {

namespace {

thread_local ScanFileCapture* threadCapture = nullptr;

} // namespace

ScanFileCapture::ScanFileCapture() : previous_(threadCapture), capturing_(true) {
    threadCapture = this;
}

ScanFileCapture::~ScanFileCapture() {
    stop();
}

void ScanFileCapture::stop() {
    // The destructor calls this too; a second run would put previous_ back over whatever capture
    // is current by then.
    if (!capturing_) return;
    capturing_ = false;
    threadCapture = previous_;
}

ScanFileCapture* ScanFileCapture::current() {
    return threadCapture;
}

void ScanFileCapture::report(ReportLines<std::vector<std::string>>& list, std::string line) {
    held_.push_back({&list, nullptr, std::move(line)});
}

void ScanFileCapture::report(ReportLines<std::list<std::string>>& list, std::string line) {
    held_.push_back({nullptr, &list, std::move(line)});
}

bool ScanFileCapture::claim(const std::string& title, std::string conflictLine) {
    if (!titles_.insert(title).second) {
        report(incompleteSectionLines, std::move(conflictLine));
        return false;
    }
    claims_.push_back({title, std::move(conflictLine)});
    return true;
}

void ScanFileCapture::handOver(std::list<LiveryData>* liveries) {
    for (Held& held : held_) {
        if (held.vectorList != nullptr)
            held.vectorList->append(std::move(held.line));
        else
            held.listList->append(std::move(held.line));
    }
    held_.clear();
    auto livery = liveries != nullptr ? liveries->begin() : std::list<LiveryData>::iterator();
    // Claims and liveries advance in step: with claims A and B and A already seen, A's livery is
    // erased and erase returns B's, ready for the next claim.
    for (Claim& claim : claims_) {
        const bool taken = seenLiveryTitles.insert(claim.title);
        if (!taken) lf_reportSectionError(std::move(claim.conflictLine));
        if (liveries == nullptr || livery == liveries->end()) continue;
        livery = taken ? std::next(livery) : liveries->erase(livery);
    }
    claims_.clear();
}

bool lf_takeLiveryTitle(const std::string& title, const std::function<std::string()>& conflictLine) {
    // The line is made at once here, since a clash with another file shows only in handOver.
    if (ScanFileCapture* capture = ScanFileCapture::current()) return capture->claim(title, conflictLine());
    if (seenLiveryTitles.insert(title)) return true;
    lf_reportSectionError(conflictLine());
    return false;
}

} // namespace kiv
