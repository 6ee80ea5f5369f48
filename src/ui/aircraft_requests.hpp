#pragma once
// What the window's controls ask of the injected aircraft. The aircraft lists belong to
// the main-loop thread alone, so the GUI thread only sets a request here; the main loop
// carries it out on its next second tick (gf_runWindowRequests) and keeps the window's
// counts of live and parked aircraft current (gf_updateLiveCounts).

#include <atomic>

namespace kiv {

// NAV_LIGHTS_WHILE_PARKED changed: the parked aircraft get the nav lights of its value.
extern std::atomic<bool> navLightsRequested;
// MAX_LIVE changed: the live aircraft beyond the new limit go, the farthest first.
extern std::atomic<bool> maxLiveRequested;
// A new time shift: every aircraft injected so far makes way for the traffic of the new time.
extern std::atomic<bool> injectedRemovalRequested;

// The main loop, on a second tick: carries out and clears every pending request,
// the blocked callsign's (blockCallsignRequested) among them.
void gf_runWindowRequests();

// Main loop: the static aircraft in the simulator and the parked live aircraft get the
// nav lights of NAV_LIGHTS_WHILE_PARKED.
void lf_setNavLightsWhileParked();
// Main loop: every live aircraft in the simulator is removed and every queued live
// creation cancelled; every static aircraft goes.
void lf_removeInjectedAircraft();
// Main loop: removes the first live aircraft in the simulator with the blocked callsign.
void lf_removeBlockedCallsign();

// Main loop, every second and in its slower work: the live count of the info band and the
// parked counts of the statistics band, each band redrawn only when its count changed.
void gf_updateLiveCounts();

} // namespace kiv
