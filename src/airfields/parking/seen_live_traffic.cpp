/*
 * The sets hold one refresh's flights: clearing first keeps those of an earlier call from
 * lingering.
 */
#include "airfields/parking/seen_live_traffic.hpp"

#include "traffic/realtraffic/traffic_line.hpp"

namespace kiv {

std::set<std::string> seenLiveCallsigns;
std::set<std::uint32_t> seenLiveHexids;

void lf_refreshSeenLiveTraffic() {
    seenLiveCallsigns.clear();
    seenLiveHexids.clear();
    gf_takeSeenLiveTraffic();
}

} // namespace kiv
