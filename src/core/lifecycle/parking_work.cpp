/*
 * Answers the session's parking steps without moving an aircraft or changing a stand. The steps
 * hand a short description to one shared helper, which logs it the first time and stays silent on
 * repeats. The release step does so only when the park-airport snapshot carries an ICAO code.
 */
#include "core/lifecycle/parking_work.hpp"

#include "airfields/parking/park_airport.hpp"
#include "core/log.hpp"

#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace kiv {

namespace {

// Logs once per process that a step's side is not part of the program yet.
void notAvailable(std::string_view step) {
    static std::mutex mutex;
    static std::set<std::string, std::less<>> logged;
    {
        // emplace yields false for a text already in the set. The lock ends with this block,
        // before gf_log takes the log's own mutex.
        const std::lock_guard lock(mutex);
        if (!logged.emplace(step).second) return;
    }
    gf_log(fmt::format("session: {} is not available yet, skipped", step));
}

} // namespace

void lf_checkParkAirport(bool /*start*/) { notAvailable("the park-airport check"); }

void lf_removeStaticTwins() { notAvailable("the removal of static twins of live aircraft"); }

void lf_keepReservedStandFree() { notAvailable("keeping the reserved stand free"); }

bool lf_adjustParkingAtParkAirport(bool /*optionChanged*/) {
    notAvailable("the parking adjustment");
    return false;
}

void lf_removeAllStaticAircraft() { notAvailable("the removal of the static aircraft"); }

void lf_rereadParkAirports() { notAvailable("re-reading the park airports"); }

void lf_releaseParkAirport() {
    if (!gf_parkAirportSnapshot().icao.empty()) notAvailable("releasing the park airport");
}

} // namespace kiv
