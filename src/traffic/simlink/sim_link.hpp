#pragma once
// The program's one SimConnect connection, owned by the SimConnect thread: waiting for the
// simulator (one open attempt a second), the registration after the open, the message pump
// (every millisecond) with its dispatcher, and the closing. The main loop never receives a
// SimConnect message itself: it fills the queues of sim_queues.hpp or makes single calls
// under simConnectMutex, and learns results through the notice queue and a few atomics.

#include <cstdint>
#include <stop_token>

namespace kiv {

// Prepares a session for the simulator major version (5 or 6): room in the queues, and the
// broken-link flag cleared. Called before the SimConnect thread starts.
void gf_initSimConnect(std::int32_t version);

// The body of the SimConnect thread.
void gf_simConnectThread(std::stop_token stop);

// Counts one failed SimConnect request; the third and every later one shows the error,
// marks the link broken and asks for a restart in 10 s.
void gf_countSimConnectError();

// Starts a new SimConnect thread once a previous one has been stopped and waited for.
void gf_startSimConnectThread();
// Asks the SimConnect thread to stop and waits until it has ended (at most a few seconds);
// a connection it left open is closed, and the user's stand is updated once more.
void gf_stopSimConnectThread();

// The link's run-time state back to that of a fresh start (the restart's reset; the
// thread has stopped).
void gf_resetSimLink();

} // namespace kiv
