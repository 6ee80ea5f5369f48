// The track's own samples when the feed has none ahead: a taxiing aircraft waits at its
// place, a parking one finishes its arrival, a parked one stays, and one that moves on in
// the air or on the runway is carried on along its heading for a few samples.

#include "traffic/aircraft/aircraft_records.hpp"
#include "traffic/motion/motion_internal.hpp"
#include "traffic/motion/motion_tables.hpp"

#include "core/parameters/parameter_table.hpp"
#include "traffic/aircraft/traffic_radius.hpp"
#include "traffic/aircraft/live_traffic_state.hpp"

#include <algorithm>

namespace kiv {

namespace {

constexpr std::int32_t groundSampleTicks = 300;
constexpr std::int32_t airSampleTicks = 800;
constexpr std::int32_t parkedStopTicks = 60480000; // 7 days
constexpr std::int32_t waitStopTicks = 300;

// The speed and vertical rate of an extrapolated sample of a take-off run.
void lf_takeOffRunSpeed(PositionSample& s) {
    const double g = s.groundSpeed;
    if (g <= 30) s.groundSpeed = 40;
    else if (g <= 60) s.groundSpeed = 80;
    else if (g <= 100) s.groundSpeed = 110;
    else if (g <= 140) s.groundSpeed = 150, s.verticalRate = 600;
    else if (g <= 160) s.groundSpeed = 170, s.verticalRate = 1200;
    else s.groundSpeed = 180, s.verticalRate = 2400;
}

double lf_landingRollSpeed(double g) {
    if (g >= 140) return 100;
    if (g >= 100) return 80;
    if (g >= 80) return 60;
    if (g >= 60) return 30;
    return 20;
}

} // namespace

bool Motion::extendStream() {
    if (a.motionState == MotionState::parking) motionAirportCalls.arriveAtStand(a);
    else if (a.motionState == MotionState::engineStart ||
             (a.motionState == MotionState::taxi && !a.takeOffRun && !a.landingRoll))
        return waitInPlace();
    if (a.lifeState == LifeState::removing || a.samples.empty()) return false;
    return extrapolate();
}

// A taxiing aircraft without samples waits where it is, unless it blocks another one or
// has waited too long.
bool Motion::waitInPlace() {
    if (gf_blocksTaxiingAircraft(a)) {
        a.holding = false;
        a.holdStartTick = 0;
        return false;
    }
    const std::int32_t now = gf_motionNow();
    if (a.holding) {
        if ((now - a.holdStartTick) / 6000 > MAX_HOLDING_MINUTES.current) return false;
    } else {
        a.holdStartTick = now;
    }
    a.holding = true;
    a.extendBudget = 1;
    PositionSample stop = a.samples.at(0);
    stop.groundSpeed = 0;
    stop.stopped = true;
    stop.dueTick += waitStopTicks;
    a.samples.push_back(stop);
    return true;
}

bool Motion::extrapolate() {
    std::int32_t budget = 0;
    if (a.extendBudget < 0) return false;
    if (a.extendBudget > 0) {
        if (a.extendBudget == 1) {
            a.extendBudget = -1;
            return false;
        }
        budget = a.extendBudget - 1;
    } else {
        budget = firstExtensionBudget();
    }
    if (budget <= 0) return false;
    extrapolateSample(budget);
    return true;
}

std::int32_t Motion::firstExtensionBudget() const {
    const AircraftCategory c = a.identity.category;
    const bool extended = c == AircraftCategory::buzjets || c == AircraftCategory::large ||
                          c == AircraftCategory::heavy || (c == AircraftCategory::light && LIGHT_AIRCRAFT.current) ||
                          (c == AircraftCategory::rotorcraft && HELICOPTERS.current) ||
                          (c == AircraftCategory::highPerf && HIGH_PERF_AIRCRAFT.current);
    if (!extended) return 0;
    if (a.onGround) return a.motionState == MotionState::parked ? 1 : 10;
    if (autoGroundRange) return 0;
    const UserAircraftBlock& user = mainUserBlock;
    const LatLon userPos{user.latitude, user.longitude};
    if (gf_isPositionSet(userPos) && gf_distanceNm(currentPos(), userPos) >= trafficRadiusNm - 0.5) return 0;
    return 8;
}

void Motion::extrapolateSample(std::int32_t budget) {
    a.extendBudget = budget;
    const PositionSample& front = a.samples.at(0);
    PositionSample s = front;
    const bool parked = a.motionState == MotionState::parked;
    const std::int32_t sampleTicks = a.onGround ? groundSampleTicks : airSampleTicks;
    const double seconds = sampleTicks / 100.0;
    if (s.stopped || parked) {
        s.stopped = true;
        s.groundSpeed = 0;
    } else {
        double m = s.groundSpeed;
        bool moves = true;
        if (!a.onGround) {
            if (!a.approach) m = std::max(m * 0.95, 1.0);
            else if (budget >= 4) m = std::max(m * 0.9, 1.0);
        } else if (a.landingRoll) {
            m = lf_landingRollSpeed(m);
            s.verticalRate = 0;
        } else if (a.takeOffRun) {
            lf_takeOffRunSpeed(s);
            m = s.groundSpeed;
        } else {
            moves = false;
            s.stopped = true;
            m = 0;
        }
        s.groundSpeed = m;
        if (moves && m > 0) {
            const LatLon to = gf_destinationPoint(samplePos(front), a.heading, m * seconds / 3600 * motion::feetPerNm);
            s.latitude = to.lat;
            s.longitude = to.lon;
            s.stopped = to.lat == front.latitude && to.lon == front.longitude;
            extrapolateAltitude(s, seconds);
        }
    }
    s.dueTick += parked ? parkedStopTicks : sampleTicks;
    // A parked aircraft's stand stays occupied: it is freed when the aircraft leaves it,
    // is removed or has stayed too long, never by the aircraft's own waiting samples.
    if (parked) a.reportedAtStand = false;
    a.samples.push_back(s);
}

void Motion::extrapolateAltitude(PositionSample& s, double seconds) const {
    if (a.approach && a.flareStage == 0) {
        s.verticalRate = -667;
        s.altitude -= seconds * 10.005;
    } else if (a.motionState == MotionState::takeOff && !a.approach) {
        s.verticalRate = 1500;
        s.altitude += seconds * 25;
    } else {
        return;
    }
    s.airborne = s.altitude > 0;
    if (s.altitude <= 0) s.altitude = 0;
}

} // namespace kiv
