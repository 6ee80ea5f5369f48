#pragma once
// State of the static parking at the park airport that other subsystems read.

#include <atomic>
#include <cstdint>
#include <set>
#include <string>

namespace kiv {

// Static parking is in effect at the park airport.
extern std::atomic<bool> parkingActive;
// A setting kept in the learned airport file changed since the file was read.
extern std::atomic<bool> parametersChanged;
// The callsigns and hexids of the live traffic seen since the parking code last asked
// (gf_takeSeenLiveTraffic); main loop only.
extern std::set<std::string> seenLiveCallsigns;
extern std::set<std::uint32_t> seenLiveHexids;

} // namespace kiv
