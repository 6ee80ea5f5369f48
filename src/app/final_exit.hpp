#pragma once
// The exit procedure: stops the session, removes what the program injected, saves what
// must be kept, and then either restarts the start-up in the same process (codes 2 and 3)
// or ends the program (the others).

#include <cstdint>

namespace kiv {

// The body of the exit thread that gf_requestExit starts.
void FinalExit(std::int32_t delaySeconds);

// Shows "Restarting after {} second{}" once a second; false when a newer exit request
// ended the count-down.
bool lf_restartCountdown(std::int32_t seconds);

// TIME_SHIFT_DAYS, TIME_SHIFT_HOURS and TIME_SHIFT_MINS back to 0, each saved.
void lf_resetTimeShift();

// The run-time state of a session back to that of a fresh start (before a restart).
void lf_resetRunTimeState();

} // namespace kiv
