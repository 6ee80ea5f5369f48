#pragma once
// State of the main loop that other subsystems read.

#include <atomic>

namespace kiv {

// The main loop's count of simulator seconds; 0 at start and after a restart.
extern std::atomic<int> secondCounter;

} // namespace kiv
