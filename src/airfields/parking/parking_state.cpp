#include "airfields/parking/parking_state.hpp"

namespace kiv {

std::atomic<bool> parkingActive{false};
std::atomic<bool> parametersChanged{false};
std::atomic<unsigned> standUpdateCount{0};

} // namespace kiv
