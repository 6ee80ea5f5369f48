#pragma once
// The live flights the Traffic Reader saw since the parking code last asked, so that a
// flight that is live does not also become a static aircraft. Main loop only.

#include <cstdint>
#include <set>
#include <string>

namespace kiv {

extern std::set<std::string> seenLiveCallsigns;
extern std::set<std::uint32_t> seenLiveHexids;

// Empties both sets and fills them with what the Traffic Reader collected.
void lf_refreshSeenLiveTraffic();

} // namespace kiv
