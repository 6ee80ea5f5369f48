/*
 * Turns traffic records into live aircraft and track points. A record, taken from the hand-over
 * slot or passed in by the installed handler, is first offered to the aircraft in liveAcList by
 * hexid; if none claims it and no aircraft has the same callsign and type, its type is completed
 * and a new aircraft may be created. A claimed record is filtered by time, speed and density, then
 * merged into the identity, which can start a respawn, and finally judged by the motion state
 * before its point joins the queue. Due times in that queue must rise from point to point.
 */
#include "traffic/aircraft/traffic_intake.hpp"

#include "aircraftdata/dbase.hpp"
#include "aircraftdata/regcode_table.hpp"
#include "core/log.hpp"
#include "core/parameters/parameter_table.hpp"
#include "traffic/aircraft/aircraft_removal.hpp"
#include "traffic/aircraft/airport_seam.hpp"
#include "traffic/aircraft/live_traffic_state.hpp"
#include "traffic/aircraft/sample_checks.hpp"
#include "traffic/motion/motion_driver.hpp"
#include "traffic/realtraffic/traffic_handover.hpp"
#include "traffic/simlink/sim_ids.hpp"

#include <algorithm>
#include <cmath>
#include <exception>

#include <fmt/format.h>

namespace kiv {

namespace {

constexpr double airThinning_nm = 0.2429805615550756;    // 450 m
constexpr double groundThinning_nm = 0.010799136069114472; // 20 m

// |a - b| of two tracks in degrees, 0..180.
double trackDifference(double a, double b) {
    double d = std::fmod(std::abs(a - b), 360.0);
    return d > 180 ? 360 - d : d;
}

// True when one speed is ten or more times the other, or one is at most 5 knots and the other at
// least 80: 6 to 60 and 4 to 80 are jumps, 4 to 70 is not.
bool speedJump(double vA, double vR) {
    return (vA > 5 && vR >= 10 * vA) || (vR > 5 && vA >= 10 * vR) || (vA <= 5 && vR >= 80) || (vR <= 5 && vA >= 80);
}

// A report on a straight, steady track too soon after the last one: samples are thinned to
// one per 450 m in the air and one per 20 m on the ground.
bool tooDense(const PositionSample& last, const PositionSample& next, double dt) {
    const double vR = next.groundSpeed;
    const double turn = trackDifference(next.track, last.track);
    // dt is in seconds. At 450 knots the aircraft covers 0.125 nm a second, so reports within
    // about 1.9 s of the last one are too dense; at 120 knots or below none is.
    if (next.airborne) return vR > 120 && turn <= 1 && dt <= airThinning_nm / (vR / 3600);
    if (vR > 30 || turn > 2) return false;
    // At 10 knots the limit is about 3.9 s. The zero speed is handled apart to avoid the division,
    // and 15 s caps the wait for slow movers.
    return dt <= (vR == 0 ? 15.0 : std::min(groundThinning_nm / (vR / 3600), 15.0));
}

bool categoryWanted(AircraftCategory category) {
    switch (category) {
    case AircraftCategory::buzjets:
    case AircraftCategory::large:
    case AircraftCategory::heavy: return true;
    case AircraftCategory::light: return LIGHT_AIRCRAFT.current.load();
    case AircraftCategory::highPerf: return HIGH_PERF_AIRCRAFT.current.load();
    case AircraftCategory::rotorcraft: return HELICOPTERS.current.load();
    }
    return false;
}

void takeIfNew(std::string& target, const std::string& source) {
    if (!source.empty() && source != target) target = source;
}

// Setting takeOffRun also keeps addSample from coming here again for the next airborne sample.
void takeOffFromLandingRoll(LiveAircraft& aircraft) {
    aircraft.motionState = MotionState::taxi; // a go-around: the state left is not kept
    aircraft.takeOffRun = true;
    aircraft.setThrottle(3);
    if (aircraft.identity.category != AircraftCategory::rotorcraft)
        gf_queueSimEvent(aircraft.objectId, simid::spoilers, 16383);
    aircraft.setFlaps(1);
    aircraft.approach = false;
    aircraft.towedCheck = false;
    aircraft.climbConfigured = false;
    gf_setAcLights(aircraft.objectId, LightSet{1, 1, 1, 1, 1, 1, 0});
    aircraft.lagWindow = 3000;
    aircraft.leadWindow = 5000;
}

// Engine start at the stand: the new sample shows the aircraft leaving (true) or still there.
bool leavesAfterEngineStart(LiveAircraft& aircraft, PositionSample& sample) {
    const double a = gf_distanceNm(aircraft.position(), {sample.latitude, sample.longitude});
    const double halfSpan = aircraft.identity.halfSpan;
    // With a half span of 18 m, a report 60 m away is past 49.5 m and counts if it is also further
    // than the last refused one; beyond 108 m it counts by itself.
    if ((a > 2.75 * halfSpan && a > aircraft.engineStartDistance) || a > 6 * halfSpan) {
        sample.stopped = false;
        if (aircraft.extendBudget > 0) lf_feedTakesOver(aircraft);
        aircraft.pushbackTurnKnown = false;
        aircraft.pushbackCountdown = 0;
        aircraft.setMotionState(MotionState::taxi);
        // The stand is left: it no longer counts as occupied by this aircraft.
        gf_setStandOccupied(aircraft.standId, false);
        // The stand data are cleared after the release above, which still needs standId.
        aircraft.standPos = {};
        aircraft.standHeading = 0;
        aircraft.standId = 0;
        aircraft.cargoStand = false;
        aircraft.holding = false;
        return true;
    }
    // The hold starts with the first refused report; later ones keep its start tick.
    if (!aircraft.holding) {
        aircraft.holding = true;
        aircraft.holdStartTick = gf_tick();
    }
    aircraft.engineStartDistance = a;
    return false;
}

// The checks of the motion state; false drops the sample.
bool acceptedInState(LiveAircraft& aircraft, PositionSample& sample) {
    switch (aircraft.motionState) {
    case MotionState::newAc: return isStopSample(aircraft, sample);
    case MotionState::parking:
    case MotionState::parked:
        // Relies on the order of the LifeState values: a stand aircraft not yet at inSim takes no
        // reports, as checkAtStand works on one that is in the simulator.
        return aircraft.lifeState >= LifeState::inSim && checkAtStand(aircraft, sample);
    case MotionState::pushbackTurn:
        // During the turn no report joins the track; at countdown 2 it just tells the side to turn
        // to, right for a positive angle from the present heading.
        if (!STRAIGHT_PBS_ONLY.current.load() && aircraft.pushbackCountdown == 2) {
            std::optional<double> h = sample.heading;
            // A track of exactly 0 is treated as not reported, so the side then stays as it was.
            if (!h && sample.track != 0) h = sample.track * degreesToRadians;
            if (h) {
                aircraft.pushbackTurnRight = gf_angleDiff(aircraft.heading, *h) > 0;
                aircraft.pushbackTurnKnown = true;
            }
        }
        return false;
    case MotionState::engineStart: return leavesAfterEngineStart(aircraft, sample);
    default:
        if (aircraft.approach || aircraft.landingRoll) return checkNewSample(aircraft, sample);
        // isStopSample runs first and may rewrite the sample, so resumeAfterStop judges the
        // rewritten position; it is asked just while the motion is extending the track.
        return isStopSample(aircraft, sample) && (aircraft.extendBudget <= 0 || resumeAfterStop(aircraft, sample));
    }
}

} // namespace

void lf_handleUdpMessages() {
    try {
        // The mutex stays held while the records are processed, so whoever posts to the slot waits
        // for that long.
        const std::lock_guard lock(trafficHandOverMutex);
        for (int taken = 0; taken < 2 && !trafficSlot.empty(); ++taken) {
            // Records come from the back of the slot, two at most per call. Each is removed before
            // it is processed, so one that throws is not tried again.
            TrafficRecord record = std::move(trafficSlot.back());
            trafficSlot.pop_back();
            lf_processTrafficRecord(record);
        }
    } catch (const std::exception& e) {
        gf_log(fmt::format("{}: {}", "lf_handleUdpMessages", e.what()));
        throw;
    }
}

void gf_installTrafficIntake(bool install) {
    if (!install) {
        gf_setTrafficIntake({});
        return;
    }
    gf_setTrafficIntake([](const TrafficRecord& record) {
        // Processing fills in the type and other fields, so the handler works on a copy and leaves
        // the caller's record as it was.
        TrafficRecord copy = record;
        lf_processTrafficRecord(copy);
    });
}

void lf_processTrafficRecord(TrafficRecord& record) {
    // A hexid match ends the search even if the report is then dropped; otherwise a refused report
    // would create a second aircraft.
    for (LiveAircraft& aircraft : liveAcList)
        if (lf_matchLiveAc(aircraft, record)) return;
    if (!record.callsign.empty() &&
        std::any_of(liveAcList.begin(), liveAcList.end(), [&](const LiveAircraft& aircraft) {
            return aircraft.identity.callsign == record.callsign && aircraft.identity.type == record.type;
        }))
        return; // the same flight under another hexid
    completeType(record);
}

// True means that the record belongs to this aircraft, not that its sample was used.
bool lf_matchLiveAc(LiveAircraft& aircraft, const TrafficRecord& record) {
    if (aircraft.identity.hexid != record.hexId) return false;
    // The queue of an aircraft being respawned or removed is left alone.
    if (aircraft.lifeState == LifeState::respawning || aircraft.lifeState == LifeState::removing) return true;
    if (!aircraft.samples.empty()) {
        const PositionSample& last = aircraft.samples.back();
        const double dt = record.reportTime - aircraft.lastReportTime;
        // Also drops reports older than the last one, as dt is then negative.
        if (record.reportTime == aircraft.lastReportTime || dt <= 1) return true;
        if (speedJump(last.groundSpeed, record.sample.groundSpeed)) return true;
        // Dropped reports leave lastReportTime alone, so dt grows until one passes: at 450 knots
        // with a report every 1.5 s, every second one is kept. While the track is being extended
        // nothing is thinned, so the feed can take over early.
        if (aircraft.extendBudget <= 0 && tooDense(last, record.sample, dt)) return true;
    }
    if ((aircraft.lifeState != LifeState::buffered || isClearOfParkElevation(record)) &&
        mergeReport(aircraft, record)) {
        // Set before addSample, so a sample refused there still moves the time on.
        aircraft.lastReportTime = record.reportTime;
        addSample(aircraft, record.sample);
    }
    return true;
}

// False within 120 ft of the park airport's elevation: at 400 ft, altitudes from 280 to 520 are
// refused and 521 passes. Altitudes of 0 or less, or from 10000 up, pass without a comparison.
bool isClearOfParkElevation(const TrafficRecord& record) {
    const double altitude = record.sample.altitude;
    if (altitude <= 0 || altitude >= 10000) return true;
    const ParkAirportView park = gf_parkAirportView();
    return !park.set || std::abs(altitude - park.elevationFt) > 120;
}

void completeType(TrafficRecord& record) {
    if (record.type.empty()) record.type = gf_regcodeModel(record.registration);
    // An unknown type is replaced by the model listed for the registration; without one the record
    // is dropped and no aircraft is made.
    if (!gf_isKnownModel(record.type)) {
        std::string model = gf_regcodeModel(record.registration);
        if (model.empty()) return;
        record.type = std::move(model);
    }
    newLiveAc(record);
}

void newLiveAc(TrafficRecord& record) {
    if (!categoryWanted(gf_modelCategory(record.type))) return;
    if (!isClearOfParkElevation(record)) return;
    // These fields are set before the identity is built from the record.
    record.secondCallsign = record.callsign;
    record.spare.clear();
    record.flag = false;
    AircraftIdentity identity = gf_makeAircraftIdentity(record);
    identity.hexid = record.hexId;
    gf_applyLiveMotionLimits(identity);
    liveAcList.emplace_back(record.sample, identity, record.reportTime);
}

// Merges the names and route and returns false when the report's sample must not be added. In a
// take-off run or approach the identity is left untouched; a buffered aircraft takes new names
// freely, as it needs no respawn.
bool mergeReport(LiveAircraft& aircraft, const TrafficRecord& record) {
    if (aircraft.takeOffRun || aircraft.approach) return true;
    if (aircraft.lifeState == LifeState::buffered) {
        mergeNames(aircraft, record);
        return true;
    }
    if (aircraft.lifeState != LifeState::inSim || aircraft.motionState == MotionState::pushbackTurn ||
        aircraft.extendBudget > 0)
        return true;
    AircraftIdentity& identity = aircraft.identity;
    const bool routeKept = mergeRouteChange(aircraft, record);
    if (identity.registration.empty()) identity.registration = record.registration;
    // A callsign that merely repeats the registration is not a change.
    if (!record.callsign.empty() && record.callsign != identity.callsign && record.callsign != identity.registration) {
        identity.callsign = record.callsign;
        identity.secondCallsign = record.callsign;
        identity.spare.clear();
        // A trailing '_' marks a ghost. A real callsign clears its ghost, while a ghost whose real
        // flight is present loses this report.
        if (identity.callsign.back() != '_')
            removeGhost(identity.callsign);
        else if (lf_hasNonGhost(identity.callsign))
            return false;
    } else if (routeKept) {
        return true;
    }
    if (!GUID_CHANGES.current.load()) return true;
    if (LOG.current.load()) gf_log(fmt::format("          {} respawns", identity.shortText()));
    // The new identity needs a new simulator object. The respawn rebuilds the front of the queue
    // itself, so this report's sample is not added.
    liveryRespawn(aircraft);
    return false;
}

void mergeNames(LiveAircraft& aircraft, const TrafficRecord& record) {
    mergeRoute(aircraft, record);
    takeIfNew(aircraft.identity.callsign, record.callsign);
    takeIfNew(aircraft.identity.registration, record.registration);
}

void mergeRoute(LiveAircraft& aircraft, const TrafficRecord& record) {
    takeIfNew(aircraft.identity.destination, record.destination);
    takeIfNew(aircraft.identity.origin, record.origin);
}

// True when the route stands as it was, false when an end was filled in or the route replaced;
// mergeReport takes false as a reason to respawn.
bool mergeRouteChange(LiveAircraft& aircraft, const TrafficRecord& record) {
    AircraftIdentity& identity = aircraft.identity;
    bool filled = false;
    if (identity.destination.empty() && !record.destination.empty()) {
        identity.destination = record.destination;
        filled = true;
    }
    if (identity.origin.empty() && !record.origin.empty()) {
        identity.origin = record.origin;
        filled = true;
    }
    const bool allKnown = !identity.destination.empty() && !identity.origin.empty() && !record.destination.empty() &&
                          !record.origin.empty();
    // Both ends must differ: with A to B stored, a report of A to C is ignored and B to C replaces
    // it.
    if (allKnown && identity.destination != record.destination && identity.origin != record.origin) {
        const ParkAirportView park = gf_parkAirportView();
        // A flight out of the park airport reported back toward it keeps its route.
        if (!park.iata.empty() && identity.origin == park.iata && record.destination == park.iata) return !filled;
        identity.destination = record.destination;
        identity.origin = record.origin;
        // A new flight on the ground starts over in taxi with its present heading as the target,
        // unless it is at or entering a stand.
        if (aircraft.onGround && aircraft.motionState != MotionState::parking &&
            aircraft.motionState != MotionState::parked) {
            aircraft.setMotionState(MotionState::taxi);
            aircraft.targetCourse = aircraft.heading;
        }
        return false;
    }
    return !filled;
}

void addSample(LiveAircraft& aircraft, PositionSample sample) {
    auto& samples = aircraft.samples;
    // More than 200 queued points means that the aircraft no longer works off its track, so it is
    // removed.
    if (samples.size() > 200) {
        gf_removeAc(aircraft);
        return;
    }
    // The distance runs from the front point to the new one, in metres. A holding aircraft whose
    // feed has moved this far is removed instead of following.
    if (aircraft.holding && !samples.empty() &&
        gf_distanceNm({samples.front().latitude, samples.front().longitude}, {sample.latitude, sample.longitude}) *
                1852 >
            HOLDING_THRESHOLD_METERS.current.load()) {
        aircraft.holding = false;
        aircraft.holdStartTick = 0;
        gf_removeAc(aircraft);
        return;
    }
    // The first point skips the state checks, which read samples.back() and need a point there.
    if (samples.empty()) {
        samples.push_back(sample);
        return;
    }
    if (!acceptedInState(aircraft, sample)) return;
    if (samples.empty()) { // the checks may have cut the track back
        samples.push_back(sample);
        return;
    }
    if (!sample.airborne && samples.back().stopped) {
        if (sample.stopped) {
            // In a queue of nothing but stops, the front stays and the new one is appended below,
            // so a long stay holds two points.
            if (std::all_of(samples.begin(), samples.end(), [](const PositionSample& s) { return s.stopped; }))
                samples.resize(1);
        } else {
            removeSmallStop(aircraft, sample);
        }
    }
    const PositionSample& last = samples.back();
    // Keeps due times strictly rising: after 5000, a sample due at 4990 becomes 5001. This must
    // follow the stop removal, which may change the last point.
    if (sample.dueTick <= last.dueTick) sample.dueTick = last.dueTick + 1;
    if (aircraft.lifeState == LifeState::inSim && aircraft.onGround && !aircraft.takeOffRun) {
        // A go-around needs two airborne points in a row. From taxi, one airborne point or two in
        // a row at 43 knots or more start the take-off run.
        if (aircraft.landingRoll && last.airborne && sample.airborne)
            takeOffFromLandingRoll(aircraft);
        else if (aircraft.motionState == MotionState::taxi &&
                 (sample.airborne || (sample.groundSpeed >= 43 && last.groundSpeed >= 43)))
            startTakeOffRun(aircraft);
    }
    samples.push_back(sample);
    // With two stops queued, the older is made due on the next tick, whatever time the stay began.
    if (samples.size() == 2 && samples[0].stopped && samples[1].stopped) {
        samples[0].dueTick = gf_tick() + 1;
        samples[0].groundSpeed = samples[1].groundSpeed;
    }
}

// Prepares the track so that the aircraft can be created again where it is now, then queues the
// old object for removal.
void liveryRespawn(LiveAircraft& aircraft) {
    try {
        auto& samples = aircraft.samples;
        // On an empty queue at() throws before anything is changed; the error is logged and the
        // aircraft keeps its life state.
        PositionSample copy = samples.at(0);
        PositionSample& front = samples.front();
        if (aircraft.motionState == MotionState::parked) {
            // Shrinking a deque from the end, and push_front below, leave the reference to the
            // front point valid.
            samples.resize(1);
            front.stopped = true;
            front.track = aircraft.heading * radiansToDegrees;
            copy.stopped = true;
        } else {
            // The copy takes the aircraft's present place and goes ahead of the old front, so the
            // new object starts there and then carries on along the track.
            copy.latitude = aircraft.latitude;
            copy.longitude = aircraft.longitude;
            copy.bank = aircraft.bank;
            copy.altitude = aircraft.altitude;
            front.stopped = front.latitude == aircraft.latitude && front.longitude == aircraft.longitude;
        }
        copy.dueTick = gf_tick() + 1;
        samples.push_front(copy);
        // From here on lf_matchLiveAc ignores reports for this aircraft until its life state
        // changes.
        aircraft.lifeState = LifeState::respawning;
        aircraft.respawnHeading = aircraft.heading;
        aircraft.hasRespawnHeading = true;
        acRemovalQueue.push_back(aircraft.objectId);
    } catch (const std::exception& e) {
        gf_logMarked(fmt::format("{}: {}", "liveryRespawn", e.what()));
    }
}

} // namespace kiv
