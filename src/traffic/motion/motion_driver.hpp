#pragma once
// The motion of a live aircraft in the simulator, as the per-tick update calls it. All of
// them run on the main-loop thread.

namespace kiv {

struct LiveAircraft;

// The motion step: runs when the tick counter has reached the front sample's due tick;
// sets up the segment to the next sample and pops the front one. At the end of the track
// the aircraft is removed.
void nextPosMain(LiveAircraft& aircraft);
// One tick of movement toward the next sample.
void moveOneTick(LiveAircraft& aircraft);
// The new samples show a take-off run.
void startTakeOffRun(LiveAircraft& aircraft);
// A buffered airborne aircraft would appear in the user's flight path.
bool isInUserFlightPath(const LiveAircraft& aircraft);

} // namespace kiv
