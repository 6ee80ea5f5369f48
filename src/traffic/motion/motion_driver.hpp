#pragma once
// The motion of a live aircraft in the simulator, as the per-tick update calls it: every
// live aircraft is flown from one reported point to the next, one step every 10 ms tick.
// All of it runs on the main-loop thread.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kiv {

struct LiveAircraft;

// The motion step: runs when the tick counter has reached the front sample's due tick;
// sets up the segment to the next sample (ground, curve or air) and pops the front one.
// At the end of the track the track is extended, or the aircraft is removed. A step that
// fails drops its front sample; an aircraft whose steps keep failing is removed.
void nextPosMain(LiveAircraft& aircraft);
// The count of failed motion steps of an aircraft that leaves the live list goes with it;
// all counts go when the live traffic is emptied.
void gf_forgetMotionFailures(std::uint32_t hexid);
void gf_clearMotionFailures();
// The aircraft with failed steps counted now.
std::size_t gf_motionFailureCount();
// One tick of movement toward the next sample: position, heading, attitude, altitude.
void moveOneTick(LiveAircraft& aircraft);
// The new samples show a take-off run.
void startTakeOffRun(LiveAircraft& aircraft);
// A buffered airborne aircraft would appear in the user's flight path.
bool isInUserFlightPath(const LiveAircraft& aircraft);
// Some live aircraft in the simulator is in its landing flare (the landing flag, recomputed
// every pass, so that an aircraft removed or going around in its flare does not keep it set).
bool gf_anyLiveAircraftFlaring(const std::vector<LiveAircraft>& aircraft);

// Timing rules of the motion step, for the sample checks and the tests.
// The next sample's due tick minus now, at least 25 ticks.
double ticksToNextSample(const LiveAircraft& aircraft);
// The speed between the front and the next sample, knots.
double speedToNext(const LiveAircraft& aircraft);
// Sets the next sample's due tick for a segment of `steps` ticks, held to the lag and lead windows.
void setNextSampleTime(LiveAircraft& aircraft, std::int32_t steps);

} // namespace kiv
