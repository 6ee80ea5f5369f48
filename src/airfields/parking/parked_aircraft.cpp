/*
 * Counts the aircraft parked at the park airport and removes those that exceed a limit, have
 * stayed too long or stand in the way. The functions work directly on the shared lists liveAcList
 * and staticAcList, and ask for a removal through gf_removeAc. Creations still in the queue are
 * withdrawn instead, or marked for removal once created. Two measures of parked time are in use:
 * half-hours between day slots for the averages and the oldest static, and seconds of file time
 * for ranking live aircraft and for their maximum stay. lf_collectLiveStayers also fills
 * liveStayers, which the parking adjustment trims from the back.
 */
#include "airfields/parking/parked_aircraft.hpp"

#include "airfields/parking/park_airport.hpp"
#include "airfields/parking/parking_calculation.hpp"
#include "airfields/parking/parking_lists.hpp"
#include "airfields/parking/stand_lookup.hpp"
#include "core/log.hpp"
#include "core/parameters/parameter_table.hpp"
#include "traffic/aircraft/aircraft_records.hpp"
#include "traffic/aircraft/aircraft_removal.hpp"
#include "traffic/aircraft/sample_checks.hpp"
#include "shared/main_window.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace kiv {

namespace {

// File time counts in steps of 100 nanoseconds.
constexpr std::int64_t fileTimePerSecond = 10000000;

bool parkedLive(const LiveAircraft& a) {
    return a.lifeState == LifeState::inSim && a.motionState == MotionState::parked;
}
// A static whose removal is under way still counts, so the total falls only when it has left that
// state.
bool countedStatic(const StaticAircraft& s) {
    return s.lifeState == LifeState::inSim || s.lifeState == LifeState::removing;
}

void showAverage(std::atomic<float>& shown, std::int64_t sum, int count) {
    // The sum is in half-hours, so dividing by twice the count gives hours: ages 2, 4 and 6 add up
    // to 12, and 12 / 6 + 0.5 shows 2.5. A count of zero is handled apart to avoid dividing by
    // zero.
    const float value = count == 0 ? 0.0f : static_cast<float>(sum) / static_cast<float>(2 * count) + 0.5f;
    // The exchange stores the new value and returns the old one, so an unchanged average causes no
    // redraw.
    if (shown.exchange(value) != value) gf_requestRedraw(statisticsBand);
}

// How many aircraft of the list count as parked, and their parked half-hours added up.
template <typename List, typename Counted>
std::pair<int, std::int64_t> countParked(const List& list, Counted counted) {
    int count = 0;
    std::int64_t sum = 0;
    // Read once, so that all ages in the sum refer to the same moment.
    const DaySlot now = gf_nowDaySlot();
    for (const auto& aircraft : list)
        if (counted(aircraft)) {
            ++count;
            sum += gf_observationAge(now, aircraft.daySlot);
        }
    return {count, sum};
}

std::int64_t secondsParked(const LiveAircraft& a) { return (gf_nowFileTime() - a.parkedAt) / fileTimePerSecond; }

// The hexids of the parked live aircraft, parked longest first.
std::vector<std::uint32_t> longestParked() {
    std::vector<std::pair<std::int64_t, std::uint32_t>> parked;
    for (const LiveAircraft& a : liveAcList)
        if (parkedLive(a)) parked.emplace_back(secondsParked(a), a.identity.hexid);
    // The sort is stable, so aircraft parked equally long keep their order in liveAcList. Hexids
    // are returned rather than references, which a change of the list could invalidate.
    std::stable_sort(parked.begin(), parked.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<std::uint32_t> hexids;
    for (const auto& [seconds, hexid] : parked) hexids.push_back(hexid);
    return hexids;
}

} // namespace

std::int32_t gf_parkedHalfHours(DaySlot since, DaySlot now) { return gf_observationAge(now, since); }

int gf_countParkedLive(bool update) {
    const auto [count, sum] = countParked(liveAcList, parkedLive);
    if (update) showAverage(mainWindow.avgFitLive, sum, count);
    return count;
}

int gf_countParkedStatics(bool update) {
    const auto [count, sum] = countParked(staticAcList, countedStatic);
    if (update && !WEEK.current) showAverage(mainWindow.avgFitStatic, sum, count);
    return count;
}

void gf_endOfPlacing() {
    mainWindow.parkedStaticCount = static_cast<std::uint64_t>(gf_countParkedStatics(true));
    mainWindow.parkedLiveCount = static_cast<std::uint64_t>(gf_countParkedLive(true));
    // Asked for in any case: showAverage requests a redraw only for a changed average, while the
    // counts may have changed alone.
    gf_requestRedraw(statisticsBand);
}

// One call removes at most one live aircraft and one static, so it brings the total down step by
// step rather than to the limit at once. With RT_PARKTRAFFIC_ONLY set it does nothing.
void lf_checkMaxPark(int extra) {
    try {
        if (RT_PARKTRAFFIC_ONLY.current) return;
        const int live = gf_countParkedLive(false);
        const int limit = mainWindow.maxParkCount;
        // With limit 20, 18 parked and 3 about to park, 21 exceeds 20 and the aircraft parked
        // longest goes. A limit of 0 turns off this live step only.
        if (!INITIAL_LOAD_ONLY.current && limit > 0 && limit < live + extra) {
            const std::vector<std::uint32_t> hexids = longestParked();
            if (!hexids.empty())
                if (LiveAircraft* longest = gf_findLiveByHexid(hexids.front())) {
                    gf_log(fmt::format("{:}: {:8} max park exceeded, removed", gf_standName(longest->standId),
                                       longest->identity.callsign));
                    gf_removeAc(*longest);
                }
        }
        const int statics = gf_countParkedStatics(false);
        // Uses the live count taken before the removal above, so that aircraft is still included
        // in the sum.
        if (statics == 0 || limit >= live + extra + statics) return;
        // The earliest observation is the oldest: it goes.
        const DaySlot now = gf_nowDaySlot();
        const auto oldest = std::max_element(staticAcList.begin(), staticAcList.end(),
                                             [now](const StaticAircraft& a, const StaticAircraft& b) {
                                                 return gf_observationAge(now, a.daySlot) < gf_observationAge(now, b.daySlot);
                                             });
        // If the oldest static is not in the simulator, for instance because its removal is
        // already running, this call removes no other in its place.
        if (oldest != staticAcList.end() && oldest->lifeState == LifeState::inSim) gf_removeAc(*oldest);
    } catch (const std::exception& e) {
        gf_logMarked(fmt::format("{}: {}", "lf_checkMaxPark", e.what()));
        // Rethrown after logging, so the caller still learns of the failure.
        throw;
    }
}

void gf_removeLongestParkedLive(int n) {
    std::vector<std::uint32_t> hexids = longestParked();
    // Both bounds matter: a negative n would become a huge size, and growing the list would add
    // hexids of 0. With 3 parked aircraft, n = 5 gives 3 and n = -2 gives 0.
    hexids.resize(std::min<std::size_t>(hexids.size(), static_cast<std::size_t>(std::max(n, 0))));
    for (LiveAircraft& a : liveAcList)
        if (std::find(hexids.begin(), hexids.end(), a.identity.hexid) != hexids.end()) {
            gf_log(fmt::format("live parked {} at {} removed", a.identity.identityText(), gf_standName(a.standId)));
            // The loop goes on after this call, so it relies on gf_removeAc not erasing from
            // liveAcList.
            gf_removeAc(a);
        }
}

void lf_collectLiveStayers() {
    // Starting from an empty list lets lf_adjustParking call this a second time after removing
    // surplus aircraft.
    liveStayers.clear();
    for (LiveAircraft& a : liveAcList) {
        if (!parkedLive(a)) continue;
        if (a.reportedAtStand) {
            // An aircraft reported at its stand is exempt from the maximum stay. Its 0 minutes
            // sort it to the front, where trimSurplus arrives last.
            liveStayers.push_back({a.identity.callsign, a.standId, 0});
            continue;
        }
        const auto minutes = static_cast<std::int32_t>(secondsParked(a) / 60);
        const std::int32_t limit = a.identity.category == AircraftCategory::heavy ? 180 : 90;
        // The limit itself is still allowed: a heavy stays at 180 minutes and goes at 181, others
        // stay at 90 and go at 91.
        if (!INITIAL_LOAD_ONLY.current && minutes > limit)
            gf_removeAc(a);
        else
            liveStayers.push_back({a.identity.callsign, a.standId, minutes});
    }
    std::stable_sort(liveStayers.begin(), liveStayers.end(),
                     [](const LiveStayer& a, const LiveStayer& b) { return a.minutes < b.minutes; });
}

void gf_removeStaticTwinOfLiveAc(const LiveAircraft& aircraft) {
    // The static stays until the live aircraft is in the simulator and on the ground. Only the
    // first match is removed.
    if (!aircraft.onGround || aircraft.lifeState != LifeState::inSim) return;
    for (StaticAircraft& s : staticAcList)
        if (s.lifeState == LifeState::inSim &&
            (s.identity.callsign == aircraft.identity.callsign + "*" ||
             (!aircraft.identity.registration.empty() && s.identity.registration == aircraft.identity.registration))) {
            gf_removeAc(s);
            return;
        }
}

void gf_removeAllStatics() {
    for (std::size_t i = 0; i < staticAcList.size();) {
        StaticAircraft& s = staticAcList[i];
        if (s.lifeState == LifeState::creationQueued) {
            // A smaller list shows that the entry was erased. The reference s is then invalid and
            // the next static has moved to i, so the loop must go on without touching s or
            // advancing.
            const std::size_t before = staticAcList.size();
            if (gf_unqueueStaticAc(s.identity.callsign) && staticAcList.size() < before) continue; // erased: look again at i
            s.removeWhenCreated = true;
        } else if (s.lifeState == LifeState::inSim) {
            gf_removeAc(s);
        }
        ++i;
    }
}

void gf_clearReservedStand() {
    const ParkPosition* stand = gf_findStandByName(gf_parkAirportSnapshot().reservedStand);
    if (!stand) return;
    // At most one aircraft leaves per call. A live one is looked for only when no static in the
    // simulator holds the stand, and it must be parked, so one already pushing back is left alone.
    for (StaticAircraft& s : staticAcList)
        if (s.standId == stand->standId && s.lifeState == LifeState::inSim) {
            gf_removeAc(s);
            return;
        }
    for (LiveAircraft& a : liveAcList)
        if (a.standId == stand->standId && parkedLive(a)) {
            gf_removeAc(a);
            return;
        }
}

void gf_removeParkedAircraftOnLeaving() {
    gf_removeAllStatics();
    for (std::size_t i = 0; i < liveAcList.size();) {
        LiveAircraft& a = liveAcList[i];
        const MotionState m = a.motionState;
        if (m != MotionState::parked && m != MotionState::pushbackTurn && m != MotionState::engineStart &&
            m != MotionState::taxi && m != MotionState::takeOff) {
            ++i;
            continue;
        }
        // The stand data is cleared before the branches, since a successful unqueue may erase the
        // entry and leave the reference a invalid.
        a.standPos = {};
        a.standHeading = 0;
        a.standId = 0;
        a.cargoStand = false;
        if (a.lifeState == LifeState::inSim) {
            gf_removeAc(a);
        } else if (a.lifeState == LifeState::creationQueued) {
            const std::size_t before = liveAcList.size();
            if (gf_unqueueLiveAc(a.identity.callsign) && liveAcList.size() < before) continue;
            a.removeWhenCreated = true;
        }
        ++i;
    }
}

} // namespace kiv
