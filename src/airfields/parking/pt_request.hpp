#pragma once
// The parked-traffic request of a parking calculation or renewal. The transfer runs on a
// thread of its own; the step that needs its reply waits here and is run by the main loop
// on the pass the reply comes in, so a slow or stalled service never holds a pass. Main
// loop only.

#include <functional>

namespace kiv {

// Starts the request; `then` runs with the outcome (true: parkedTraffic holds the new
// reply) once it is in. A request still waiting is dropped first.
void gf_requestParkedTraffic(std::function<void(bool replyRead)> then);

// Every pass: when the reply is in, reads it and runs what waits for it. The exceptions of
// the reply (status 400 and 403) reach the caller.
void gf_finishParkedTrafficRequest();

// A step waits for the reply.
bool gf_parkedTrafficRequestWaiting();

// Drops a waiting request: its transfer ends and what waits for it never runs (leaving the
// park airport, the exit, the restart).
void gf_dropParkedTrafficRequest();

} // namespace kiv
