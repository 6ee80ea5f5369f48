#pragma once
// The parking controls of the main window: enabled as RT_PARKTRAFFIC_ONLY allows, and
// locked while a parking calculation or adjustment runs.

#include <atomic>

namespace kiv {

// A parking calculation or adjustment is running.
extern std::atomic<bool> parkingRunning;

void gf_enableParkingControls();
void gf_lockParkingControls();
void gf_unlockParkingControls();

} // namespace kiv
