#pragma once
// The session start: the last step of the start-up worker, on its thread. It starts the
// SimConnect thread, waits for a flight and the user position, logs in to RealTraffic,
// starts the two reader threads, waits a bounded time for the first weather and traffic,
// and then runs the main loop until it ends. Every wait ends on the exit flags, so that a
// restart never finds an old session entering its main loop beside the next one.

namespace kiv {

// Returns when the main loop has ended or the start was given up.
void lf_runSession();

// True when a flight runs and the user position is known; false when an exit was asked
// for meanwhile.
bool lf_waitForSimulator();

} // namespace kiv
