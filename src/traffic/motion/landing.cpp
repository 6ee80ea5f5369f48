// The landing: the flare in four stages as the aircraft nears the runway, and the end of
// the landing roll with spoilers, thrust and flaps taken back as it slows and turns off.

#include "traffic/aircraft/aircraft_records.hpp"
#include "traffic/motion/motion_internal.hpp"
#include "traffic/motion/motion_tables.hpp"

#include "traffic/aircraft/live_traffic_state.hpp"
#include "traffic/motion/motion_driver.hpp"
#include "traffic/simlink/sim_ids.hpp"
#include "traffic/simlink/sim_queues.hpp"

#include <algorithm>
#include <cmath>

namespace kiv {

namespace {
constexpr LightSet turnedOffSet{.nav = 1, .beacon = 1, .landing = 0, .taxi = 1, .strobes = 0, .logo = 1, .cabin = 1};
} // namespace

// The flare stage's sink rate, given to the front sample as its vertical rate too.
void Motion::setFlareSink(double climbStep_ft, double rate_fpm, std::int32_t stage) {
    a.climbStep = climbStep_ft;
    if (!a.samples.empty()) a.samples.front().verticalRate = rate_fpm;
    a.flareStage = stage;
}

// Moves on by at most one stage per call, each sinking more slowly than the last. With a
// staticCgHeight of 10 the stages begin at 40, 30, 20 and 13 ft; stage 4 then holds.
void Motion::flare() {
    const double cg = a.identity.staticCgHeight;
    switch (a.flareStage) {
    case 0: {
        if (!a.flareElevation) a.flareElevation = gf_parkAirportElevationFt();
        a.flareHeight = a.flareElevation ? a.altitude - *a.flareElevation : a.heightAboveGround;
        // The lower of the two heights decides, so the flare begins as soon as either the ground
        // below or the airport's elevation is near.
        if (std::min(a.heightAboveGround, a.flareHeight) > cg + 30) return;
        // Spreads the remaining pitch change over flareTicks; the maximum avoids a division by
        // zero.
        a.pitchStep = (motion::maxFlarePitch_rad - a.pitch) / std::max(a.identity.flareTicks, 1);
        landingFlag = true;
        setFlareSink(-0.1, -601, 1);
        return;
    }
    case 1:
        if (a.heightAboveGround > cg + 20) return;
        a.flareElevation.reset();
        setFlareSink(-0.075, -450, 2);
        return;
    case 2:
        if (a.heightAboveGround > cg + 10) return;
        a.flareElevation.reset();
        a.setThrottle(0);
        setFlareSink(-0.05, -300, 3);
        return;
    case 3:
        if (a.heightAboveGround > cg + 3) return;
        a.flareElevation.reset();
        setFlareSink(-0.025, -150, 4);
        return;
    default: return;
    }
}

void Motion::retractForRollOut() {
    if (a.identity.category != AircraftCategory::rotorcraft) gf_queueSimEvent(a.objectId, simid::spoilers, 0);
    if (a.identity.category != AircraftCategory::light) gf_setThrustBlock(a.objectId, 0, 0, 0);
}

// Called on each ground pass while landingRoll is set. Slowing to 90 kt takes back spoilers and
// thrust but keeps the roll going; only a turn of 15 degrees away from the touchdown heading ends
// it.
void Motion::endLandingRoll() {
    const double turned_deg = std::abs(gf_angleDiff(a.touchdownHeading, a.heading)) * radiansToDegrees;
    // The small allowance lets a turn of exactly 15 degrees count despite rounding in the
    // conversion from radians.
    if (turned_deg >= 15 - 1e-9) {
        a.setFlaps(0);
        a.landingRoll = false;
        a.touchdownHeading = 0;
        a.setThrottle(a.identity.category == AircraftCategory::rotorcraft ? 4 : 0);
        retractForRollOut();
        gf_setAcLights(a.objectId, turnedOffSet);
    } else if (a.samples.at(0).groundSpeed <= 90) {
        retractForRollOut();
        a.setFlaps(1);
    }
}

bool gf_anyLiveAircraftFlaring(const std::vector<LiveAircraft>& aircraft) {
    return std::any_of(aircraft.begin(), aircraft.end(), [](const LiveAircraft& ac) {
        // Stage 4 still counts as flaring, until flareStage is set back to 0.
        return ac.flareStage != 0 && ac.lifeState == LifeState::inSim;
    });
}

} // namespace kiv
