/*
 * Decides by distance and angle which aircraft are in the user's way and hands them to
 * gf_removeAc. One check takes a single live aircraft and measures how far off a straight path it
 * or the user lies; the other compares distances with the summed half spans, for live aircraft on
 * the ground first and then for statics. The static pass remembers the user's position and is
 * skipped until that changes or is reset.
 */
#include "airfields/parking/user_collisions.hpp"

#include "traffic/aircraft/aircraft_records.hpp"
#include "traffic/aircraft/aircraft_removal.hpp"
#include "traffic/aircraft/live_traffic_state.hpp"
#include "traffic/simlink/user_aircraft.hpp"

#include <cmath>

namespace kiv {

namespace {

constexpr double feetPerNm = 6076.11549;
constexpr double airRange_nm = 4;
constexpr double airLevelBand_ft = 1000;
constexpr double airPathWidth_ft = 700;
constexpr double lowUser_ft = 500;
constexpr double groundRange_nm = 1;
constexpr double groundPathWidth_ft = 50;
// Widens the summed half spans: 18 m and 17 m give a reach of 40.25 m for live aircraft and 38.5 m
// for statics.
constexpr double liveFactor = 1.15;
constexpr double staticFactor = 1.1;

LatLon lastStaticCheck;

// The angle a - b in degrees, wrapped into (-180, 180].
double angleDifference(double a_deg, double b_deg) {
    // fmod keeps the result between -360 and 360, so one correction is enough: 350 - 10 gives 340,
    // then -20.
    double d = std::fmod(a_deg - b_deg, 360.0);
    if (d <= -180) d += 360;
    if (d > 180) d -= 360;
    return d;
}

LatLon userPosition() { return {mainUserBlock.latitude, mainUserBlock.longitude}; }
// With no known span the reach shrinks to the other aircraft's half span times the factor.
double userHalfSpan() { return gf_userHalfSpan().value_or(0); }

} // namespace

// An aircraft's path is the way ahead of it: one flying away from the user, or one behind
// a user that moves on, is no danger and stays.
bool gf_removeAcTooCloseToUser(LiveAircraft& aircraft) {
    if (aircraft.lifeState != LifeState::inSim) return false;
    const LatLon user = userPosition();
    const double e = gf_distanceNm(user, aircraft.position());
    const double courseToAircraft = user.bearingTo(aircraft.position()) * radiansToDegrees;
    if (!aircraft.onGround) {
        if (e > airRange_nm || std::abs(aircraft.altitude - mainUserBlock.altitude) >= airLevelBand_ft) return false;
        // Zero means flying straight away from the user, 180 straight at the user. The sine times
        // the distance is how far the user lies off the aircraft's path: at 170 degrees and 0.5 nm
        // about 527 ft, within the 700 ft limit; at 1 nm about 1055 ft, outside it.
        const double f = angleDifference(aircraft.heading * radiansToDegrees, courseToAircraft);
        const bool headingAtUser = std::cos(f * degreesToRadians) < 0;
        if (!headingAtUser || std::abs(std::sin(f * degreesToRadians)) * e * feetPerNm > airPathWidth_ft) return false;
    } else {
        if (mainUserBlock.altitudeAboveGround >= lowUser_ft || e > groundRange_nm) return false;
        // Here the path is the user's heading line. An aircraft 2 degrees off it at 0.2 nm is
        // about 42 ft aside and is removed; at 0.3 nm it is about 64 ft aside and stays.
        const double f = angleDifference(courseToAircraft, mainUserBlock.heading * radiansToDegrees);
        const bool aheadOfUser = std::cos(f * degreesToRadians) > 0;
        if (!aheadOfUser || std::sin(std::abs(f) * degreesToRadians) * e * feetPerNm > groundPathWidth_ft) return false;
    }
    gf_removeAc(aircraft);
    return true;
}

void gf_removeStaticsNearUser() {
    const LatLon user = userPosition();
    for (LiveAircraft& aircraft : liveAcList)
        if (aircraft.onGround && aircraft.lifeState == LifeState::inSim &&
            gf_distanceNm(user, aircraft.position()) <= liveFactor * (userHalfSpan() + aircraft.identity.halfSpan)) {
            gf_removeAc(aircraft);
            // At most one aircraft goes per call. Returning here leaves lastStaticCheck untouched,
            // so the static pass for this position is still to come.
            return;
        }
    // Live aircraft move by themselves and are tested on every call; statics are tested again only
    // after the user's position has changed.
    if (user.lat == lastStaticCheck.lat && user.lon == lastStaticCheck.lon) return;
    lastStaticCheck = user;
    for (StaticAircraft& parked : staticAcList)
        if (parked.lifeState == LifeState::inSim &&
            gf_distanceNm(user, parked.standPos) <= staticFactor * (userHalfSpan() + parked.identity.halfSpan)) {
            gf_removeAc(parked);
            return;
        }
}

void gf_resetUserCollisionCheck() { lastStaticCheck = {}; }

} // namespace kiv
