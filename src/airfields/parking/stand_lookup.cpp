/*
 * Resolves park airport stands by name, by number and by aircraft position. Position searches take
 * candidate indices from the grid of the published stand snapshot; the main-loop search then
 * applies them to the live parkPositions, so both must keep the same order. The nearest-name query
 * reads the snapshot alone and remembers its last answer per thread. The search for an aircraft's
 * stand can also change data: it enlarges a stand that is too small and counts that as a stand
 * update.
 */
#include "airfields/parking/stand_lookup.hpp"

#include "airfields/parking/park_airport.hpp"
#include "airfields/parking/parking_state.hpp"
#include "airfields/parking/stand_index.hpp"
#include "traffic/simlink/user_aircraft.hpp"
#include "shared/main_window.hpp"

#include <algorithm>
#include <numeric>

namespace kiv {

namespace {

// Holds one answer, valid for exactly this snapshot generation and position. Being thread_local,
// it needs no lock. An empty name is a remembered answer too: no stand in range.
struct NearestCache {
    std::uint64_t generation = 0;
    LatLon position;
    std::string name;
};
thread_local NearestCache nearestCache;

// The indices of the stands that may lie within range_nm, in parkPositions order.
std::vector<std::uint32_t> standsNear(const LatLon& position, double range_nm) {
    const std::shared_ptr<const StandSnapshot> stands = gf_standSnapshot();
    // Grid indices fit parkPositions while both have the same number of stands; otherwise every
    // stand is returned and the caller's own distance tests do the narrowing.
    if (stands->positions.size() == parkPositions.size()) return stands->grid.near(position, range_nm);
    std::vector<std::uint32_t> all(parkPositions.size());
    std::iota(all.begin(), all.end(), 0u);
    return all;
}

bool isRotorcraft(const AircraftIdentity& identity) { return identity.category == AircraftCategory::rotorcraft; }

} // namespace

std::string gf_nearestStandName(LatLon position) {
    // An aircraft passing over a stand in the air is at no stand.
    if (!userOnGround) return {};
    const std::shared_ptr<const StandSnapshot> stands = gf_standSnapshot();
    if (stands->names.empty()) return {};
    if (nearestCache.generation == stands->generation && nearestCache.position.lat == position.lat &&
        nearestCache.position.lon == position.lon)
        return nearestCache.name;
    const std::string* nearest = nullptr;
    double nearestDistance = nearestStandRange_nm;
    for (const std::uint32_t i : stands->grid.near(position, nearestStandRange_nm)) {
        const double distance = gf_distanceNm(position, stands->positions[i]);
        // The range limit is inclusive, and of two equally near stands the later one wins.
        if (distance <= nearestDistance) {
            nearest = &stands->names[i];
            nearestDistance = distance;
        }
    }
    nearestCache = {stands->generation, position, nearest ? *nearest : std::string()};
    return nearestCache.name;
}

ParkPosition* gf_findStandByName(const std::string& name) {
    for (ParkPosition& stand : parkPositions)
        if (stand.name == name) return &stand;
    return nullptr;
}

ParkPosition* gf_findStandById(std::int32_t standId) {
    // Tries the slot standId - 1 first, which makes the lookup immediate when stands are numbered
    // 1, 2, 3 in list order. Testing for a positive number first keeps the index from wrapping
    // below zero; other numberings fall through to the search.
    if (standId > 0 && static_cast<std::size_t>(standId) <= parkPositions.size() &&
        parkPositions[static_cast<std::size_t>(standId) - 1].standId == standId)
        return &parkPositions[static_cast<std::size_t>(standId) - 1];
    for (ParkPosition& stand : parkPositions)
        if (stand.standId == standId) return &stand;
    return nullptr;
}

void markTaken(ParkPosition& stand) {
    stand.taken = true;
    // Neighbours become blocked, not taken, and the marking does not spread to their own
    // neighbours. Numbers without a stand are skipped.
    for (const std::int32_t id : stand.adjacentIds)
        if (ParkPosition* adjacent = gf_findStandById(id)) adjacent->blocked = true;
}

ParkPosition* gf_findStandForAc(const LatLon& position, const AircraftIdentity& identity, double maxDistance_nm,
                                bool fallback) {
    ParkPosition* best = nullptr;
    ParkPosition* toEnlarge = nullptr;
    ParkPosition* fallbackStand = nullptr;
    double bestDistance = maxDistance_nm;
    double fallbackDistance = standFallbackRange_nm;
    bool bestFound = false;
    // The grid query must cover the wider of the two ranges, or fallback stands beyond
    // maxDistance_nm would not be visited.
    const double range = fallback ? std::max(maxDistance_nm, standFallbackRange_nm) : maxDistance_nm;
    for (const std::uint32_t i : standsNear(position, range)) {
        ParkPosition& stand = parkPositions[i];
        if (stand.occupied) continue;
        const double distance = gf_distanceNm(position, stand.position());
        // Wings may overhang the radius by up to 1.8 m: a half span of 20 m fits a radius of 18.5
        // m, but not one of 18 m.
        const bool fits = identity.halfSpan - stand.radius <= standFit_nm;
        if (distance <= maxDistance_nm && (!bestFound || distance < bestDistance)) {
            if (fits) {
                best = &stand;
                bestDistance = distance;
                bestFound = true;
            } else if (distance <= standEnlargeRange_nm) {
                best = toEnlarge = &stand;
                bestDistance = distance;
                // Reached without a best stand only beyond maxDistance_nm. With a maximum of 55 m
                // the fallback thus covers 55 to 85 m; with 110 m it can match nothing.
                bestFound = true;
            }
        } else if (fallback && !bestFound && distance <= fallbackDistance && fits && !identity.callsign.empty() &&
                   std::any_of(stand.options.begin(), stand.options.end(),
                               matchesOption{identity.callsign, identity})) {
            fallbackStand = &stand;
            fallbackDistance = distance;
        }
    }
    ParkPosition* result = best ? best : fallbackStand;
    if (result && result->heli != isRotorcraft(identity)) return nullptr;
    // A fitting stand found later and nearer may have replaced toEnlarge as best, so the stand is
    // enlarged only if it won. The rotorcraft test above comes first, so that a refused stand
    // keeps its radius.
    if (result && result == toEnlarge) {
        // Leaves 1 m of overhang, within the 1.8 m allowed, so the same aircraft fits next time:
        // half span 30 m on radius 25 m gives radius 29 m.
        result->radius = identity.halfSpan - standEnlargeMargin_nm;
        result->radiusChanged = true;
        const unsigned count = ++standUpdateCount;
        if (mainWindow.updateCount.exchange(count) != count) gf_requestRedraw(statisticsBand);
    }
    return result;
}

} // namespace kiv
