#pragma once
// State of the simulator link that other subsystems read.

#include <atomic>

namespace kiv {

// True until the program's first simulator connection has been opened.
extern std::atomic<bool> firstSimConnectPending;

} // namespace kiv
