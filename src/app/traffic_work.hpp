#pragma once
// What the life cycle asks of the live-aircraft side: one call point each for the session
// start, every pass, every pass without a running flight, the per-second and daily work,
// and the exit's removal of what the program injected.

#include <chrono>

namespace kiv {

// Room for a session's aircraft and livery tables.
void lf_trafficSessionStart();
// The every-pass work on all AI aircraft (a running flight).
void lf_trafficPass();
// A pass without a running flight: the simulator link's notices and commands only.
void lf_trafficPassWithoutFlight();
// The per-second work on live aircraft (static twins of coupled callsigns, the window's
// requests on the aircraft lists).
void lf_trafficEverySecond();
// The daily work: the liveries remembered per flight are forgotten.
void lf_trafficEveryDay();

// The exit, once the main loop has ended: every injected aircraft is removed (also one the
// simulator has reported and whose set-up is still to come) or taken out of the creation
// queue, and the removal backlog goes to the simulator link.
void lf_queueInjectedRemovals();
// The exit: creations sent and not yet answered are waited for (the link keeps pumping,
// asked for the aircraft around the user); what they created is removed. False when they
// were not all answered within the limit.
bool lf_removeAnsweredCreations(std::chrono::milliseconds limit);
// The exit, once the SimConnect thread has stopped: the liveries remembered per flight are
// forgotten.
void lf_trafficSessionEnd();
// A final exit: the ghost callsigns are forgotten.
void lf_trafficFinalExit();
// The restart's reset of the live-aircraft side: its lists and queues are emptied.
void lf_resetTrafficSession();

} // namespace kiv
