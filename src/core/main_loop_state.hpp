#pragma once
// State of the main loop that other subsystems read.

#include "core/time_of_week.hpp"

#include <atomic>

namespace kiv {

// The main loop's count of simulator seconds; 0 at start and after a restart.
extern std::atomic<int> secondCounter;
// The current time of week: set by the start-up and refreshed by the main loop; read by
// the parking and learning code.
extern std::atomic<DaySlot> currentDaySlot;

} // namespace kiv
