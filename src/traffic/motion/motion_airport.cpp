#include "traffic/motion/motion_airport.hpp"

#include "airfields/parking/parking_state.hpp"
#include "airfields/parking/stand_conflicts.hpp"
#include "airfields/parking/stand_lookup.hpp"
#include "traffic/motion/stand_arrival.hpp"

namespace kiv {

namespace {

bool lf_parkingActive() { return parkingActive.load(); }

std::optional<double> lf_standRadius(std::int32_t standId) {
    if (const ParkPosition* stand = gf_findStandById(standId)) return stand->radius;
    return std::nullopt;
}

} // namespace

MotionAirportCalls gf_defaultMotionAirportCalls() {
    return {&gf_parkAirportView, &lf_parkingActive, &gf_claimStandForLiveAc, &arriveAtStand,
            &learnSoftParkPos,   &lf_standRadius,   &gf_standName};
}

MotionAirportCalls motionAirportCalls = gf_defaultMotionAirportCalls();

} // namespace kiv
