/*
 * Connects the aircraft code with the parking code. It gathers the park airport's state into one
 * view, passes stand questions on to the parking functions, and changes a stand's occupied flag
 * and the list of park candidates. gf_removeAc frees stands through it, and releaseQueues asks it
 * whether parking has work.
 */
#include "traffic/aircraft/airport_seam.hpp"

#include "airfields/airportfiles/apf_info.hpp"
#include "airfields/parking/park_airport.hpp"
#include "airfields/parking/park_airport_choice.hpp"
#include "airfields/parking/parking_lists.hpp"
#include "airfields/parking/parking_state.hpp"
#include "airfields/parking/stand_conflicts.hpp"
#include "airfields/parking/stand_learning.hpp"
#include "airfields/parking/stand_lookup.hpp"
#include "core/main_loop_state.hpp"
#include "traffic/aircraft/aircraft_records.hpp"
#include "traffic/simlink/user_aircraft.hpp"

#include <algorithm>

namespace kiv {

ParkAirportView gf_parkAirportView() {
    ParkAirportView view;
    view.set = !currentParkAirport.code.empty();
    if (view.set) {
        view.standsLoaded = parkingActive && !parkPositions.empty();
        view.position = currentParkAirport.position();
        // The elevation comes from apfInfo only once the stands are loaded; until then the
        // airport's own record supplies it.
        view.elevationFt = view.standsLoaded ? static_cast<double>(apfInfo.altitude) : currentParkAirport.alt;
        view.iata = currentParkAirport.iata;
    }
    // With no airport set yet, the user's position stands in for the place where stands are
    // expected.
    if (gf_parkAirportStandsComing())
        view.standsComingNear = view.set ? view.position : gf_userAircraftPosition().position;
    return view;
}

ParkPosition* gf_findStandForAc(LatLon position, const LiveAircraft& aircraft, double maxDistance_nm, bool fallback) {
    return gf_findStandForAc(position, aircraft.identity, maxDistance_nm, fallback);
}

// A stand is the user's either by reservation or, while the user is on the ground, by being the
// nearest one. Both tests go by name.
bool gf_isUserStand(const ParkPosition& stand) {
    if (stand.name == gf_parkAirportSnapshot().reservedStand) return true;
    return userOnGround && stand.name == gf_nearestStandName(gf_userAircraftPosition().position);
}

bool gf_standKeptByOthers(const ParkPosition& stand, const LiveAircraft& newcomer) {
    return gf_standKeptByLiveAircraft(stand, newcomer);
}

void gf_clearStandOfStatics(const ParkPosition& stand, const LiveAircraft& newcomer) {
    checkStandOrExcludedIsOccupiedByStaticAndRemove(newcomer, stand);
}

// Id 0 means no stand, and an id that is no longer found is ignored, so callers need not check
// either.
void gf_setStandOccupied(std::int32_t standId, bool occupied) {
    if (standId == 0) return;
    if (ParkPosition* stand = gf_findStandById(standId)) stand->occupied = occupied;
}

void gf_learnStandOccupation(LiveAircraft& aircraft, bool leaving) {
    // Read once, so the stand option and the learned slot carry the same time. The slot is set
    // only when lf_addRealParkPosOption returns true.
    const DaySlot now = gf_nowDaySlot();
    if (lf_addRealParkPosOption(aircraft.standId, aircraft.identity, leaving, now, leaving))
        gf_setSoftLearnSlot(aircraft.identity.hexid, now);
}

void gf_dropParkCandidatesForStand(std::int32_t standId) {
    std::erase_if(parkCandidates, [standId](const ParkCandidate& c) { return c.standId == standId; });
}

bool gf_hasParkCandidates() { return !parkCandidates.empty(); }

} // namespace kiv
