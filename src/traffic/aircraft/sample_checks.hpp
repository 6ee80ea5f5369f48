#pragma once
// The checks that judge a new reported sample before it is appended to a live aircraft's
// track: each may rewrite the sample (a stop, a copy of the last position, a capped speed)
// or shorten the queued track, and returns true when the sample is to be appended.

#include "traffic/aircraft/aircraft_records.hpp"

namespace kiv {

inline constexpr double standRadius_nm = 0.0458963282937365; // 85 m
inline constexpr double threeMetres_nm = 0.0016198704103671706;

// Stops and near-stops in most motion states.
bool isStopSample(LiveAircraft& aircraft, PositionSample& sample);
// While the motion adds samples of its own: the feed takes over again unless the new
// sample points back (in the air).
bool resumeAfterStop(LiveAircraft& aircraft, PositionSample& sample);
// During an approach or a landing roll.
bool checkNewSample(LiveAircraft& aircraft, PositionSample& sample);
// A parked or parking aircraft in the simulator: still at its stand, leaving, or gone.
bool checkAtStand(LiveAircraft& aircraft, PositionSample& sample);
// The aircraft leaves its stand: the feed takes over, the departure is learned, the stand freed.
void leaveStand(LiveAircraft& aircraft);
// A short stop followed by a moving sample: the stop samples are dropped.
void removeSmallStop(LiveAircraft& aircraft, const PositionSample& sample);
void checkStops(LiveAircraft& aircraft, int n, const PositionSample& sample);

// The feed delivers the samples again: extension over, wider windows.
void lf_feedTakesOver(LiveAircraft& aircraft);
// Now in 100 ns units of the system clock (for parkedAt).
std::int64_t gf_nowFileTime();

} // namespace kiv
