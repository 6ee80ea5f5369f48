/*
 * Decides what a new report does to a live aircraft's queued track: refused, taken as reported,
 * rewritten as a stop, or taken after older points were cut. The tests compare the report with the
 * back of the queue and with the aircraft's present heading or stand, so the sample checks need at
 * least one queued point on entry. While extendBudget is above zero the motion supplies its own
 * points, and several accepting paths end that through widenWindows. Leaving a stand also frees it
 * and may record the departure.
 */
#include "traffic/aircraft/sample_checks.hpp"

#include "core/log.hpp"
#include "platform/clock.hpp"
#include "traffic/aircraft/aircraft_removal.hpp"
#include "traffic/aircraft/airport_seam.hpp"
#include "traffic/aircraft/live_traffic_state.hpp"

#include <cmath>
#include <exception>

#include <fmt/format.h>

namespace kiv {

namespace {

// In degrees: about 17 m of latitude, and less of longitude away from the equator.
constexpr double nearStop_deg = 0.00015;
constexpr double leaveStandRange_nm = 0.10799136069114472; // 200 m
constexpr double shortStopRange_nm = 0.011879049676025918; // 22 m

LatLon positionOf(const PositionSample& sample) { return {sample.latitude, sample.longitude}; }

bool samePosition(const PositionSample& a, const PositionSample& b) {
    return a.latitude == b.latitude && a.longitude == b.longitude;
}

// |heading - bearing from `from` to `to`| in degrees, 0..180.
double turnFromHeading_deg(double heading, const PositionSample& from, const PositionSample& to) {
    return std::abs(gf_angleDiff(heading, positionOf(from).bearingTo(positionOf(to)))) * radiansToDegrees;
}

// A zero extendBudget hands the track back to the feed. takeOffRun must already be set for the
// longer lead to be chosen.
void widenWindows(LiveAircraft& aircraft) {
    aircraft.extendBudget = 0;
    aircraft.lagWindow = 3000;
    aircraft.leadWindow = aircraft.takeOffRun ? 5000 : 3000;
}

// A stop is dropped in the air, for an aircraft in the simulator that is not on the ground,
// and when a take-off run goes on at `runSpeed` or more.
bool dropStop(const LiveAircraft& aircraft, const PositionSample& sample, const PositionSample& last,
              double runSpeed) {
    return sample.airborne || (aircraft.lifeState == LifeState::inSim && !aircraft.onGround) ||
           (aircraft.takeOffRun && sample.groundSpeed > 0 && last.groundSpeed >= runSpeed);
}

// The unsigned time since the front sample fell due, below the category's limit: a stay
// long enough to have been towed.
bool lf_isTowed(const LiveAircraft& aircraft) {
    std::uint32_t limit = 0;
    switch (aircraft.identity.category) {
    case AircraftCategory::heavy: limit = 360000; break;
    case AircraftCategory::large: limit = 150000; break;
    case AircraftCategory::buzjets: limit = 90000; break;
    default: return false;
    }
    const auto value = static_cast<std::uint32_t>(
        static_cast<std::int64_t>(gf_tick()) - aircraft.samples.front().dueTick + 60480000);
    return value < limit;
}

} // namespace

std::int64_t gf_nowFileTime() {
    return std::chrono::duration_cast<std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>>(
               platform::clock().utcNow().time_since_epoch())
        .count();
}

void lf_feedTakesOver(LiveAircraft& aircraft) {
    widenWindows(aircraft);
    // Whatever its old time, the front point falls due on the next tick; the later points keep
    // theirs.
    if (!aircraft.samples.empty()) aircraft.samples.front().dueTick = gf_tick() + 1;
}

bool isStopSample(LiveAircraft& aircraft, PositionSample& sample) {
    const PositionSample& last = aircraft.samples.back();
    sample.stopped = samePosition(sample, last);
    // A rotorcraft's report is kept whatever its position or speed, with stopped already set for
    // an exact repeat.
    if (aircraft.identity.category == AircraftCategory::rotorcraft) return true;
    if (sample.stopped) {
        if (dropStop(aircraft, sample, last, 30)) return false;
        sample.groundSpeed = 0;
        return true;
    }
    // Both axes must be within the limit. dropStop has to judge the report's own speed and
    // airborne flag before the copy below overwrites them.
    if (std::abs(sample.latitude - last.latitude) <= nearStop_deg &&
        std::abs(sample.longitude - last.longitude) <= nearStop_deg) {
        if (dropStop(aircraft, sample, last, 50)) return false;
        // The feed's jitter around a standing aircraft: it stands where it was, until this
        // report's time.
        const std::int32_t due = sample.dueTick;
        sample = last;
        sample.dueTick = due;
        sample.groundSpeed = 0;
        sample.stopped = true;
        return true;
    }
    // The position moved although the speed reads 0: in the air or on a take-off run this is
    // accepted if the last point was below 50 knots.
    if (sample.groundSpeed == 0 && (sample.airborne || aircraft.takeOffRun)) return last.groundSpeed < 50;
    return true;
}

bool resumeAfterStop(LiveAircraft& aircraft, PositionSample& sample) {
    // In the air, a bearing 100 degrees or more off the nose leaves the extension running; on the
    // ground the direction is not tested.
    if (!aircraft.onGround && turnFromHeading_deg(aircraft.heading, aircraft.samples.back(), sample) >= 100)
        return false;
    lf_feedTakesOver(aircraft);
    aircraft.holding = false;
    aircraft.holdStartTick = 0;
    return true;
}

bool checkNewSample(LiveAircraft& aircraft, PositionSample& sample) {
    auto& samples = aircraft.samples;
    if (samePosition(sample, samples.back())) return false;
    if (samples.size() >= 2) {
        // A new point behind the last queued one means the track overshot. At most two points are
        // cut and one remains, so samples.back() below stays valid.
        if (turnFromHeading_deg(aircraft.heading, samples.back(), sample) >= 90) {
            samples.pop_back();
            if (samples.size() >= 2 && turnFromHeading_deg(aircraft.heading, samples.back(), sample) >= 90)
                samples.pop_back();
        }
    } else {
        const double turn = turnFromHeading_deg(aircraft.heading, samples.front(), sample);
        if (aircraft.approach && turn >= 90) return false;
        if (aircraft.landingRoll && turn >= 150) {
            if (aircraft.extendBudget > 0) return false;
            // The lone front point is moved to where the aircraft is now, so the next leg starts
            // there instead of at a point that would turn it round.
            PositionSample here = samples.front();
            here.latitude = aircraft.latitude;
            here.longitude = aircraft.longitude;
            here.dueTick = gf_tick() + 1;
            samples.front() = here;
        }
    }
    if (aircraft.extendBudget > 0) widenWindows(aircraft);
    const PositionSample& last = samples.back();
    // Compared again, because the cuts above may have left a different last point.
    sample.stopped = samePosition(sample, last);
    // A gain to more than 40 knots is held at the last speed: after 60, a reported 70 becomes 60,
    // while after 30 a reported 38 stays.
    if (!sample.stopped && sample.groundSpeed > last.groundSpeed && sample.groundSpeed > 40)
        sample.groundSpeed = last.groundSpeed;
    return true;
}

// Follows the distance from the stand across reports: standFirstDistance is the baseline,
// standLastDistance the latest outward step and standApproachCount the number of such steps.
bool checkAtStand(LiveAircraft& aircraft, PositionSample& sample) {
    const double a = gf_distanceNm(aircraft.standPos, positionOf(sample));
    const double radius = aircraft.previousMotionState == MotionState::parking ? 2 * standRadius_nm : standRadius_nm;
    aircraft.reportedAtStand = true;
    bool leaving = false;
    if (a <= radius) {
        aircraft.parkedAt = gf_nowFileTime();
        // Zero means no distance was noted yet: this report sets the baseline and is dropped.
        if (aircraft.standLastDistance == 0) {
            aircraft.standFirstDistance = aircraft.standLastDistance = a;
            aircraft.standApproachCount = 0;
            aircraft.leaveStandPending = false;
            return false;
        }
        // Less than 3 m further out counts as jitter and leaves standLastDistance alone, so a slow
        // drift still adds up against the same mark.
        if (a < aircraft.standLastDistance + threeMetres_nm) {
            if (a <= aircraft.standLastDistance - threeMetres_nm) aircraft.standApproachCount = 0;
            aircraft.leaveStandPending = false;
            return false;
        }
        ++aircraft.standApproachCount;
        aircraft.standLastDistance = a;
        const double moved = a - aircraft.standFirstDistance;
        const double halfSpan = aircraft.identity.halfSpan;
        // With a half span of 18 m and a baseline of 2 m, reports at 6, 10 and 14 m leave on the
        // third, as 12 m is over half of 18; a single report at 25 m leaves at once.
        leaving = (aircraft.standApproachCount >= 3 && moved >= halfSpan / 2) || moved > halfSpan;
        if (!leaving) {
            aircraft.leaveStandPending = false;
            return false;
        }
    } else if (aircraft.motionState == MotionState::parking) {
        aircraft.setMotionState(MotionState::taxi);
        sample.stopped = false;
        return true;
    } else if (a > leaveStandRange_nm) {
        if (aircraft.lifeState != LifeState::inSim) return true;
        gf_removeAc(aircraft);
        return false;
    }
    sample.stopped = false;
    aircraft.leaveStandPending = true;
    // leaveStand tests motionState itself, so it must run before the state is changed here.
    if (aircraft.previousMotionState != MotionState::parked) {
        leaveStand(aircraft);
        if (aircraft.motionState != MotionState::parked) aircraft.setMotionState(MotionState::parked);
    }
    return true;
}

void leaveStand(LiveAircraft& aircraft) {
    if (aircraft.extendBudget > 0) {
        if (aircraft.motionState == MotionState::parked) {
            if (aircraft.towedCheck) {
                // Must come before the front point's due time is reset below, because lf_isTowed
                // reads the old one; clearing towedCheck makes this a single test.
                aircraft.towed = lf_isTowed(aircraft);
                aircraft.towedCheck = false;
            }
            aircraft.samples.front().dueTick = gf_tick() + 1;
        }
        widenWindows(aircraft);
    }
    if (!aircraft.identity.airline.empty() && aircraft.identity.cargo == aircraft.cargoStand)
        gf_learnStandOccupation(aircraft, true);
    gf_setStandOccupied(aircraft.standId, false);
}

void removeSmallStop(LiveAircraft& aircraft, const PositionSample& sample) {
    try {
        const auto& samples = aircraft.samples;
        if (samples.size() < 3) return;
        // Looks for the last moving point among the newest six. The caller has found the newest
        // one stopped, so k starts at 2; a longer stop is left in the track.
        for (std::size_t k = 2; k <= 6 && k <= samples.size(); ++k)
            if (!samples[samples.size() - k].stopped) {
                checkStops(aircraft, static_cast<int>(k), sample);
                return;
            }
    } catch (const std::exception& e) {
        gf_logMarked(fmt::format("{}: {}", "removeSmallStop", e.what()));
    }
}

void checkStops(LiveAircraft& aircraft, int n, const PositionSample& sample) {
    try {
        auto& samples = aircraft.samples;
        // An n beyond the queue's size makes at() throw, which ends in the log entry below with
        // the track unchanged.
        const PositionSample& q = samples.at(samples.size() - static_cast<std::size_t>(n));
        const double stop_s = (samples.back().dueTick - q.dueTick) / 100.0;
        // Ticks are 10 ms. With n = 3, q due at 1000 and the back at 2200, the stop took 12 s, so
        // its two points go and q stays. A longer stop goes too when the new sample is within 22 m
        // of q.
        if (stop_s < 15 || gf_distanceNm(positionOf(sample), positionOf(q)) <= shortStopRange_nm)
            samples.erase(samples.end() - (n - 1), samples.end());
    } catch (const std::exception& e) {
        gf_logMarked(fmt::format("{}: num:{} {}", "checkStops", n, e.what()));
    }
}

} // namespace kiv
