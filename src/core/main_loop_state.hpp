#pragma once
// State of the main loop that other subsystems read.

#include "core/geodesy.hpp"
#include "core/time_of_week.hpp"

#include <atomic>
#include <cstdint>

namespace kiv {

// The main loop's count of simulator seconds; 0 at start and after a restart.
extern std::atomic<int> secondCounter;
// The current time of week: set by the start-up and refreshed by the main loop; read by
// the parking and learning code.
extern std::atomic<DaySlot> currentDaySlot;
// The main loop's count of passes (ticks of 10 ms); due ticks of traffic are counted on it.
extern std::atomic<std::int32_t> mainLoopPassCount;

// What the RealTraffic readers use of the main loop's copy of the user aircraft.
struct UserAircraftPosition {
    LatLon position;         // the unset position until the simulator delivered one
    double altitudeFt = 0;
};
// The main loop's copy, read and written as a whole under a lock of its own.
UserAircraftPosition gf_userAircraftPosition();
void gf_setUserAircraftPosition(const UserAircraftPosition& position);

} // namespace kiv
