// What the motion reads of the rest of the program: the tick counter, the QNH, the park
// airport, the other live aircraft; and the one SimConnect data block it sets itself.

#include "traffic/motion/motion_internal.hpp"

#include "core/log.hpp"
#include "traffic/aircraft/live_traffic_state.hpp"
#include "traffic/realtraffic/rt_api_client.hpp"
#include "traffic/simlink/sim_ids.hpp"
#include "traffic/simlink/sim_link_state.hpp"

#include <array>
#include <mutex>

namespace kiv {

std::int32_t gf_motionNow() { return gf_tick(); }

// The relaxed load reads one number and orders nothing else, so no other shared data may be
// assumed current because of it.
std::int32_t gf_motionQnh() { return qnhForMotion.load(std::memory_order_relaxed); }

std::optional<double> gf_parkAirportElevationFt() {
    const ParkAirportView airport = motionAirportCalls.parkAirport();
    if (!airport.set) return std::nullopt;
    return airport.elevationFt;
}

// Without a park airport the answer is false for every position; a distance equal to the range
// still counts as near.
bool gf_isNearParkAirport(LatLon position, double range_nm) {
    const ParkAirportView airport = motionAirportCalls.parkAirport();
    return airport.set && gf_distanceNm(position, airport.position) <= range_nm;
}

bool gf_blocksTaxiingAircraft(const LiveAircraft& aircraft) {
    for (const LiveAircraft& other : liveAcList) {
        // The aircraft itself is in the list too, at distance 0, and would block itself without
        // the object id test.
        if (other.lifeState != LifeState::inSim || !other.onGround || other.motionState != MotionState::taxi ||
            other.objectId == aircraft.objectId)
            continue;
        // The sum is compared with nautical miles, so the half spans must be in that unit: two of
        // 0.01 give a reach of 0.024.
        const double reach_nm = 1.2 * (aircraft.identity.halfSpan + other.identity.halfSpan);
        if (gf_distanceNm(aircraft.position(), other.position()) <= reach_nm) return true;
    }
    return false;
}

void gf_setThrustBlock(std::uint32_t objectId, double spoilers, double throttle1, double throttle2) {
    std::array<double, 3> block{spoilers, throttle1, throttle2};
    // The lock is taken before the flag is read and held through the send, so both belong to one
    // turn on the connection.
    const std::lock_guard lock(simConnectMutex);
    if (simLinkBroken) return;
    platform::SimConnect_SetDataOnSimObject(simConnectHandle, simid::defSpoilersThrottles, objectId, 0, 0,
                                            sizeof(block), block.data());
}

} // namespace kiv
