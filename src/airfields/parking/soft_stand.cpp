// The choice of a stand for a soft occupation: a free stand of the right kind whose size
// suits the aircraft, preferring one it was seen on before.

#include "airfields/parking/park_airport.hpp"
#include "airfields/parking/stand_learning.hpp"
#include "airfields/parking/stand_lookup.hpp"
#include "platform/random.hpp"

#include <algorithm>
#include <cmath>

namespace kiv {

namespace {

constexpr double smallStep_nm = 0.00755939524838013;      // 14 m
constexpr double largeStep_nm = 0.011339092872570195;     // 21 m
constexpr double smallHalfSpan_nm = 0.009611230689557531; // 17.8 m
// The worst score a first candidate may have; from then on the best score found so far is the
// limit.
constexpr long startScore = 100;

struct SoftCandidate {
    ParkPosition* stand;
    long score;
    bool own;
};

using StandFilter = bool (*)(const ParkPosition&);

// Gathers candidates in steps from strict to loose; the first step that finds a stand ends the
// search, as later ones return at once. A stand enters when it scores no worse than the best so
// far, so scores 3, 5, 2, 2 leave 3, 2, 2 in found. The aircraft is held by reference and must
// outlive the search.
class SoftStandSearch {
public:
    SoftStandSearch(DaySlot d, const AircraftIdentity& aircraft) : d_(d), aircraft_(aircraft) {}

    // One collection step over the stands that pass the filter; only while none is found.
    void collect(StandFilter filter, bool nearTest) {
        if (!found.empty()) return;
        long best = startScore;
        for (ParkPosition& stand : parkPositions) {
            if (!filter(stand)) continue;
            long score = 0;
            if (nearTest) {
                // The wing may exceed the stand's radius by standFit_nm at most; larger stands
                // pass and are graded by their surplus.
                if (aircraft_.halfSpan - stand.radius > standFit_nm) continue;
                const double step = aircraft_.halfSpan <= smallHalfSpan_nm ? smallStep_nm : largeStep_nm;
                // Counts the surplus radius in steps, so a wide aircraft is judged more coarsely:
                // 28 m too much scores 2 with the 14 m step but 1 with the 21 m step.
                score = std::lround((stand.radius - aircraft_.halfSpan) / step);
            } else {
                // A difference below half a nautical mile rounds to 0, so such stands tie and size
                // no longer decides between them.
                score = std::lround(std::abs(aircraft_.halfSpan - stand.radius));
            }
            // An occupied stand must not lower best, or it would shut out free stands that fit
            // less well.
            if (score > best || occupiedNow(stand)) continue;
            best = score;
            found.push_back({&stand, score, isOwn(stand)});
        }
    }

    std::vector<SoftCandidate> found;

private:
    bool occupiedNow(const ParkPosition& stand) const {
        return std::any_of(stand.options.begin(), stand.options.end(), [this](const ParkPosOption& option) {
            return option.seq != 0 && option.day == static_cast<std::int32_t>(daySlotDay(d_)) &&
                   option.halfHours.test(daySlotSlot(d_));
        });
    }
    bool isOwn(const ParkPosition& stand) const {
        // Without a callsign the options are not consulted, and no stand counts as the aircraft's
        // own.
        return !aircraft_.callsign.empty() && std::any_of(stand.options.begin(), stand.options.end(),
                                                          matchesOption{aircraft_.callsign, aircraft_});
    }

    DaySlot d_;
    const AircraftIdentity& aircraft_;
};

bool heliStand(const ParkPosition& s) { return s.heli; }
bool rampStand(const ParkPosition& s) { return s.ramp; }
bool cargoNotHeli(const ParkPosition& s) { return s.cargo && !s.heli; }
bool notHeli(const ParkPosition& s) { return !s.heli; }
bool passengerGate(const ParkPosition& s) { return !s.cargo && !s.heli && !s.ramp; }
bool passengerRamp(const ParkPosition& s) { return !s.cargo && !s.heli && s.ramp; }

void collectNearThenAny(SoftStandSearch& search, StandFilter filter) {
    search.collect(filter, true);
    search.collect(filter, false);
}

std::vector<SoftCandidate> collectSoftStands(DaySlot d, const AircraftIdentity& aircraft) {
    SoftStandSearch search(d, aircraft);
    // Helicopters try both kinds of stand for a near fit before size is relaxed; the other
    // branches relax size on their first kind before they turn to the second.
    if (aircraft.category == AircraftCategory::rotorcraft) {
        search.collect(heliStand, true);
        search.collect(rampStand, true);
        search.collect(heliStand, false);
        search.collect(rampStand, false);
    } else if (aircraft.cargo) {
        collectNearThenAny(search, cargoNotHeli);
        collectNearThenAny(search, notHeli);
    } else if (static_cast<int>(aircraft.category) >= static_cast<int>(AircraftCategory::large) &&
               aircraft.airline != "PVT") {
        // At airports whose code starts with K gates come first without a draw; elsewhere draws 10
        // to 99 of 100 put gates first and 0 to 9 put ramps first.
        const bool gatesFirst = gf_parkAirportSnapshot().icao.starts_with('K') ||
                                platform::threadRandomEngine()() % 100 >= 10;
        collectNearThenAny(search, gatesFirst ? passengerGate : passengerRamp);
        collectNearThenAny(search, gatesFirst ? passengerRamp : passengerGate);
    } else {
        collectNearThenAny(search, passengerRamp);
    }
    // found is a member, so a plain return would copy it.
    return std::move(search.found);
}

DaySlot nextHalfHour(DaySlot d) {
    const std::uint32_t slot = daySlotSlot(d);
    if (slot + 1 < slotsPerDay) return makeDaySlot(daySlotDay(d), slot + 1);
    // Days run from 1 to 7, so the last half-hour of day 7 leads to day 1, slot 0.
    return makeDaySlot(daySlotDay(d) % 7 + 1, 0);
}

} // namespace

ParkPosition* gf_findSoftStand(DaySlot d, const AircraftIdentity& aircraft, bool retry) {
    std::vector<SoftCandidate> found = collectSoftStands(d, aircraft);
    if (found.empty()) {
        // Small airports, with at most 10 stands, get one more try half an hour later; passing
        // false ends the recursion there.
        if (retry && parkPositions.size() < 11) return gf_findSoftStand(nextHalfHour(d), aircraft, false);
        return nullptr;
    }
    if (found.size() >= 2) {
        std::mt19937& engine = platform::threadRandomEngine();
        // Shuffled first because the stable sort keeps the order of equals: stands that tie on own
        // and score come out in random order.
        for (std::size_t i = found.size() - 1; i > 0; --i)
            std::swap(found[i], found[std::uniform_int_distribution<std::size_t>(0, i)(engine)]);
        // A stand the aircraft was seen on before comes first, then the closer fit.
        std::stable_sort(found.begin(), found.end(), [](const SoftCandidate& a, const SoftCandidate& b) {
            if (a.own != b.own) return a.own;
            return a.score < b.score;
        });
    }
    return found.front().stand;
}

} // namespace kiv
