// The records of the livery matching that outlive sessions and scans: the titles the
// simulator refused, the matches per step and the unmatched flights, with their reports.

#include "aircraftdata/livery_index.hpp"
#include "aircraftdata/livery_match_state.hpp"
#include "aircraftdata/regcode_files.hpp"
#include "core/exceptions.hpp"
#include "core/log.hpp"
#include "core/parameters/parameter_table.hpp"
#include "shared/status_line.hpp"

#include <algorithm>
#include <array>
#include <fmt/format.h>
#include <mutex>
#include <set>

namespace kiv {

namespace {

// Guards everything below: the main loop writes it, the final exit reports it.
std::mutex matchRecordsMutex;
// Own copies of the refused titles, so that they outlive a rebuilt livery index.
std::vector<std::string> failedLiveries;
// Holds the titles of failedLiveries once each, for quick lookup; both are filled under the same
// lock.
TextSet failedLiveryLookup;
// "model airline" of every refusal, duplicates allowed.
std::vector<std::string> failedLiveryDescriptions;
// Step n is counted in slot n - 1.
std::array<std::int32_t, matchStepCount> matchStepCounts{};
// A set, so a flight added repeatedly is reported once and the report comes out in ascending
// order.
std::set<std::string> unmatchedFlights;

std::vector<std::string> lf_indentLines(const std::vector<std::string>& texts) {
    std::vector<std::string> lines;
    lines.reserve(texts.size());
    for (const std::string& text : texts) lines.push_back("  " + text);
    return lines;
}

// The distinct descriptions of the refusals, ascending, indented (caller holds the lock).
std::vector<std::string> lf_failedLiveryLines() {
    // std::unique removes only neighbours, hence the sort. Both work on the stored list itself:
    // "B738 KLM", "A320 DLH", "B738 KLM" shrinks to two entries for good. The refusal limit is
    // unaffected, because it counts failedLiveries.
    std::sort(failedLiveryDescriptions.begin(), failedLiveryDescriptions.end());
    failedLiveryDescriptions.erase(std::unique(failedLiveryDescriptions.begin(), failedLiveryDescriptions.end()),
                                   failedLiveryDescriptions.end());
    return lf_indentLines(failedLiveryDescriptions);
}

} // namespace

void lf_countMatch(MatchStep step) {
    const std::lock_guard lock(matchRecordsMutex);
    // at() throws std::out_of_range for step 0, the value for no match, so callers must count only
    // after a title was found.
    ++matchStepCounts.at(step - 1);
}

bool gf_isFailedLivery(std::string_view title) {
    const std::lock_guard lock(matchRecordsMutex);
    return failedLiveryLookup.contains(title);
}

// Returns a copy, so the caller can go through it without the lock.
std::vector<std::string> gf_failedLiveries() {
    const std::lock_guard lock(matchRecordsMutex);
    return failedLiveries;
}

std::vector<std::int32_t> gf_matchStepCounts() {
    const std::lock_guard lock(matchRecordsMutex);
    return {matchStepCounts.begin(), matchStepCounts.end()};
}

// Records a refused title, which lf_keepResult then rejects in later matches, and raises error 81
// once the limit is reached.
void liveryNotCreated(const AircraftIdentity& identity) {
    gf_showStatus(fmt::format("{} \"{}\" could not be created by your Sim!", identity.callsign, identity.liveryTitle),
                  true);
    // The count is taken out of the locked block so that logging and throwing happen with the
    // mutex free.
    std::size_t failures = 0;
    {
        const std::lock_guard lock(matchRecordsMutex);
        failedLiveries.emplace_back(identity.liveryTitle);
        failedLiveryLookup.emplace(identity.liveryTitle);
        failedLiveryDescriptions.push_back(identity.type + " " + identity.airline);
        failures = failedLiveries.size();
    }
    // Repeated refusals of one title count each time. The refusal that brings the total to
    // maxFailedLiveries already throws, and so does every later one.
    if (failures < maxFailedLiveries) return;
    const std::string text = fmt::format("there are too many liveries that could not be created by {}!", simShortName);
    gf_log(fmt::format("\n{}Error 81, {}\n", "===> ", text));
    throw UserErrorException(81, fmt::format("{}, see Log.txt", text));
}

void gf_addUnmatchedFlight(const std::string& text) {
    const std::lock_guard lock(matchRecordsMutex);
    unmatchedFlights.insert(text);
}

bool gf_isUnmatchedFlight(const std::string& text) {
    const std::lock_guard lock(matchRecordsMutex);
    return unmatchedFlights.contains(text);
}

void gf_clearUnmatchedFlights() {
    const std::lock_guard lock(matchRecordsMutex);
    unmatchedFlights.clear();
}

void gf_logUnmatched() {
    std::vector<std::string> lines;
    {
        // The lines are copied under the lock and logged after it, so writers need not wait for
        // the log.
        const std::lock_guard lock(matchRecordsMutex);
        if (unmatchedFlights.empty() || !LOG.current) return;
        lines.emplace_back("\nNo match found for: ");
        lines.insert(lines.end(), unmatchedFlights.begin(), unmatchedFlights.end());
        lines.emplace_back();
    }
    for (const std::string& line : lines) gf_log(line);
}

void gf_logLiveryMatchSummary() {
    const std::string title = "live traffic livery matching summary";
    // The title has 36 characters, so both banners get 64 as their first argument, and the closing
    // one gets the 36 as its second.
    const auto width = static_cast<std::int64_t>(title.size());
    std::vector<std::string> lines{gf_makeBanner(100 - width, 0, true, false, title), "Matches at step: "};
    {
        const std::lock_guard lock(matchRecordsMutex);
        for (MatchStep step = 1; step <= matchStepCount; ++step)
            lines.push_back(fmt::format("  {}: {}", step, matchStepCounts[step - 1]));
        // Relies on the lock taken above; matchRecordsMutex is not recursive, so the helper must
        // not lock it again.
        std::vector<std::string> failed = lf_failedLiveryLines();
        if (!failed.empty()) {
            lines.push_back(fmt::format("\nCould not be created by {}:", simShortName));
            lines.insert(lines.end(), failed.begin(), failed.end());
        }
    }
    lines.push_back(gf_makeBanner(100 - width, width, false, true, ""));
    for (const std::string& line : lines) gf_log(line);
}

void gf_reserveLiveryTables() {
    static std::once_flag reserved;
    // Later calls return without touching the tables, so they cannot reallocate them under a
    // reader. The model lists keep this capacity when lf_clearLiveryIndex clears them.
    std::call_once(reserved, [] {
        specialLiveries.reserve(4096);
        specialLiveryTitles.reserve(4096);
        lightModels.reserve(64);
        buzjetModels.reserve(128);
        rotorcraftModels.reserve(32);
    });
}

} // namespace kiv
