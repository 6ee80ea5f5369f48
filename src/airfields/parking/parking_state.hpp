#pragma once
// State of the static parking at the park airport that other subsystems read.

#include <atomic>

namespace kiv {

// Static parking is in effect at the park airport.
extern std::atomic<bool> parkingActive;
// A setting kept in the learned airport file changed since the file was read.
extern std::atomic<bool> parametersChanged;
// Stand-occupation updates learned at the park airport since its file was loaded or saved.
extern std::atomic<unsigned> standUpdateCount;

} // namespace kiv
