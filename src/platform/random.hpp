#pragma once
// Every thread has its own Mersenne Twister. It is seeded from the system's random
// device, or, when SKYVANE_SEED is set, from that number and the order in which the
// threads first draw, so that tests and the demo can be repeated.

#include <random>

namespace kiv::platform {

std::mt19937& threadRandomEngine();

} // namespace kiv::platform
