#pragma once
// The whole of the AI traffic's work in one 10 ms pass of the main loop: the simulator's
// notices, one tick of every live aircraft, the paced release of removals (one per 10
// ticks) and creations (one per 50, live before static), two new traffic records, one new
// creation request, and the periodic requests of the AI ground data and the user aircraft.

#include <cstdint>

namespace kiv {

// One pass; the main loop calls it once per pass while a flight runs. A UserErrorException
// reaches the caller; any other exception is logged and ends the pass's work.
void gf_updateAI();
void lf_updateAllLiveAc();

// Reserves the AI containers, once per process.
void gf_reserveAcContainers();

// The traffic rows of the run-time reset: the live and static lists, every queue and list of
// the AI traffic, the hand-over slot (under its mutex) and the landing flag.
void gf_clearLiveTraffic();

// Ticks an answer of the simulator to a creation or a removal is waited for (30 s).
inline constexpr std::int32_t simAnswerWait_ticks = 3000;

} // namespace kiv
