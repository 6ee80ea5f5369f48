#pragma once
// The time shift the user sets in the window: RealTraffic is asked for the traffic and
// weather of another time, at most four weeks back. While a shift is in effect and the
// account is professional, the program's clock follows the traffic data.

#include "core/geodesy.hpp"

#include <atomic>
#include <cstdint>
#include <string>

namespace kiv {

inline constexpr int maxTimeShiftMinutes = 40320;  // 28 days

// BLOCK_CALLSIGN changed: the main loop looks at the blocked callsign on its next second.
extern std::atomic<bool> blockCallsignRequested;

// Sets the shift; unless quiet, a non-zero shift is announced and the aircraft injected
// so far make way for the traffic of the new time.
void gf_setTimeShift(int minutes, bool quiet);
// Splits minutes into days, hours and minutes; each is saved and shown.
void lf_splitTimeShift(int minutes);

// The simulator time (UTC epoch seconds) last applied to the time shift; 0 while SIM_TIME is on.
extern std::atomic<std::int64_t> simTimeApplied;
// SIM_TIME on: the time shift follows the simulator's time from now on; off: no shift, and
// the days, hours and minutes boxes are enabled.
void gf_applySimTime();
// The destination becomes the first park airport.
void gf_setDestination(const std::string& icao, const LatLon& position);
// Enter in the callsign box: blocks the typed callsign, or lifts the block when it is empty.
void lf_processBlockCallsign();
// Enter in the destination box: a four-letter code of the airport table becomes the
// destination; an empty box empties it.
void lf_processDestination();
// Enter in the install-path box: an existing folder becomes SIM_INSTALL_PATH and the
// program restarts; an empty text forgets the stored path.
void lf_processInstallPath(const std::string& text);
// Lifts the block of BLOCK_CALLSIGN; nothing when no callsign is blocked.
void lf_unblockCallsign();

} // namespace kiv
