/*
 * Runs the recurring parking checks over the live aircraft and the user's flush. It decides when a
 * check applies and to which aircraft; the functions it calls do the removing. The collision
 * checks each depend on their own setting.
 */
#include "airfields/parking/parking_schedule.hpp"

#include "airfields/parking/park_airport.hpp"
#include "airfields/parking/parked_aircraft.hpp"
#include "airfields/parking/stand_conflicts.hpp"
#include "airfields/parking/user_collisions.hpp"
#include "core/parameters/parameter_table.hpp"
#include "traffic/aircraft/aircraft_records.hpp"
#include "traffic/simlink/user_aircraft.hpp"
#include "shared/main_window.hpp"

namespace kiv {

void gf_parkingEverySecond() {
    if (userOnGround) {
        if (COLLISION_USER_GND.current) gf_removeStaticsNearUser();
    } else if (COLLISION_USER_AIR.current) {
        // Stops at the first aircraft for which the call returns true; the others wait for the
        // next pass.
        for (LiveAircraft& aircraft : liveAcList)
            if (gf_removeAcTooCloseToUser(aircraft)) break;
    }
    if (!COLLISION_LIVE_PARKED_GND.current || staticAcList.empty()) return;
    for (LiveAircraft& aircraft : liveAcList) {
        if (aircraft.lifeState != LifeState::inSim || !aircraft.onGround || aircraft.takeOffRun || aircraft.landingRoll ||
            (aircraft.motionState != MotionState::taxi && aircraft.motionState != MotionState::parking))
            continue;
        const LatLon position = aircraft.position();
        // An aircraft that has not moved since its last check is skipped. The comparison can be
        // exact because the stored position is a plain copy of an earlier one.
        if (position.lat == aircraft.collisionCheckPos.lat && position.lon == aircraft.collisionCheckPos.lon) continue;
        aircraft.collisionCheckPos = position;
        gf_removeStaticsNearLive(aircraft);
    }
}

void gf_parkingEvery15Seconds() {
    if (!gf_parkAirportSnapshot().reservedStand.empty()) gf_clearReservedStand();
}

void gf_parkingEvery61Seconds() {
    for (const LiveAircraft& aircraft : liveAcList) gf_removeStaticTwinOfLiveAc(aircraft);
}

void gf_flushStatics() {
    gf_removeAllStatics();
    mainWindow.parkedStaticCount = 0;
    gf_requestRedraw(statisticsBand);
}

} // namespace kiv
