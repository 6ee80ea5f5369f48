// The ground half of the motion step: pushback and engine start, leaving the stand, taxi
// turns as curves or turns on the spot, middle samples, the claim of a stand at the final
// stop, and the throttle, levelling and lift-off test of each ground segment.

#include "traffic/aircraft/aircraft_records.hpp"
#include "traffic/motion/motion_internal.hpp"
#include "traffic/motion/motion_tables.hpp"

#include "core/log.hpp"
#include "core/parameters/parameter_table.hpp"
#include "traffic/simlink/sim_ids.hpp"
#include "traffic/simlink/sim_queues.hpp"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

namespace kiv {

namespace {

constexpr LightSet taxiOutLights{.nav = 1, .beacon = 1, .landing = 0, .taxi = 1, .strobes = 0, .logo = 1, .cabin = 0};

double lf_wrapTwoPi(double angle) {
    // fmod keeps the sign of its argument, so a negative remainder is moved up by one turn: -0.5
    // becomes about 5.78.
    angle = std::fmod(angle, twoPi);
    return angle < 0 ? angle + twoPi : angle;
}

// North and east metres of a position in the flat frame of a curve starting at origin.
void lf_toLocal(const LatLon& origin, const PositionSample& s, double& north_m, double& east_m) {
    const double originLat = origin.lat > 180 ? origin.lat - 360 : origin.lat;
    north_m = (s.latitude - origin.lat) * metresPerDegree;
    east_m = std::cos(originLat * degreesToRadians) * metresPerDegree * (s.longitude - origin.lon);
}

// Ticks to cover the distance at the speed, to the nearest tick.
std::int32_t lf_travelTicks(double distance_nm, double speed_kt) {
    const double ticks = std::round(distance_nm / speed_kt * motion::ticksPerHour);
    // Written as a negation to catch NaN too, which zero distance at zero speed yields. Zero speed
    // over a real distance gives infinity, which the next line caps at a value that fits 32 bits.
    if (!(ticks >= 0)) return 0;
    return ticks > 1e9 ? 1000000000 : static_cast<std::int32_t>(ticks);
}

PositionSample lf_pushSample(const LatLon& position, double speed_kt, std::int32_t dueTick) {
    PositionSample sample;
    sample.latitude = position.lat;
    sample.longitude = position.lon;
    sample.groundSpeed = speed_kt;
    sample.dueTick = dueTick;
    return sample;
}

} // namespace

// Prepares the next ground segment according to the motion state. adaptStepRate comes last because
// the cases may replace the samples or set up a curve. During engineStart there is nothing to
// prepare.
void Motion::nextPosGround() {
    try {
        switch (a.motionState) {
        case MotionState::pushbackTurn: pushbackStep(); break;
        case MotionState::engineStart: break;
        case MotionState::parked: parkedStep(); break;
        default: taxiStep(); break;
        }
        adaptStepRate();
    } catch (const std::exception& e) {
        gf_log(fmt::format("{}: {}, {}, sz:{}", "nextPosGround", e.what(), a.identity.identityText(), a.samples.size()));
        throw;
    }
}

// Runs on the countdown that turnOut starts at 2. The first pass, at 1, prepares the turn behind
// the stand or drops it; the second, at 0, starts the engines and leaves the pushback.
void Motion::pushbackStep() {
    --a.pushbackCountdown;
    if (a.pushbackCountdown == 1) {
        if (!a.pushbackTurnKnown) {
            a.samples.pop_back(); // straight back to the point behind the stand
            return;
        }
        if (a.pushbackTurnRight) {
            // turnOut queued the end point of the other side, so a right turn swaps it for the one
            // kept in pushbackSample.
            a.samples.pop_back();
            a.samples.push_back(a.pushbackSample);
        }
        prepareCurve();
        // The curve parameter runs from 0 to 1, so the inner maximum keeps a single step from
        // going past the end of the curve.
        a.curveParamStep = 1.0 / std::max(1.0, std::round(90 / a.identity.turnRate / 100));
        a.curveAngle = 90;
    } else if (a.pushbackCountdown == 0) {
        a.targetCourse = a.heading;
        gf_queueSimEvent(a.objectId, simid::engineAutoStart, 0);
        a.setThrottle(0);
        a.setFlaps(1);
        a.setMotionState(MotionState::engineStart);
        a.pushbackCountdown = 1;
        a.engineStartDistance = 900;
        a.extendBudget = 0;
        a.leaveStandPending = false;
    }
}

// Waits at the stand until leaveStandPending is set, then compares the stand's heading with the
// bearing to the last sample. With a heading of 90, a bearing of 120 is 30 degrees off and the
// aircraft pulls out forwards; a bearing of 270 is 180 off and it is pushed back.
void Motion::parkedStep() {
    setWindows(3000, a.takeOffRun ? 5000 : 3000);
    if (!a.leaveStandPending) return;
    const double course = a.standPos.bearingTo(samplePos(a.samples.back()));
    const double side_deg = std::round(gf_angleDiff(a.standHeading, course) * radiansToDegrees);
    if (std::abs(side_deg) < 90) pullOut();
    else turnOut();
}

// A turn is made either along a curve or on the spot, never both: only when no curve was prepared
// is a difference of more than 3 degrees to targetCourse turned on the spot.
void Motion::taxiStep() {
    if (!a.samples.at(1).stopped) {
        shapeTaxiTurn();
        if (curvePrepared()) {
            a.turnOnSpot = false;
        } else {
            a.turnOnSpotAngle = std::abs(gf_angleDiff(a.heading, a.targetCourse)) * radiansToDegrees;
            a.turnOnSpot = a.turnOnSpotAngle > 3;
        }
    }
    claimStandAtStop();
}

// A turn at the next sample becomes a curve, a middle sample, or nothing (a speed change
// may still add a middle sample).
void Motion::shapeTaxiTurn() {
    // A turn needs a third sample to lead to. With only two, or with a stop as the third, just the
    // speed change is looked at.
    if (a.samples.size() == 2) {
        if (a.extendBudget <= 0) checkSpeedChange();
        return;
    }
    if (a.samples.at(2).stopped) {
        checkSpeedChange();
        return;
    }
    const PositionSample& s0 = a.samples.at(0);
    const PositionSample& s1 = a.samples.at(1);
    const PositionSample& s2 = a.samples.at(2);
    const double turn_deg = std::abs(headingChangeToNext()) * radiansToDegrees;
    if (turn_deg <= 3) {
        checkSpeedChange();
    } else if (turn_deg > 45 && gf_distanceNm(samplePos(s0), samplePos(s1)) > motion::fiftyMetres_nm &&
               s0.groundSpeed <= 43 && std::max(s1.dueTick - s0.dueTick, motion::minSegmentTicks) >= 600) {
        insertMidSample();
    } else if (turn_deg <= 160) {
        // With the third sample at the place of the front one the curve would end where it began,
        // so none is made.
        if (s0.latitude != s2.latitude || s0.longitude != s2.longitude) {
            prepareCurve();
            a.curveAngle = turn_deg;
        } else {
            checkSpeedChange();
        }
    } else {
        checkSpeedChange();
    }
}

// Asks for a stand once the last sample is a stop and the aircraft is taxiing.
void Motion::claimStandAtStop() {
    if (!a.samples.back().stopped || a.motionState != MotionState::taxi || !motionAirportCalls.parkingActive()) return;
    // Relies on the order of MotionState: the values below taxi count as having just come from a
    // stand. Such an aircraft claims none unless it is towed.
    const bool leftStand = a.previousMotionState == MotionState::parked || a.previousMotionState < MotionState::taxi;
    if (!a.towed && leftStand) return;
    if (a.extendBudget > 0) {
        // With extendBudget left the claim is made at any distance; otherwise the aircraft must be
        // slow and within 35 metres of its final position.
        motionAirportCalls.claimStand(a, a.towedCheck);
    } else if (a.samples.at(1).groundSpeed <= 5 &&
               gf_distanceNm(currentPos(), samplePos(a.samples.back())) <= motion::thirtyFiveMetres_nm) {
        motionAirportCalls.claimStand(a, false);
    }
}

// Sets up a curve from the present position to the third sample, with the second as the control
// point that pulls it towards the corner. Needs three samples and throws before changing anything
// if there are fewer.
void Motion::prepareCurve() {
    const PositionSample& s0 = a.samples.at(0);
    const PositionSample& s1 = a.samples.at(1);
    PositionSample& s2 = a.samples.at(2);
    // A zero speed would leave the segment to this sample without a usable travel time, so it
    // takes the mean of the two before it.
    if (s2.groundSpeed == 0) s2.groundSpeed = (s0.groundSpeed + s1.groundSpeed) / 2;
    a.curve.originLat = a.latitude;
    a.curve.originLon = a.longitude;
    a.curve.t0 = 0;
    a.curve.t1 = 1;
    lf_toLocal(currentPos(), s2, a.curve.endNorth_m, a.curve.endEast_m);
    lf_toLocal(currentPos(), s1, a.curve.controlNorth_m, a.curve.controlEast_m);
    // Must stay last, since erasing invalidates the references above. The end of the curve is now
    // the next sample.
    a.samples.erase(a.samples.begin() + 1);
}

void Motion::insertMidSample() {
    const PositionSample& s0 = a.samples.at(0);
    const PositionSample& s1 = a.samples.at(1);
    // Fields not set below keep the front sample's values. The copy is finished before the insert,
    // which may move the samples that s0 and s1 refer to. Due ticks of 1000 and 2200 give 1600.
    PositionSample mid = s0;
    mid.latitude = (s0.latitude + s1.latitude) / 2;
    mid.longitude = (s0.longitude + s1.longitude) / 2;
    mid.dueTick = (s0.dueTick + s1.dueTick) / 2;
    mid.groundSpeed = (s0.groundSpeed + s1.groundSpeed) / 2;
    mid.altitude = (s0.altitude + s1.altitude) / 2;
    mid.airborne = mid.altitude > 0;
    if (!mid.airborne) mid.altitude = 0;
    mid.stopped = false;
    a.samples.insert(a.samples.begin() + 1, mid);
}

// Leaves the stand forwards: the samples ahead are replaced by one point a full wingspan in front
// of the stand, reached at pushback speed.
void Motion::pullOut() {
    a.leaveStandPending = false;
    a.extendBudget = 0;
    const LatLon exit = gf_destinationPoint(a.standPos, a.standHeading, 2 * a.identity.halfSpan * motion::feetPerNm);
    const double speed = a.identity.pushbackSpeed;
    const PositionSample out =
        lf_pushSample(exit, speed, gf_motionNow() + lf_travelTicks(gf_distanceNm(currentPos(), exit), speed));
    a.samples.at(0).groundSpeed = speed;
    a.samples.resize(1);
    a.samples.push_back(out);
    a.setMotionState(MotionState::taxi);
    // Equal to the heading, so that taxiStep sees no turn to make on the spot.
    a.targetCourse = a.heading;
    gf_setAcLights(a.objectId, taxiOutLights);
    gf_queueSimEvent(a.objectId, simid::engineAutoStart, 0);
    a.setThrottle(0);
    a.setFlaps(1);
    if (LOG.current) gf_log(fmt::format("{:8}: {:8} pulling out", motionAirportCalls.standName(a.standId), a.identity.callsign));
}

// Plans the pushback: straight back to p1, then sideways to b or c. The straight part is split by
// a middle sample, where the curve around p1 can begin.
void Motion::turnOut() {
    a.extendBudget = 0;
    const double pushCourse = lf_wrapTwoPi(a.standHeading + pi);
    const std::optional<double> radius_nm = motionAirportCalls.standRadiusNm(a.standId);
    // Without a radius the aircraft stays parked with leaveStandPending still set, so the next
    // parkedStep tries again.
    if (!radius_nm) return;
    const double speed = a.identity.pushbackSpeed;
    const LatLon p1 = gf_destinationPoint(currentPos(), pushCourse, 2.5 * *radius_nm * motion::feetPerNm);
    const std::int32_t now = gf_motionNow();
    const std::int32_t n = lf_travelTicks(gf_distanceNm(currentPos(), p1), speed);
    a.samples.at(0).groundSpeed = speed;
    a.targetCourse = a.heading;
    a.samples.resize(1);
    a.samples.push_back(lf_pushSample(p1, speed, now + n));
    insertMidSample();
    const double halfSpan_ft = a.identity.halfSpan * motion::feetPerNm;
    // For a stand heading north the push goes south, b lies to the west and c to the east. Backing
    // towards b leaves the nose pointing east, which is the right turn.
    const LatLon b = gf_destinationPoint(p1, lf_wrapTwoPi(pushCourse + pi / 2), halfSpan_ft);
    const LatLon c = gf_destinationPoint(p1, lf_wrapTwoPi(pushCourse - pi / 2), halfSpan_ft);
    // The middle sample is due after n / 2 ticks, and from there b and c are equally far, so one
    // due tick serves both.
    const std::int32_t due = now + n / 2 + lf_travelTicks(gf_distanceNm(samplePos(a.samples.at(1)), b), speed);
    a.pushbackSample = lf_pushSample(b, speed, due);
    a.samples.push_back(lf_pushSample(c, speed, due));
    gf_setAcLights(a.objectId, taxiOutLights);
    a.setMotionState(MotionState::pushbackTurn);
    a.pushbackCountdown = 2;
}

// Sets throttle, attitude and speed for a ground segment, then tests for lift-off. An aircraft
// that was airborne, parked or new only changes to taxi here, and its throttle follows on the next
// pass.
void Motion::updateGroundThrottle() {
    const bool rotorcraft = a.identity.category == AircraftCategory::rotorcraft;
    const PositionSample& s0 = a.samples.at(0);
    const PositionSample& s1 = a.samples.at(1);
    if (a.motionState == MotionState::airborne || a.motionState == MotionState::parked ||
        a.motionState == MotionState::newAc) {
        a.setMotionState(MotionState::taxi);
    } else if (!a.takeOffRun) {
        if (a.landingRoll) endLandingRoll();
        else a.setThrottle(rotorcraft ? 4 : 0);
    } else {
        a.setThrottle(rotorcraft ? 4 : gf_takeOffThrottleIndex(s0.groundSpeed, s1.groundSpeed));
    }
    // Tested after endLandingRoll, which may have just ended the roll; the windows then shrink in
    // the same pass.
    if (!a.landingRoll && !a.takeOffRun) shrinkWindows();
    if (a.flareStage == 0 && a.motionState != MotionState::takeOff) {
        a.pitch = a.identity.staticPitch;
        a.bank = 0;
        a.pitchStep = a.bankStep = 0;
    }
    // Takes the curve from 0 to 1 within the segment: 500 ticks give a step of 0.002.
    if (curvePrepared()) a.curveParamStep = 1 / ticksToNextSample();
    // Negative during the pushback, since the aircraft then moves backwards.
    a.groundSpeed = a.motionState == MotionState::pushbackTurn ? -s1.groundSpeed : s1.groundSpeed;
    checkLiftOff();
}

// The tests run from the highest index down and either speed is enough: 18 now and 26 next gives
// 2, because the next speed has reached 25.
std::int32_t gf_takeOffThrottleIndex(double g0, double g1) {
    if (g0 >= 25 || g1 >= 30) return 4;
    if (g0 >= 20 || g1 >= 25) return 2;
    if (g0 >= 15 || g1 >= 20) return 1;
    return 0;
}

// Starts the climb when all samples ahead climb faster than 256 ft/min, or when they are all
// airborne and at rotation speed. Below 43 kt at the front sample neither is tried.
void Motion::checkLiftOff() {
    if (!a.takeOffRun || a.motionState == MotionState::takeOff || a.samples.at(0).groundSpeed < 43) return;
    const bool allClimb =
        std::all_of(a.samples.begin() + 1, a.samples.end(), [](const PositionSample& s) { return s.verticalRate > 256; });
    if (allClimb) {
        if (isAirborneAhead()) {
            double rise = a.samples.at(1).altitude - a.altitude;
            // Keeps the step positive when the next sample is no higher than the aircraft.
            if (rise <= 0.1) rise = 0.1;
            a.climbStep = rise / ticksToNextSample();
        } else {
            a.climbStep = a.identity.maxClimbStep;
        }
        startClimb();
    } else if (isAtRotationSpeed() && isAirborneAhead()) {
        a.climbStep = a.identity.maxClimbStep;
        startClimb();
    }
}

} // namespace kiv
