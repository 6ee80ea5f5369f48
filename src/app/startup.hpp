#pragma once
// The start-up worker: brings the program from an empty window to a running session.
// The window procedure starts it on a new thread on every WM_APP+1 (first start and
// every restart).

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace kiv {

extern std::atomic<bool> dbaseRead;                    // the data base was read in this process

// The longest start-up pause before the RealTraffic service may be called again.
inline constexpr std::int64_t maxRtRevisitHold_s = 3;

void lf_startUpSKVN();
void lf_startUpInit();
// Loads every parameter, checks the program version, and sets the traffic radius.
void gf_loadAllParameters();
void lf_initTimeShiftControls();
// When a destination is stored and the airport table knows it, it becomes the destination again.
void lf_applyStoredDestination();

// Waits until no start-up worker runs any more (the worker carries the session and the
// main loop, so this is the end of the previous session's thread); false when one still
// runs after `limit`.
bool gf_waitForStartUpWorkerEnd(std::chrono::nanoseconds limit);

// Starts lf_startUpSKVN on a detached thread of its own (WM_APP+1). The worker is counted
// before its thread starts, so that a restart asked for right after this waits for it.
void gf_startStartUpWorker();

// The format filled with "SKVN_P3D" for both of its two placeholders.
std::string gf_formatWithProgramName(std::string_view format);

// The seconds to hold before the RealTraffic service may be called again, given the
// seconds since the last call: 2 minus the elapsed time, kept within 0 to 3.
std::int64_t lf_rtRevisitHold(std::int64_t elapsedSeconds);

} // namespace kiv
