#include "core/main_loop_state.hpp"

namespace kiv {

std::atomic<int> secondCounter{0};
std::atomic<DaySlot> currentDaySlot{0};

} // namespace kiv
