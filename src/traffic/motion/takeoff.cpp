// The take-off: the run, the lift-off and the climb-out sequence that moveOneTick runs
// tick by tick until the aircraft is airborne; and the test that keeps a new aircraft out
// of the user's flight path.

#include "traffic/aircraft/aircraft_records.hpp"
#include "traffic/motion/motion_internal.hpp"
#include "traffic/motion/motion_tables.hpp"

#include "core/log.hpp"
#include "traffic/simlink/sim_ids.hpp"
#include "traffic/simlink/sim_queues.hpp"
#include "traffic/aircraft/live_traffic_state.hpp"

#include <algorithm>
#include <cmath>

namespace kiv {

namespace {
constexpr LightSet takeOffSet{.nav = 1, .beacon = 1, .landing = 1, .taxi = 1, .strobes = 1, .logo = 1, .cabin = 0};
} // namespace

void Motion::startTakeOffRun() {
    if (a.towed) gf_logMarked("towed aircraft takes-off?");
    a.takeOffRun = true;
    a.setThrottle(0);
    if (a.identity.category != AircraftCategory::rotorcraft) gf_queueSimEvent(a.objectId, simid::spoilers, 0);
    a.setFlaps(1);
    a.approach = false;
    a.towedCheck = false;
    a.climbConfigured = false;
    gf_setAcLights(a.objectId, takeOffSet);
    setWindows(3000, 5000);
    if (!a.identity.airline.empty()) motionAirportCalls.learnSoftParkPos(a, true);
}

void Motion::startClimb() {
    a.phaseCounter = a.identity.rotationTicks;
    a.pitchStep = (a.identity.rotationPitch - a.pitch) / std::max(a.identity.rotationTicks, 1);
    a.bank = a.bankStep = 0;
    if (!a.takeOffRun) startTakeOffRun();
    a.setMotionState(MotionState::takeOff);
    clearCurve();
    a.headingStep = 0;
    if (a.landingRoll) {
        a.landingRoll = false;
        a.approach = false;
        a.towedCheck = false;
        a.setThrottle(4);
        if (a.identity.category != AircraftCategory::rotorcraft) gf_queueSimEvent(a.objectId, simid::spoilers, 0);
        a.setFlaps(1);
    }
}

// One tick of the rotation and the climb-out: the nose comes up to the rotation pitch,
// then to the climb pitch, while the climb builds up in steps; above 800 ft the aircraft
// is airborne.
void Motion::climbOutTick() {
    --a.phaseCounter;
    if (a.phaseCounter > 0) {
        a.onGround = false;
        if (a.pitch > a.identity.rotationPitch) a.pitch += a.pitchStep;
        return;
    }
    const double pitchRate = (a.identity.climbPitch - a.identity.rotationPitch) / std::max(a.identity.climbPitchTicks, 1);
    a.bank += a.bankStep;
    if (a.pitch > a.identity.climbPitch) a.pitch += pitchRate;
    if (a.phaseCounter == 0) return;
    if (a.phaseCounter >= -99) a.altitude += a.climbStep / 10;
    else if (a.phaseCounter >= -199) a.altitude += a.climbStep / 5;
    else if (a.phaseCounter >= -299) a.altitude += a.climbStep / 2;
    else a.altitude += a.climbStep;
    if (a.phaseCounter == -300) a.setGear(false);
    if (a.phaseCounter < -300 && a.pitch <= a.identity.climbPitch) {
        a.pitchStep = 0;
        if (a.heightAboveGround >= 800) {
            a.setThrottle(a.identity.category == AircraftCategory::rotorcraft ? 4 : 3);
            a.setMotionState(MotionState::airborne);
            a.phaseCounter = 1;
        }
    }
}

bool Motion::isInUserFlightPath() const {
    const PositionSample& s0 = a.samples.at(0);
    const UserAircraftBlock& user = mainUserBlock;
    const LatLon userPos{user.latitude, user.longitude};
    const double distance_nm = gf_distanceNm(samplePos(s0), userPos);
    if (distance_nm > 6 || std::abs(s0.altitude - user.altitude) >= 3000) return false;
    const double offCourse = gf_angleDiff(a.targetCourse, userPos.bearingTo(samplePos(s0)));
    return std::abs(std::sin(offCourse)) * distance_nm * motion::feetPerNm <= 4000;
}

} // namespace kiv
