/*
 * Brings a live aircraft from its last taxi sample to a parked state and records which stands
 * aircraft use. A drive and a stop are first appended to the samples; when they run out, the
 * arrival step parks the aircraft, sends it back to taxi or removes it if the stand is taken. An
 * aircraft without a stand can instead be given a plausible one by soft learning. The aircraft's
 * stand id links it to the shared stand list, and a lookup that finds nothing is tolerated
 * throughout.
 */
#include "traffic/motion/stand_arrival.hpp"

#include "airfields/parking/park_airport.hpp"
#include "airfields/parking/park_airport_choice.hpp"
#include "airfields/parking/parked_aircraft.hpp"
#include "airfields/parking/stand_learning.hpp"
#include "airfields/parking/stand_lookup.hpp"
#include "core/log.hpp"
#include "core/parameters/parameter_table.hpp"
#include "traffic/aircraft/aircraft_records.hpp"
#include "traffic/aircraft/aircraft_removal.hpp"
#include "traffic/aircraft/live_traffic_state.hpp"
#include "traffic/aircraft/sample_checks.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace kiv {

namespace {

constexpr double ticksPerHour = 360000;
constexpr std::int32_t minimumDriveTicks = 100;
constexpr std::int32_t stopAfterDriveTicks = 50;
constexpr double atStand_nm = 0.0010799136069114472; // 2 m
constexpr double softLearningRange_nm = 5;
constexpr double softLearningHeight_ft = 2500;

} // namespace

void addStandSample(LiveAircraft& aircraft, const LatLon& stand, double heading) {
    if (aircraft.samples.empty()) return;
    // This reference points into the buffer, so it is used only before the new samples are
    // appended.
    PositionSample& last = aircraft.samples.back();
    const double speed = aircraft.identity.pushbackSpeed;
    const double distance = gf_distanceNm({last.latitude, last.longitude}, stand);
    // A drive of 0.05 nm at 5 knots takes 3600 ticks. Very short drives and a speed of zero get
    // the minimum of 100.
    const std::int32_t steps =
        std::max(minimumDriveTicks, speed > 0 ? static_cast<std::int32_t>(std::lround(distance * ticksPerHour / speed))
                                              : minimumDriveTicks);
    last.groundSpeed = speed;
    const bool atStand = last.latitude == stand.lat && last.longitude == stand.lon;
    const std::int32_t frontDue = aircraft.samples.front().dueTick;
    PositionSample drive;
    drive.latitude = stand.lat;
    drive.longitude = stand.lon;
    drive.bank = aircraft.bank;
    drive.altitude = aircraft.altitude;
    drive.groundSpeed = speed;
    drive.airspeed = speed;
    drive.track = heading * radiansToDegrees;
    drive.stopped = atStand;
    drive.adsbHeading = aircraft.samples.front().adsbHeading;
    // Both new due ticks count from the front sample: with the front due at 10000 and 3600 steps,
    // the drive is due at 13600 and the stop at 13650.
    drive.dueTick = frontDue + steps;
    PositionSample stop = drive;
    stop.groundSpeed = 0;
    stop.airspeed = 0;
    stop.stopped = true;
    stop.dueTick = frontDue + steps + stopAfterDriveTicks;
    aircraft.samples.push_back(drive);
    aircraft.samples.push_back(stop);
    aircraft.targetCourse = heading;
    // A positive budget means the track was living on its own samples. Back at zero,
    // setNextSampleTime applies the windows again, and they are set wide here for the drive.
    if (aircraft.extendBudget > 0) {
        aircraft.extendBudget = 0;
        aircraft.lagWindow = 3000;
        aircraft.leadWindow = aircraft.takeOffRun ? 5000 : 3000;
    }
}

void learnCargoStand(LiveAircraft& aircraft) {
    if (!aircraft.identity.cargo || aircraft.cargoStand) return;
    ParkPosition* stand = gf_findStandById(aircraft.standId);
    if (!stand) return;
    stand->cargo = true;
    stand->cargoChanged = true;
    gf_logMarked(fmt::format("{} stand: {}, cargo attribute set to true, {} parked here", currentParkAirport.code,
                             stand->name, aircraft.identity.identityText()));
    gf_countStandUpdate();
}

