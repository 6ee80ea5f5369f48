#pragma once
// The main loop: one pass every 10 ms on the worker thread until an exit is asked for.
// Every pass moves the AI aircraft; once per simulator second (the tick the simulator
// link delivers) it runs the per-second work and from it a fixed schedule: every 15, 16,
// 30, 60 and 61 seconds, every 20 minutes and every 24 hours. Without a running flight
// the passes go on but only handle the simulator link and some housekeeping.

#include <atomic>

namespace kiv {

// The loop is in a pause without a running flight.
extern std::atomic<bool> flightNotRunning;
// The first phase of a parking re-evaluation has run; the second is due at the next
// 15-second tick.
extern std::atomic<bool> parkingCollectPhase;

// Runs the loop until an exit is asked for or an exception ends it (reported here).
void mainLoop();
// One pass; false ends the loop.
bool lf_workSKVN();

void lf_everySecond();
void lf_every5Seconds();
void lf_every15Seconds();
void lf_every30Seconds();
void lf_workSimNotRunning();

// The "Re-read" button's request, unless the parking code is at work.
void lf_processRereadRequest();

// The time shift that follows the simulator clock: (wall clock - simulator clock) in
// whole minutes, 0 when the simulator clock is not behind.
int gf_simClockShiftMinutes(long long simEpochSeconds, long long wallClockSeconds);

} // namespace kiv
