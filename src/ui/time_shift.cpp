#include "ui/time_shift.hpp"

namespace kiv {

std::atomic<bool> timeShiftActive{false};

} // namespace kiv
