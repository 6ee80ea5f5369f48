// The motion driver: the step from one reported point to the next (nextPosMain, nextPos),
// the tick integration (moveOneTick) and the timing rules every motion step uses.

#include "traffic/aircraft/aircraft_records.hpp"
#include "traffic/aircraft/aircraft_removal.hpp"
#include "traffic/motion/motion_driver.hpp"
#include "traffic/motion/motion_internal.hpp"
#include "traffic/motion/motion_tables.hpp"

#include "core/log.hpp"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <limits>
#include <unordered_map>

namespace kiv {

namespace {

// A failing motion step is logged this many times per aircraft; at this many failures in
// a row the aircraft is removed.
constexpr std::int32_t maxLoggedMotionFailures = 3;
constexpr std::int32_t motionFailuresBeforeRemoval = 3;

// Failed motion steps in a row, by hexid; an entry goes with the next good step.
std::unordered_map<std::uint32_t, std::int32_t> motionFailures;

double lf_wrapTwoPi(double angle) {
    if (angle >= twoPi) return angle - twoPi;
    if (angle < 0) return angle + twoPi;
    return angle;
}

} // namespace

void gf_forgetMotionFailures(std::uint32_t hexid) {
    if (!motionFailures.empty()) motionFailures.erase(hexid);
}

void gf_clearMotionFailures() { motionFailures.clear(); }

std::size_t gf_motionFailureCount() { return motionFailures.size(); }

// --- timing ---

std::int32_t gf_segmentTicks(double distance_nm, double speed_kt) {
    // One mile at 120 knots gives 3000 ticks. Zero speed over a real distance gives infinity,
    // which the cap below turns into 1e9 before the cast to 32 bits; zero over zero gives NaN,
    // which fails the negated test and gets the minimum.
    const double ticks = std::round(distance_nm * motion::ticksPerHour / speed_kt);
    if (!(ticks >= motion::minSegmentTicks)) return motion::minSegmentTicks; // NaN too
    return ticks > 1e9 ? 1000000000 : static_cast<std::int32_t>(ticks);
}

// A due tick that is near or already past yields the minimum, so callers can divide by the result.
double Motion::ticksToNextSample() const {
    const double ticks = static_cast<double>(a.samples.at(1).dueTick) - gf_motionNow();
    return ticks < motion::minSegmentTicks ? motion::minSegmentTicks : ticks;
}

// Equal or reversed due ticks also give the minimum, which keeps the gap usable as a divisor.
static std::int32_t lf_dueGap(const PositionSample& s0, const PositionSample& s1) {
    const std::int32_t gap = s1.dueTick - s0.dueTick;
    return gap < motion::minSegmentTicks ? motion::minSegmentTicks : gap;
}

double Motion::speedToNext() const {
    const PositionSample& s0 = a.samples.at(0);
    const PositionSample& s1 = a.samples.at(1);
    // When neither sample carries a speed, it is derived from distance and time: 0.01 nm over 300
    // ticks is 12 knots. The floor of 1 keeps a later division by this speed finite. If only one
    // speed is zero, the plain average is used, so 0 and 10 give 5.
    if (s0.groundSpeed == 0 && s1.groundSpeed == 0) {
        const double speed = gf_distanceNm(samplePos(s0), samplePos(s1)) * motion::ticksPerHour / lf_dueGap(s0, s1);
        return speed < 1 ? 1 : speed;
    }
    return (s0.groundSpeed + s1.groundSpeed) / 2;
}

double Motion::headingChangeToNext() const {
    // The turn is measured from the current heading to the course beyond the next sample, so
    // without a third sample there is none to report.
    if (a.samples.size() < 3) return 0;
    const double course = samplePos(a.samples.at(1)).bearingTo(samplePos(a.samples.at(2)));
    return gf_angleDiff(a.heading, course);
}

// Holds the planned arrival near the reported time. With 5000 reported and both windows at 1000,
// an arrival at 7000 becomes 6000 and one at 3500 becomes 4000; the result is never earlier than
// now. With a positive extension budget the windows are skipped and the arrival counts as planned.
void Motion::setNextSampleTime(std::int32_t steps) {
    const std::int32_t now = gf_motionNow();
    PositionSample& next = a.samples.at(1);
    const std::int32_t arrival = now + steps;
    if (a.extendBudget > 0) {
        next.dueTick = std::max(arrival, now);
        return;
    }
    const std::int32_t reported = next.dueTick;
    std::int32_t due = arrival > reported + a.leadWindow ? reported + a.leadWindow : std::max(arrival, reported - a.lagWindow);
    next.dueTick = std::max(due, now);
}

// Takes 100 ticks off a widened window per call and stops at the base: 3000 becomes 2900, and 1050
// becomes 1000. Windows at or below the base stay as they are.
void Motion::shrinkWindows() {
    if (a.lagWindow > motion::baseWindow) a.lagWindow = std::max(a.lagWindow - 100, motion::baseWindow);
    if (a.leadWindow > motion::baseWindow) a.leadWindow = std::max(a.leadWindow - 100, motion::baseWindow);
}

void Motion::setWindows(std::int32_t lag, std::int32_t lead) {
    a.lagWindow = lag;
    a.leadWindow = lead;
}

void Motion::adaptStepRate() {
    const PositionSample& s0 = a.samples.at(0);
    const PositionSample& s1 = a.samples.at(1);
    std::int32_t steps = 0;
    if (s1.stopped) {
        // A stop has no distance to derive a duration from, so the gap between the two due ticks
        // decides, counted from the front sample and reduced by the time already gone.
        steps = std::max(s0.dueTick + lf_dueGap(s0, s1) - gf_motionNow(), motion::minSegmentTicks);
    } else {
        // adaptTurnRate scales the rate in place; starting from the base rate each time keeps one
        // segment's scaling from piling up on the next.
        a.identity.turnRate = a.identity.baseTurnRate;
        const double distance_nm = gf_distanceNm(samplePos(s0), samplePos(s1));
        steps = gf_segmentTicks(distance_nm, speedToNext());
        if (curvePrepared() || a.turnOnSpot) adaptTurnRate(steps, distance_nm);
    }
    setNextSampleTime(steps);
}

// The turn rate of a curve or a turn on the spot, fitted to the ticks the segment takes.
void Motion::adaptTurnRate(std::int32_t steps, double distance_nm) {
    const double g = a.turnOnSpot ? a.turnOnSpotAngle : a.curveAngle; // degrees
    // Angle, distance and rate all end up as divisors below, so a zero in one of them leaves the
    // turn rate untouched.
    if (g == 0 || distance_nm == 0 || a.identity.turnRate == 0) return;
    const double h = std::max(1.0, std::round(g / a.identity.turnRate / 100));
    const double m = steps / h;
    if (g <= 45) {
        if (m >= 1.2) {
            const double x = std::min({m * 10 / g, m * 30 / (distance_nm * motion::metresPerNm), m});
            a.identity.turnRate /= x;
        } else {
            a.identity.turnRate /= m;
        }
    } else {
        // The angle is capped at 90 before the division, so the factor never exceeds 3.
        a.identity.turnRate *= std::min(m, std::min(90.0, g) / 30);
        // Sharp turns may drift farther from the reported time. The maximum only widens the
        // windows, so a larger one set earlier survives; shrinkWindows brings them back later.
        if (g >= 90) setWindows(std::max(a.lagWindow, 2000), std::max(a.leadWindow, 2000));
    }
}

void Motion::checkSpeedChange() {
    const PositionSample& s0 = a.samples.at(0);
    const PositionSample& s1 = a.samples.at(1);
    // Without a positive speed on either side there is no reported change to smooth.
    if (!(s0.groundSpeed > 0) && !(s1.groundSpeed > 0)) return;
    // Both conditions must hold: 10 to 20 knots over 150 m gets a middle sample, the same change
    // over 80 m does not.
    if (std::abs(s0.groundSpeed - s1.groundSpeed) > 5 &&
        gf_distanceNm(samplePos(s0), samplePos(s1)) * motion::metresPerNm >= 100)
        insertMidSample();
}

// --- the motion step ---

bool Motion::curvePrepared() const {
    // NaN in the control point marks "no curve"; clearCurve writes it, and moveOneTick picks
    // between curve and straight line by this test.
    return !std::isnan(a.curve.controlEast_m) && !std::isnan(a.curve.controlNorth_m);
}

void Motion::clearCurve() {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    a.curve.t0 = a.curve.t1 = nan;
    a.curve.controlEast_m = a.curve.controlNorth_m = nan;
    a.curveParam = 0;
}

void Motion::nextPosMain() {
    try {
        // Dropping a sample or extending the track changes the buffer, so its size is tested again
        // before nextPos may rely on a sample at index 1.
        for (;;) {
            if (a.samples.size() >= 2) {
                // An aircraft in the air that cannot hover must not be led to a standstill. Only
                // the stopped sample goes; the front one stays as the start of the segment.
                if (!a.onGround && a.samples.at(1).stopped && a.identity.category != AircraftCategory::rotorcraft) {
                    a.samples.erase(a.samples.begin() + 1);
                    continue;
                }
                nextPos();
                // One good step ends the run of failures. The emptiness test spares the lookup in
                // the usual case.
                if (!motionFailures.empty()) motionFailures.erase(a.identity.hexid);
                return;
            }
            if (extendStream()) continue;
            // The learning reads position and identity from the aircraft, so it has to come before
            // the removal.
            if (a.motionState != MotionState::parked) motionAirportCalls.learnSoftParkPos(a, a.motionState != MotionState::airborne);
            gf_removeAc(a);
            return;
        }
    } catch (const std::exception& e) {
        onMotionFailure(e);
    }
}

// A step that fails is not tried again on every tick: its front sample is dropped, and an
// aircraft whose steps keep failing is removed. Only the first failures are logged.
void Motion::onMotionFailure(const std::exception& e) {
    // A first failure creates the entry at zero and raises it to 1. The third in a row is still
    // logged and then removes the aircraft.
    const std::int32_t failures = ++motionFailures[a.identity.hexid];
    if (failures <= maxLoggedMotionFailures) gf_logMarked(fmt::format("{}: {}", "nextPosMain", e.what()));
    // With fewer than two samples, dropping the front would leave nothing to start from, so the
    // aircraft goes at once.
    if (failures >= motionFailuresBeforeRemoval || a.samples.size() < 2) {
        motionFailures.erase(a.identity.hexid);
        gf_removeAc(a);
        return;
    }
    a.samples.pop_front();
}

void Motion::nextPos() {
    try {
        // The last segment's curve must be gone before the new segment is set up, or moveOneTick
        // would go on following it.
        clearCurve();
        {
            const PositionSample& s0 = a.samples.at(0);
            PositionSample& s1 = a.samples.at(1);
            // Two equal positions have no bearing between them; treating the sample as a stop
            // keeps the previous target course.
            if (!s1.stopped && s1.latitude == s0.latitude && s1.longitude == s0.longitude) s1.stopped = true;
            if (!s1.stopped) a.targetCourse = samplePos(s0).bearingTo(samplePos(s1));
        }
        if (a.onGround) nextPosGround();
        else nextPosAir();
        // Looked up afresh after the ground or air step, so a sample changed or inserted there is
        // the one used.
        const PositionSample& next = a.samples.at(1);
        if (next.stopped) {
            a.latitudeStep = a.longitudeStep = 0;
            if (!a.landingRoll && !a.takeOffRun) shrinkWindows();
        } else {
            const double ticks = ticksToNextSample();
            // The steps start from the aircraft's actual position, not the front sample, so
            // leftover error is spread over the segment without a jump: 0.001 degrees over 200
            // ticks is 0.000005 per tick.
            a.latitudeStep = (next.latitude - a.latitude) / ticks;
            a.longitudeStep = (next.longitude - a.longitude) / ticks;
            if (a.onGround) updateGroundThrottle();
            else updateAirborne();
        }
        // Must come last, as the code above addresses the next sample by index 1. That sample now
        // becomes the front, and its due tick starts the following step.
        a.samples.pop_front();
    } catch (const std::exception& e) {
        gf_logMarked(fmt::format("{}: {} {}, sz:{}", "nextPos", e.what(), a.identity.identityText(), a.samples.size()));
        // Passed on so that nextPosMain can count the failure and drop the front sample.
        throw;
    }
}

// --- one tick ---

void Motion::followHeading(double target) {
    const double h = a.heading * radiansToDegrees;
    const double t = target * radiansToDegrees;
    if (std::abs(h - t) <= 0.5) return;
    // Picks the shorter way round, across north too: from 350 to 10 it turns right, since 10 is
    // below 170; from 90 to 300 it turns left, since 300 is beyond 270.
    const bool right = h <= 180 ? (t > h && t < h + 180) : (t >= h || t <= h - 180);
    a.heading = lf_wrapTwoPi(a.heading + (right ? a.identity.turnRate : -a.identity.turnRate));
}

void Motion::moveAlongCurve() {
    // The cap keeps the parameter short of 1 when the aircraft stays on the curve for more ticks
    // than planned.
    a.curveParam = std::min(a.curveParam + a.curveParamStep, 0.999999);
    LatLon position;
    double curveHeading = 0;
    if (!a.curve.positionAt(a.curveParam, position, curveHeading)) {
        // The curve cannot be followed: say so once and go on along the straight line to
        // the curve's end, which the position steps already lead to.
        gf_log(fmt::format("{} error in curve at index: {:.2F}", a.identity.callsign, a.curveParam));
        clearCurve();
        return;
    }
    a.latitude = position.lat;
    a.longitude = position.lon;
    // During pushback the aircraft travels tail first, so its nose points opposite to the curve's
    // direction.
    if (a.motionState == MotionState::pushbackTurn) curveHeading = lf_wrapTwoPi(curveHeading + pi);
    followHeading(curveHeading);
}

void Motion::moveOneTick() {
    const bool groundTaxiState = a.motionState == MotionState::pushbackTurn || a.motionState == MotionState::engineStart ||
                                 a.motionState == MotionState::taxi;
    if (curvePrepared()) {
        moveAlongCurve();
    } else {
        // Taxi states without a curve keep their heading unless they turn on the spot; parking
        // always steers to the target course, and other states add their fixed heading step.
        if ((groundTaxiState && a.turnOnSpot) || a.motionState == MotionState::parking) followHeading(a.targetCourse);
        else if (!groundTaxiState) a.heading = lf_wrapTwoPi(a.heading + a.headingStep);
        if (a.motionState != MotionState::engineStart) {
            a.latitude += a.latitudeStep;
            a.longitude += a.longitudeStep;
        }
    }
    moveAttitude();
    // Crossing the date line, 180.0001 becomes -179.9999.
    if (a.longitude > 180) a.longitude -= 360;
    else if (a.longitude < -180) a.longitude += 360;
}

void Motion::moveAttitude() {
    if (a.motionState == MotionState::takeOff) {
        climbOutTick();
        return;
    }
    // Called ahead of the branches so that a flare stage set there already shapes this tick.
    if (a.heightAboveGround <= 400 && a.approach && !a.onGround) flare();
    if (a.derotation) {
        a.pitch += a.pitchStep;
        // The step's sign tells from which side the pitch approaches its resting value; reaching
        // or passing it ends the derotation and snaps the pitch to that value.
        const bool settled = a.pitchStep >= 0 ? a.pitch >= a.identity.staticPitch : a.pitch <= a.identity.staticPitch;
        if (settled) {
            a.pitch = a.identity.staticPitch;
            a.pitchStep = a.bank = a.bankStep = 0;
            a.derotation = false;
            a.flareStage = 0;
        }
        a.bank += a.bankStep;
    } else if (a.flareStage != 0) {
        // Nose up is negative here, so the maximum acts as the upper limit of the flare pitch.
        a.pitch = std::max(a.pitch + a.pitchStep, motion::maxFlarePitch_rad);
        a.bank += a.bankStep;
        a.altitude += a.climbStep;
    } else if (a.onGround) {
        a.pitch = a.identity.staticPitch;
        a.bank = 0;
    } else {
        a.pitch += a.pitchStep;
        a.bank += a.bankStep;
        a.altitude += a.climbStep;
    }
}

} // namespace kiv

namespace kiv {

void nextPosMain(LiveAircraft& aircraft) { Motion{aircraft}.nextPosMain(); }
void moveOneTick(LiveAircraft& aircraft) { Motion{aircraft}.moveOneTick(); }
void startTakeOffRun(LiveAircraft& aircraft) { Motion{aircraft}.startTakeOffRun(); }
// Motion holds a mutable reference, so const is cast away here. The methods called this way are
// const, but that does not protect the aircraft behind the reference; they must not write to it.
bool isInUserFlightPath(const LiveAircraft& aircraft) {
    return Motion{const_cast<LiveAircraft&>(aircraft)}.isInUserFlightPath();
}
double ticksToNextSample(const LiveAircraft& aircraft) {
    return Motion{const_cast<LiveAircraft&>(aircraft)}.ticksToNextSample();
}
double speedToNext(const LiveAircraft& aircraft) { return Motion{const_cast<LiveAircraft&>(aircraft)}.speedToNext(); }
void setNextSampleTime(LiveAircraft& aircraft, std::int32_t steps) { Motion{aircraft}.setNextSampleTime(steps); }

} // namespace kiv
