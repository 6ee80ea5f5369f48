// The air half of the motion step: the timing of an air segment and its per-tick changes
// of altitude, pitch, heading and bank, and the configuration by height and phase.

#include "traffic/aircraft/aircraft_records.hpp"
#include "traffic/motion/motion_internal.hpp"
#include "traffic/motion/motion_tables.hpp"

#include "core/log.hpp"
#include "traffic/aircraft/live_traffic_state.hpp"
#include "traffic/simlink/sim_ids.hpp"
#include "traffic/simlink/sim_queues.hpp"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

namespace kiv {

namespace {

constexpr LightSet highAltitudeSet{.nav = 1, .beacon = 1, .landing = 0, .taxi = 0, .strobes = 0, .logo = 0, .cabin = 1};
constexpr LightSet allLightsSet{.nav = 1, .beacon = 1, .landing = 1, .taxi = 1, .strobes = 1, .logo = 1, .cabin = 1};

double lf_limit(double value, double limit) { return std::clamp(value, -limit, limit); }

} // namespace

// Times the segment from the front sample to the next one, so it needs two samples; at() throws
// when one is missing, and the exception is logged and passed on to the caller.
void Motion::nextPosAir() {
    try {
        const PositionSample& s0 = a.samples.at(0);
        const PositionSample& s1 = a.samples.at(1);
        if (s1.stopped) {
            if (a.identity.category == AircraftCategory::rotorcraft) adaptStepRate();
            return;
        }
        double speed = speedToNext();
        // The last approach segment ends on a ground sample, so it is timed with the front
        // sample's speed, or with 100 when that is zero.
        if (a.approach && !s1.airborne) speed = s0.groundSpeed > 0 ? s0.groundSpeed : 100;
        setNextSampleTime(gf_segmentTicks(gf_distanceNm(samplePos(s0), samplePos(s1)), speed));
    } catch (const std::exception& e) {
        gf_logMarked(fmt::format("{}: {}, {}, sz:{}", "nextPosAir", e.what(), a.identity.identityText(), a.samples.size()));
        throw;
    }
}

// Sets the per-tick changes for the segment that has just begun. While flareStage is not 0 the
// flare owns climbStep and pitchStep, so both setters are skipped; during takeOff the pitch is
// left alone as well.
void Motion::updateAirborne() {
    if (a.motionState != MotionState::takeOff && a.motionState != MotionState::airborne)
        a.setMotionState(MotionState::airborne);
    {
        const PositionSample& s1 = a.samples.at(1);
        a.groundSpeed = s1.airspeed;
        a.verticalSpeedFpm = s1.verticalRate;
    }
    if (a.flareStage == 0) setVerticalRate();
    if (a.flareStage == 0 && a.motionState != MotionState::takeOff) setPitchRate();
    setTurnRates();
    configureByAltitude();
}

// The climb or descent of the segment.
void Motion::setVerticalRate() {
    PositionSample& s1 = a.samples.at(1);
    const PositionSample& s0 = a.samples.at(0);
    if (s0.airborne && s1.airborne) {
        if (a.approach) {
            // On approach two equal altitudes would level the aircraft off close to the ground, so
            // unless the two rates add up to a climb of more than 100 a descent is imposed
            // instead.
            if (s0.altitude == s1.altitude && a.heightAboveGround <= 1000 && s0.verticalRate + s1.verticalRate <= 100)
                fixVerticalRate(descentRate());
            else
                a.climbStep = (s1.altitude - a.altitude) / ticksToNextSample();
            return;
        }
        const double v = (s1.altitude - a.altitude) / ticksToNextSample();
        // Near an airport with stands the approach configuration takes over the descent,
        // so the low-level floor does not hold a descending aircraft up there.
        const bool floorApplies = a.heightAboveGround <= 1000 && !gf_isNearParkAirport(currentPos(), motion::approachRange_nm);
        // Away from such an airport a low aircraft climbs by at least 0.2 ft per tick, or by
        // maxClimbStep if that is smaller. A computed v of -0.05 therefore becomes 0.2, which is
        // 1200 ft/min.
        if (floorApplies) a.climbStep = std::min(a.identity.maxClimbStep, v <= 0.2 ? 0.2 : v);
        else a.climbStep = std::min(v, a.identity.maxClimbStep);
    } else if (s0.airborne) {
        const std::int32_t qnh = gf_motionQnh();
        const std::optional<double> elevation = gf_parkAirportElevationFt();
        // Spreads the height above the airport over the segment, so that the aircraft reaches the
        // airport's elevation just when the ground sample is due.
        if (qnh <= 1013 && elevation) a.climbStep = (*elevation - a.altitude) / ticksToNextSample();
        else fixVerticalRate(qnh <= 1013 ? -601 : descentRate());
        a.setGear(true);
    } else if (s1.airborne) {
        setClimbRate();
    } else {
        setDescentRate();
    }
}

// Keeps the sample's rate, the shown rate and the step in agreement. A minute has 6000 ticks here,
// so -600 ft/min becomes -0.1 ft per tick.
void Motion::fixVerticalRate(double rate_fpm) {
    a.samples.at(1).verticalRate = rate_fpm;
    a.verticalSpeedFpm = rate_fpm;
    a.climbStep = rate_fpm / 6000;
}

void Motion::setPitchRate() {
    double r = a.samples.at(1).verticalRate;
    // Descents are capped at 3000 ft/min and then halved, climbs are capped at 2400, so the nose
    // drops less in a descent than it rises in an equal climb.
    r = r < 0 ? std::max(r, -3000.0) / 2 : std::min(r, 2400.0);
    // Negative pitch is nose up. Level flight aims at 3 degrees up, a climb of 2400 ft/min at 3 +
    // 4 × 2.2 = 11.8 degrees up, and a descent of 3000 at 2.5 degrees down.
    const double target = -0.05235987755982989 - r / 600 * 2.2 * degreesToRadians;
    a.pitchStep = lf_limit((target - a.pitch) / ticksToNextSample(), gf_airMotionLimits(a.identity.category).maxPitchChange_radPerTick);
}

void Motion::setTurnRates() {
    const PositionSample& s1 = a.samples.at(1);
    const double ticks = ticksToNextSample();
    const double headingLimit_ft = a.approach ? 2000 : 1000;
    double turn = 0;
    // The reported heading is followed only close to the ground, and only when heading and bank
    // are both present; otherwise the turn is the one that leads to the next sample.
    if (s1.adsbHeading && s1.bank && s1.heading && a.heightAboveGround < headingLimit_ft) turn = gf_angleDiff(a.heading, *s1.heading);
    else turn = headingChangeToNext();
    a.headingStep = turn / ticks;
    // A reported bank is taken at any height, spread over the segment without a limit; the
    // estimate from the turn is used only when there is none.
    if (s1.bank) a.bankStep = (*s1.bank - a.bank) / ticks;
    else setBankRate(turn, ticks);
}

// The target bank has the size of the turn and the opposite sign, up to maxBank_rad. The second
// limit bounds the change per tick, so a short segment may end before the target bank is reached.
void Motion::setBankRate(double turn, double ticks) {
    const AirMotionLimits& limits = gf_airMotionLimits(a.identity.category);
    const double target = lf_limit(-turn, limits.maxBank_rad);
    a.bankStep = lf_limit((target - a.bank) / ticks, limits.maxBankChange_radPerTick);
}

// A negative rate in ft/min. Above 100 ft it is the mean of both samples' rates, made 6 ft/min
// steeper for each unit of pressure above 1013 and never shallower than -601: a mean of -700 at
// 1023 gives -760, a mean of -300 at 1013 gives -601.
double Motion::descentRate() const {
    if (a.heightAboveGround <= 100) return -600;
    const double mean = (a.samples.at(0).verticalRate + a.samples.at(1).verticalRate) / 2;
    return std::min(mean - (gf_motionQnh() - 1013) * 6.0, -601.0);
}

// Never descends: a next sample at or below the present altitude gives a step of 0.
void Motion::setClimbRate() {
    const PositionSample& s1 = a.samples.at(1);
    a.climbStep = s1.altitude > a.altitude ? std::min((s1.altitude - a.altitude) / ticksToNextSample(), a.identity.maxClimbStep) : 0;
}

// Handles two ground samples in a row while the aircraft is still in the air. If the rates of all
// samples add up to a climb and no approach is on, it looks further ahead for an airborne sample
// to climb to, and failing that climbs at 601 ft/min or more. In the other cases it descends.
void Motion::setDescentRate() {
    double rateSum = 0;
    for (const PositionSample& s : a.samples) rateSum += s.verticalRate;
    if (!a.approach && rateSum > 100) {
        const std::size_t last = std::min<std::size_t>(a.samples.size() - 1, 10);
        // n counts samples from 1, so n = 3 tests index 2, the first one after the current
        // segment. The first hit ends the search.
        for (std::size_t n = 3; n <= last; ++n) {
            if (findAirborneData(static_cast<std::int32_t>(n))) {
                a.setGear(true);
                return;
            }
        }
        fixVerticalRate(std::max(a.samples.at(1).verticalRate, 601.0));
    } else {
        fixVerticalRate(descentRate());
    }
    a.setGear(true);
}

// Makes the n-th sample the next one by erasing those between it and the front. With n = 4 the
// samples at index 1 and 2 go and index 3 moves to 1. The segment is then longer, so its time is
// set anew before setClimbRate divides by it.
bool Motion::findAirborneData(std::int32_t n) {
    try {
        if (a.samples.size() < static_cast<std::size_t>(n) || !a.samples.at(n - 1).airborne) return false;
        a.samples.erase(a.samples.begin() + 1, a.samples.begin() + (n - 1));
        setNextSampleTime(gf_segmentTicks(gf_distanceNm(samplePos(a.samples.at(0)), samplePos(a.samples.at(1))), speedToNext()));
        setClimbRate();
        return true;
    } catch (const std::exception& e) {
        gf_logMarked(fmt::format("{}: index:{} {}", "findAirborneData", n, e.what()));
        return false;
    }
}

// Lights, gear, flaps and throttle by the height of the front sample.
void Motion::configureByAltitude() {
    const bool rotorcraft = a.identity.category == AircraftCategory::rotorcraft;
    // The two flags make each change of lights happen once per crossing of 10000 ft. This test
    // uses the sample's altitude, while the choice between approach and cruise below uses the
    // height above ground.
    if (a.samples.at(0).altitude >= 10000) {
        if (a.highAltitudeLights) return;
        a.highAltitudeLights = true;
        a.lowAltitudeLights = false;
        gf_setAcLights(a.objectId, highAltitudeSet);
        a.setThrottle(rotorcraft ? 4 : 3);
        a.setGear(false);
        a.setFlaps(0);
        return;
    }
    if (!a.lowAltitudeLights) {
        a.lowAltitudeLights = true;
        a.highAltitudeLights = false;
        gf_setAcLights(a.objectId, allLightsSet);
    }
    const AircraftCategory c = a.identity.category;
    const bool jet = c == AircraftCategory::buzjets || c == AircraftCategory::large || c == AircraftCategory::heavy;
    if (a.heightAboveGround <= (jet ? 2050 : 625)) configureApproach();
    else configureCruise();
}

// Runs on every pass above the approach height. Throttle moves only between index 3 for climbing
// and 2 for descending, and index 4 left from the climb-out goes back to 3 once the climb exceeds
// 400 ft/min.
void Motion::configureCruise() {
    const bool rotorcraft = a.identity.category == AircraftCategory::rotorcraft;
    shrinkWindows();
    gf_setCabinLights(a.objectId, 1);
    a.takeOffRun = false;
    a.approach = false;
    const double f = a.samples.at(0).verticalRate;
    if (f <= -250 && a.throttleIndex == 3) a.setThrottle(rotorcraft ? 4 : 2);
    else if (f > 400 && a.throttleIndex == 4) a.setThrottle(rotorcraft ? 4 : 3);
    if (a.heightAboveGround >= 2400) {
        a.setGear(false);
        a.setFlaps(0);
    } else if (a.heightAboveGround >= 2000) {
        if (f <= 100 && a.flapsIndex == 0) a.setFlaps(1);
    } else if (f <= 100) {
        // One notch per pass. Jets do not get here, since they are in configureApproach up to 2050
        // ft; for the others this covers the band from 625 to 2000 ft.
        if (a.flapsIndex == 0) a.setFlaps(1);
        else if (a.flapsIndex == 1) a.setFlaps(2);
    }
}

// Switches between an approach and a climb-out, each set up once per change. Rates between -250
// and 600 leave the configuration as it is, unless an approaching aircraft is no longer near the
// airport.
void Motion::configureApproach() {
    gf_setCabinLights(a.objectId, 0);
    const double f = a.samples.at(0).verticalRate;
    const bool nearAirport = gf_isNearParkAirport(currentPos(), motion::approachRange_nm);
    if (f <= -250) {
        if (a.approach || !nearAirport) return;
        a.setThrottle(a.identity.category == AircraftCategory::rotorcraft ? 4 : 1);
        a.setFlaps(3);
        a.setGear(true);
        coupledCallsignList.push_back(a.identity.hexid);
        a.approach = true;
        a.climbConfigured = false;
        // Forgets the stand of an earlier visit, so that a new one can be claimed after landing.
        a.standPos = LatLon{};
        a.standHeading = 0;
        a.standId = 0;
        a.cargoStand = false;
        a.phaseCounter = 1;
        setWindows(3000, a.takeOffRun ? 5000 : 3000);
    } else if (f > 600 || (a.approach && !nearAirport)) {
        if (a.climbConfigured) return;
        shrinkWindows();
        a.setThrottle(4);
        a.setGear(false);
        a.climbConfigured = true;
        a.approach = false;
        a.setFlaps(0);
        // Ends a flare that was under way, which gives climb and pitch back to updateAirborne.
        a.flareStage = 0;
    }
}

// Leaves out the front sample, which is the point already reached. With no sample ahead the answer
// is true; an empty list is not allowed.
bool Motion::isAirborneAhead() const {
    return std::all_of(a.samples.begin() + 1, a.samples.end(), [](const PositionSample& s) { return s.airborne; });
}

bool Motion::isAtRotationSpeed() const {
    const double rotation_kt = gf_airMotionLimits(a.identity.category).rotationSpeed_kt;
    return std::all_of(a.samples.begin() + 1, a.samples.end(),
                       [rotation_kt](const PositionSample& s) { return s.groundSpeed >= rotation_kt; });
}

} // namespace kiv