void arriveAtStand(LiveAircraft& aircraft) {
    ParkPosition* stand = gf_findStandById(aircraft.standId);
    if (stand && stand->occupied) {
        // With a budget of 1, extrapolate gives up instead of adding another sample.
        aircraft.extendBudget = 1;
        gf_removeAc(aircraft);
        // Set again after the removal, so the stand stays taken for the aircraft already on it
        // even if the removal frees it.
        stand->occupied = true;
        return;
    }
    // The aircraft ended too far from its stand, so it returns to taxi and the stand is not marked
    // occupied.
    if (gf_distanceNm(aircraft.position(), aircraft.standPos) > atStand_nm) {
        aircraft.setMotionState(MotionState::taxi);
        return;
    }
    aircraft.setMotionState(MotionState::parked);
    if (stand) stand->occupied = true;
    aircraft.daySlot = gf_nowDaySlot();
    if (aircraft.towed && LOG.current)
        gf_log(fmt::format("          towed aircraft {} parks", aircraft.identity.identityText()));
    if (!aircraft.samples.empty()) aircraft.samples.front().stopped = true;
    aircraft.parkedAt = gf_nowFileTime();
    aircraft.standLastDistance = 0;
    aircraft.standApproachCount = 0;
    learnCargoStand(aircraft);
    aircraft.parkShutdown();
    if (LOG.current)
        gf_log(fmt::format("{:8}: {:8} arrived at stand", gf_standName(aircraft.standId), aircraft.identity.callsign));
    coupledCallsignList.push_back(aircraft.identity.hexid);
    // learnCargoStand sets the flag on the stand, not the aircraft's own cargoStand, which is what
    // this comparison reads. The slot is noted only once the option has been added.
    if (!aircraft.identity.airline.empty() && aircraft.identity.cargo == aircraft.cargoStand &&
        lf_addRealParkPosOption(aircraft.standId, aircraft.identity, false, aircraft.daySlot, false)) {
        gf_setSoftLearnSlot(aircraft.identity.hexid, aircraft.daySlot);
        lf_checkMaxPark(0);
    }
}

void learnSoftParkPos(LiveAircraft& aircraft, bool notAirborne) {
    // Only aircraft without a stand qualify, within 5 nm of the park airport. The height limit
    // applies only when the caller has not said that the aircraft is on the ground.
    if (!LEARN_SOFT.current || !softLearningAllowed || currentParkAirport.code.empty() || aircraft.standId != 0 ||
        gf_distanceNm(aircraft.position(), currentParkAirport.position()) > softLearningRange_nm ||
        (!notAirborne && aircraft.heightAboveGround >= softLearningHeight_ft))
        return;
    const DaySlot d = gf_nowDaySlot();
    const std::uint32_t hexid = aircraft.identity.hexid;
    for (ParkPosition& stand : parkPositions) {
        const auto mark = stand.lastSoftLearning.find(hexid);
        if (mark == stand.lastSoftLearning.end()) continue;
        // A stand already marked by this aircraft is preferred for a new slot. Only the first
        // marked stand is tried; if its slot is the same or the option is refused, the general
        // search below takes over.
        if (mark->second.slot != d && lf_addSoftParkPosOption(stand.standId, aircraft.identity, true, d)) {
            gf_setSoftLearnSlot(hexid, d);
            return;
        }
        break;
    }
    if (!gf_checkSoftLearnSlot(d, hexid, false)) return;
    // One option near this slot under the same registration, at whichever stand, ends the
    // learning, so the aircraft is not given a second stand for it.
    for (ParkPosition& stand : parkPositions)
        if (gf_findOptionNearSlot(stand.options, static_cast<std::int32_t>(daySlotDay(d)),
                                  static_cast<std::int32_t>(daySlotSlot(d)), aircraft.identity.registration) !=
            stand.options.end())
            return;
    ParkPosition* stand = gf_findSoftStand(d, aircraft.identity, true);
    if (!stand) return;
    // If the option is refused, the slot entry is forgotten, so it does not stand for learning
    // that never took place.
    if (!lf_addSoftParkPosOption(stand->standId, aircraft.identity, false, d)) gf_forgetSoftLearnSlot(hexid);
}

} // namespace kiv
