#pragma once
// The time shift the user sets in the window: while a shift is in effect and the
// RealTraffic account is professional, the program's clock follows the traffic data.

#include <atomic>

namespace kiv {

// A time shift above zero minutes is in effect.
extern std::atomic<bool> timeShiftActive;

} // namespace kiv
