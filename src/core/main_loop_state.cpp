/*
 * Holds the main loop's shared counters as atomics and the user aircraft behind a mutex, so that a
 * reader gets position and altitude from the same update.
 */
#include "core/main_loop_state.hpp"

#include <mutex>

namespace kiv {

std::atomic<int> secondCounter{0};
std::atomic<DaySlot> currentDaySlot{0};
std::atomic<std::int32_t> mainLoopPassCount{0};

namespace {
std::mutex userAircraftMutex;
UserAircraftPosition userAircraft;
} // namespace

UserAircraftPosition gf_userAircraftPosition() {
    const std::lock_guard lock(userAircraftMutex);
    return userAircraft;
}

void gf_setUserAircraftPosition(const UserAircraftPosition& position) {
    const std::lock_guard lock(userAircraftMutex);
    userAircraft = position;
}

} // namespace kiv
