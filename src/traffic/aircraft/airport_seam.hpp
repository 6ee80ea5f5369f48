#pragma once
// Every call the live-aircraft side makes into the airport and parking side, in one place.
// All of them run on the main-loop thread. The forms in airport_seam.cpp answer "no park
// airport, no stands, no static aircraft" until the parking code provides the real ones.

#include "core/geodesy.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

namespace kiv {

struct LiveAircraft;
struct ParkPosition;

// The park airport as the live side reads it every tick (no copies, no allocation).
struct ParkAirportView {
    bool set = false;          // a park airport is chosen
    bool standsLoaded = false; // its stands are loaded
    LatLon position;
    double elevationFt = 0;
    std::string_view iata; // its IATA code; valid until the park airport changes
    // Set only while the park airport's stands are on their way (its file being read, or
    // the first check's choice or load waiting for its answer): the park airport's position,
    // or the user's while none is chosen yet (the airport being chosen lies near the user).
    // Until the stands are in, an aircraft standing near it would be taken for one at an
    // airport without stands.
    std::optional<LatLon> standsComingNear;
};
ParkAirportView gf_parkAirportView();

// A free stand within maxDistance_nm of the position for the aircraft; with `fallback`,
// a stand that has an occupation of this aircraft may be taken too. nullptr when none.
ParkPosition* gf_findStandForAc(LatLon position, const LiveAircraft& aircraft, double maxDistance_nm, bool fallback);
// The user's reserved stand, or the stand the user aircraft stands on.
bool gf_isUserStand(const ParkPosition& stand);
// Judges the live aircraft on the stand and on its adjacent stands for a new aircraft that
// wants the stand: true when one of them keeps its place (the new aircraft must not park).
bool gf_standKeptByOthers(const ParkPosition& stand, const LiveAircraft& newcomer);
// Removes the static aircraft on the stand a live aircraft takes and on its adjacent stands.
void gf_clearStandOfStatics(const ParkPosition& stand, const LiveAircraft& newcomer);
// Sets or clears the occupied flag of the first stand with that id (none for id 0).
void gf_setStandOccupied(std::int32_t standId, bool occupied);
// Learns the occupation of the aircraft's stand for the current time of week and records
// the hexid in the per-hexid learning list; `leaving` is the form used at departure.
void gf_learnStandOccupation(LiveAircraft& aircraft, bool leaving);
// A cargo flight on a passenger stand makes it a cargo stand.
void learnCargoStand(LiveAircraft& aircraft);
// The park limit check with `extra` aircraft about to be parked.
void lf_checkMaxPark(int extra);
// Drops every parking candidate for the stand (a live aircraft was created on it).
void gf_dropParkCandidatesForStand(std::int32_t standId);
// A parking calculation left candidates to be placed.
bool gf_hasParkCandidates();
// Places the next static aircraft of the calculation (at most one).
void lf_parkStatic();

} // namespace kiv
