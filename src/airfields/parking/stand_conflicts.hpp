#pragma once
// Who keeps a stand when a live aircraft wants it, and clearing the stand and its
// neighbours of aircraft that would collide with it. Main loop only.

#include <cstdint>
#include <string>

namespace kiv {

struct LiveAircraft;
struct ParkPosition;
struct StaticAircraft;

// Two aircraft on stands a and b collide when the stands lie within 1.1 times their half
// spans added.
bool gf_standsCollide(const ParkPosition& a, const ParkPosition& b, const std::string& typeA, const std::string& typeB);

// A taxiing live aircraft at its final stop claims the nearest fitting stand.
void gf_claimStandForLiveAc(LiveAircraft& aircraft, bool wide);
// The spawn's tests for a live aircraft that wants `stand`: false when the stand may be taken.
bool gf_standKeptByLiveAircraft(const ParkPosition& stand, const LiveAircraft& newcomer);
// Removes (or unqueues) the statics on the stand a live aircraft takes and on its neighbours.
void checkStandOrExcludedIsOccupiedByStaticAndRemove(const LiveAircraft& aircraft, const ParkPosition& stand);
// Removes at most one static in the simulator too close to the live aircraft.
void gf_removeStaticsNearLive(const LiveAircraft& aircraft);

} // namespace kiv
