#pragma once
// The life of a live aircraft from the buffer to the simulator: when a buffered aircraft is
// spawned (its first sample nearly due, the user not in the way, the live limit, a callsign
// and a livery), where it starts, its set-up once the simulator reported the object, and
// its per-tick update while it is there.

#include "traffic/aircraft/aircraft_records.hpp"
#include "traffic/simlink/sim_notice.hpp"

namespace kiv {

// One tick of one live aircraft; returns its eraseAtEndOfTick.
bool updateLiveAc(LiveAircraft& aircraft);
void updateBufferAc(LiveAircraft& aircraft);
void spawnLiveAc(LiveAircraft& aircraft);
// True when the aircraft carries a livery title afterwards.
bool matchLivery(LiveAircraft& aircraft);
// The simulator reported the aircraft's object (notice kind 0); false for an object id of 2 or less.
bool onObjectCreated(LiveAircraft& aircraft, const SimNotice& notice);
void setFlightPlan(LiveAircraft& aircraft);
// 200 ticks after the object was reported: engines, spoilers, lights, throttle, flaps; it moves.
void afterSpawn(LiveAircraft& aircraft);
// The simulator reports the aircraft on the ground (the touchdown, after a flare or approach).
void settleOnGround(LiveAircraft& aircraft);

// The live aircraft whose creation or removal is on its way to the simulator (life state 1
// or 2 count against MAX_LIVE).
std::size_t gf_liveCountTowardLimit();

} // namespace kiv
