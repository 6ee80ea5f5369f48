/*
 * Fills the call table with answers that need no parking side. The park airport comes from
 * gf_parkAirportView; claims, arrivals and learning do nothing and stand queries return none, so
 * callers need no null test.
 */
#include "traffic/motion/motion_airport.hpp"

namespace kiv {

namespace {

bool lf_noParking() { return false; }
void lf_noClaim(LiveAircraft&, bool) {}
void lf_noArrival(LiveAircraft&) {}
void lf_noSoftLearning(LiveAircraft&, bool) {}
std::optional<double> lf_noStandRadius(std::int32_t) { return std::nullopt; }
std::string lf_noStandName(std::int32_t) { return {}; }

} // namespace

MotionAirportCalls gf_defaultMotionAirportCalls() {
    return {&gf_parkAirportView, &lf_noParking,     &lf_noClaim,    &lf_noArrival,
            &lf_noSoftLearning,  &lf_noStandRadius, &lf_noStandName};
}

MotionAirportCalls motionAirportCalls = gf_defaultMotionAirportCalls();

} // namespace kiv
