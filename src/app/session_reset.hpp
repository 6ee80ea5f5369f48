#pragma once
// The one run-time reset before a restart: the park airport's state and the main loop's
// lists and queues go back to those of a fresh start. Runs on the exit thread after the
// injected aircraft were removed and the main loop has stopped. The parameters, the
// airport table, the livery data and the data base stay.

namespace kiv {

void gf_resetSessionState();

} // namespace kiv
