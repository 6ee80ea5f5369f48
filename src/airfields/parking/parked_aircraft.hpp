#pragma once
// The parked aircraft at the park airport: the park limit when live aircraft park, the
// maximum stay of parked live aircraft, the live stayers of a renewal, the removal of
// statics that stand in the way, and the counts and average parked times the window
// shows. Main loop only.

#include "core/time_of_week.hpp"

#include <cstdint>

namespace kiv {

struct LiveAircraft;

// Half-hours an aircraft observed at `since` has been parked by `now`.
std::int32_t gf_parkedHalfHours(DaySlot since, DaySlot now);

// Parked live aircraft in the simulator; with `update` the window's average is refreshed.
int gf_countParkedLive(bool update);
// Statics in the simulator or being removed; with `update` (and WEEK off) the average.
int gf_countParkedStatics(bool update);
// Placing has ended: the parked aircraft are counted with their average parked times.
void gf_endOfPlacing();

// The park limit, with `extra` aircraft about to park that are not counted yet.
void lf_checkMaxPark(int extra);
// Removes the n parked live aircraft parked longest.
void gf_removeLongestParkedLive(int n);
// Fills liveStayers, removing live aircraft parked beyond their maximum stay.
void lf_collectLiveStayers();
// Removes the static that stands for the same flight as a live aircraft on the ground.
void gf_removeStaticTwinOfLiveAc(const LiveAircraft& aircraft);
// Removes every static aircraft (queued creations are cancelled).
void gf_removeAllStatics();
// Frees the user's reserved stand of a static, else of a parked live aircraft.
void gf_clearReservedStand();
// Removes the statics and the live aircraft parked or moving on the ground (leaving).
void gf_removeParkedAircraftOnLeaving();

} // namespace kiv
