/*
 * Defines the shared parking state; flags start false and sets empty.
 */
#include "airfields/parking/parking_state.hpp"

namespace kiv {

std::atomic<bool> parkingActive{false};
std::atomic<bool> parametersChanged{false};
std::set<std::string> seenLiveCallsigns;
std::set<std::uint32_t> seenLiveHexids;

} // namespace kiv
