/*
 * Puts single live aircraft into a chosen motion state and drives them tick by tick, with a fake
 * airport in place of the parking side. Identities and samples go into placedAircraft, and
 * driveTick then runs the motion code on the result. That code calls the airport through
 * motionAirportCalls, which FakeParkAirport points at the lf_ functions here for as long as it
 * lives. These work on the global parkPositions and log the claim, arrival and soft calls in the
 * airport. The tick counter is global too, so a test should set it to suit its samples' due ticks.
 */
#include "support/motion_fixture.hpp"

#include "airfields/parking/park_position.hpp"
#include "traffic/aircraft/aircraft_removal.hpp"
#include "traffic/aircraft/live_traffic_state.hpp"
#include "traffic/motion/motion_airport.hpp"
#include "traffic/motion/motion_driver.hpp"
#include "traffic/simlink/sim_ids.hpp"
#include "traffic/simlink/sim_link_state.hpp"

#include <cmath>
#include <mutex>

#include <fmt/format.h>

namespace kiv::test {

namespace {

// The functions in motionAirportCalls get no airport passed in, so they find it here. Several use
// it without a null check, and just one FakeParkAirport can be active at a time.
FakeParkAirport* activeAirport = nullptr;
constexpr double feetPerMetre = 3.280839895013123;

ParkPosition* lf_stand(std::int32_t standId) {
    for (ParkPosition& stand : parkPositions)
        if (stand.standId == standId) return &stand;
    return nullptr;
}

ParkAirportView lf_view() {
    ParkAirportView view;
    view.set = true;
    view.standsLoaded = true;
    view.position = activeAirport->position;
    view.elevationFt = activeAirport->elevation_ft;
    return view;
}

// The drive from the last sample onto the stand and the stop there.
void lf_driveOntoStand(LiveAircraft& aircraft, const ParkPosition& stand) {
    PositionSample& last = aircraft.samples.back();
    const LatLon standPos{stand.lat, stand.lon};
    const double speed = aircraft.identity.pushbackSpeed;
    const double distance = gf_distanceNm({last.latitude, last.longitude}, standPos);
    // 360000 ticks make an hour, 100 a second: 0.027 nm (50 m) at 5 kt takes 1944 ticks. At least
    // 100 ticks are given, even when the aircraft already stands on the spot. The pushback speed
    // must be above zero, as it divides here.
    const auto n = std::max<std::int32_t>(100, static_cast<std::int32_t>(std::lround(distance * 360000 / speed)));
    last.groundSpeed = speed;
    // Both new samples are copied from last before anything is appended, because last refers into
    // samples and push_back may move the elements.
    PositionSample onto = last;
    onto.latitude = stand.lat;
    onto.longitude = stand.lon;
    onto.groundSpeed = onto.airspeed = speed;
    // With no distance to cover the sample counts as a stop, so driveTick makes no movement for
    // it.
    onto.stopped = distance == 0;
    onto.dueTick = aircraft.samples.front().dueTick + n;
    PositionSample stop = onto;
    stop.groundSpeed = stop.airspeed = 0;
    stop.stopped = true;
    stop.dueTick += 50;
    aircraft.samples.push_back(onto);
    aircraft.samples.push_back(stop);
    aircraft.targetCourse = stand.heading;
    // Clearing the budget also means that a second drive leaves the windows as they are.
    if (aircraft.extendBudget > 0) {
        aircraft.extendBudget = 0;
        aircraft.lagWindow = 3000;
        aircraft.leadWindow = aircraft.takeOffRun ? 5000 : 3000;
    }
}

// The wide flag is only logged and does not change the search. The stand is not marked occupied by
// the claim, so two aircraft can claim the same one; lf_arrive settles that.
void lf_claim(LiveAircraft& aircraft, bool wide) {
    activeAirport->record(fmt::format("claim {} {}", aircraft.identity.callsign, wide ? "wide" : "narrow"));
    const PositionSample& last = aircraft.samples.back();
    ParkPosition* best = nullptr;
    // The search limit of 100 m in nautical miles, about 0.054. It shrinks to the distance of the
    // best stand so far; on a tie the later stand wins.
    double bestDistance = 100 / 1852.0;
    for (ParkPosition& stand : parkPositions) {
        const double d = gf_distanceNm({last.latitude, last.longitude}, {stand.lat, stand.lon});
        if (!stand.occupied && d <= bestDistance) best = &stand, bestDistance = d;
    }
    // Without a free stand in reach the aircraft keeps its samples and state, though the claim is
    // logged.
    if (!best) return;
    // The stand was chosen by distance from the final sample, but the drive starts from the front
    // one, the only sample kept.
    aircraft.samples.resize(1);
    lf_driveOntoStand(aircraft, *best);
    aircraft.standId = best->standId;
    aircraft.standPos = {best->lat, best->lon};
    aircraft.standHeading = best->heading;
    aircraft.setMotionState(MotionState::parking);
}

// Ends in one of three ways: removal when the stand is already taken, taxi when the aircraft is
// too far from it, otherwise parked. An unknown stand id skips the occupancy steps but is still
// measured against standPos.
void lf_arrive(LiveAircraft& aircraft) {
    activeAirport->record(fmt::format("arrive {}", aircraft.identity.callsign));
    ParkPosition* stand = lf_stand(aircraft.standId);
    if (stand && stand->occupied) {
        aircraft.extendBudget = 1;
        gf_removeAc(aircraft);
        // Set after the removal so that the stand stays taken by the aircraft already on it, even
        // if removing this one freed it.
        stand->occupied = true;
        return;
    }
    // The limit is 2 m in nautical miles, 2 / 1852.
    if (gf_distanceNm(aircraft.position(), aircraft.standPos) > 0.0010799136069114472) {
        aircraft.setMotionState(MotionState::taxi);
        return;
    }
    aircraft.setMotionState(MotionState::parked);
    if (stand) stand->occupied = true;
    aircraft.samples.front().stopped = true;
    aircraft.parkShutdown();
}

void lf_soft(LiveAircraft& aircraft, bool notAirborne) {
    activeAirport->record(fmt::format("soft {} {}", aircraft.identity.callsign, notAirborne ? "ground" : "air"));
}

std::optional<double> lf_radius(std::int32_t standId) {
    const ParkPosition* stand = lf_stand(standId);
    if (!stand) return std::nullopt;
    return stand->radius;
}

std::string lf_name(std::int32_t standId) {
    const ParkPosition* stand = lf_stand(standId);
    return stand ? stand->name : std::string{};
}

bool lf_parkingActive() { return activeAirport->parkingActive; }

} // namespace

AircraftIdentity motionIdentity(AircraftCategory category, std::string callsign, std::uint32_t hexid) {
    AircraftIdentity identity;
    identity.callsign = std::move(callsign);
    // Read from the identity, since the callsign parameter has been moved from. A callsign of
    // fewer than three characters is used whole.
    identity.airline = identity.callsign.substr(0, 3);
    identity.type = "A320";
    identity.category = category;
    identity.hexid = hexid;
    identity.halfSpan = 0.0095;
    identity.staticCgHeight = 9;
    const CategoryMotion& figures = gf_categoryMotion(category);
    identity.flareTicks = figures.flareTicks;
    identity.settleTicks = figures.settleTicks;
    identity.rotationTicks = figures.rotationTicks;
    identity.climbPitchTicks = figures.climbPitchTicks;
    identity.rotationPitch = figures.rotationPitch_deg * degreesToRadians;
    identity.climbPitch = figures.climbPitch_deg * degreesToRadians;
    // Comes last, once the category's figures are filled in.
    gf_applyLiveMotionLimits(identity);
    return identity;
}

LatLon offsetPos(LatLon from, double bearing_deg, double distance_m) {
    return gf_destinationPoint(from, bearing_deg * degreesToRadians, distance_m * feetPerMetre);
}

PositionSample groundSample(LatLon position, double groundSpeed_kt, std::int32_t dueTick) {
    PositionSample s;
    s.latitude = position.lat;
    s.longitude = position.lon;
    s.groundSpeed = groundSpeed_kt;
    s.airspeed = groundSpeed_kt;
    s.dueTick = dueTick;
    return s;
}

PositionSample airSample(LatLon position, double altitude_ft, double groundSpeed_kt, double verticalRate_fpm,
                         std::int32_t dueTick) {
    PositionSample s = groundSample(position, groundSpeed_kt, dueTick);
    s.altitude = altitude_ft;
    s.verticalRate = verticalRate_fpm;
    s.airborne = true;
    return s;
}

// Needs at least one sample, since the first gives the position. The heading points at the second
// sample; with just one it keeps its default.
LiveAircraft placedAircraft(const AircraftIdentity& identity, const std::vector<PositionSample>& samples, bool onGround,
                            MotionState state) {
    LiveAircraft aircraft(samples.front(), identity, 0);
    for (std::size_t i = 1; i < samples.size(); ++i) aircraft.samples.push_back(samples[i]);
    aircraft.lifeState = LifeState::inSim;
    // Hexid 0x3c6543 is 3958083 and gives object id 1084. Hexids that differ by a multiple of 1000
    // share an id, so aircraft used together need different last three decimal digits.
    aircraft.objectId = 1001 + static_cast<std::uint32_t>(identity.hexid % 1000);
    aircraft.latitude = samples.front().latitude;
    aircraft.longitude = samples.front().longitude;
    aircraft.altitude = samples.front().altitude;
    if (samples.size() > 1)
        aircraft.heading = aircraft.position().bearingTo({samples[1].latitude, samples[1].longitude});
    aircraft.onGround = onGround;
    // In the air the height equals the altitude, as if the ground were at sea level.
    aircraft.heightAboveGround = onGround ? 0 : samples.front().altitude;
    // Both states are equal, so the aircraft does not start out with a change of state.
    aircraft.motionState = aircraft.previousMotionState = state;
    aircraft.pitch = onGround ? identity.staticPitch : 0;
    return aircraft;
}

void setNow(std::int32_t tick) { mainLoopPassCount = tick; }

bool driveTick(LiveAircraft& aircraft) {
    if (gf_tick() >= aircraft.samples.front().dueTick) nextPosMain(aircraft);
    // Returns before the counter advances, so the tick of the removal is still the current one.
    if (aircraft.lifeState == LifeState::removing) return false;
    // The front sample is read afresh, as nextPosMain may have moved on to another.
    if (!aircraft.samples.front().stopped) moveOneTick(aircraft);
    setNow(gf_tick() + 1);
    return true;
}

std::string eventName(std::uint32_t eventId) {
    switch (eventId) {
    case simid::beaconLights: return "BEACON_LIGHTS_SET";
    case simid::navLights: return "NAV_LIGHTS_SET";
    case simid::taxiLights: return "TAXI_LIGHTS_SET";
    case simid::strobes: return "STROBES_SET";
    case simid::landingLights: return "LANDING_LIGHTS_SET";
    case simid::cabinLights: return "CABIN_LIGHTS_SET";
    case simid::logoLights: return "LOGO_LIGHTS_SET";
    case simid::flaps: return "FLAPS_SET";
    case simid::spoilers: return "SPOILERS_SET";
    case simid::gear: return "GEAR_SET";
    case simid::engineAutoStart: return "ENGINE_AUTO_START";
    case simid::engineAutoShutdown: return "ENGINE_AUTO_SHUTDOWN";
    case simid::throttle: return "THROTTLE_SET";
    default: return fmt::format("EVENT_{}", eventId);
    }
}

std::vector<std::string> takeEventTexts() {
    // Held over both the reading and the clearing, so no event queued in between under this lock
    // is lost.
    const std::lock_guard lock(simConnectMutex);
    std::vector<std::string> texts;
    for (const SimEvent& event : eventQueue) texts.push_back(fmt::format("{} {}", eventName(event.eventId), event.value));
    eventQueue.clear();
    return texts;
}

FakeParkAirport::FakeParkAirport(LatLon position, double elevation_ft) : position(position), elevation_ft(elevation_ft) {
    activeAirport = this;
    // Stands left from earlier are dropped, so the ids of addStand start at 1.
    parkPositions.clear();
    motionAirportCalls = {&lf_view, &lf_parkingActive, &lf_claim, &lf_arrive, &lf_soft, &lf_radius, &lf_name};
}

FakeParkAirport::~FakeParkAirport() {
    // The default calls return before activeAirport is cleared; the other way round, a call could
    // reach the lf_ functions with a null airport.
    motionAirportCalls = gf_defaultMotionAirportCalls();
    parkPositions.clear();
    activeAirport = nullptr;
}

std::int32_t FakeParkAirport::addStand(const std::string& name, LatLon at, double heading_deg, double radius_m) {
    parkPositions.emplace_back(name, std::vector<ParkPosOption>{}, at.lat, at.lon, heading_deg * degreesToRadians,
                               radius_m, false, false, false);
    // The id is the count after appending: 1 for the first stand, 2 for the second. It stays
    // unique as long as no stand is taken out.
    parkPositions.back().standId = static_cast<std::int32_t>(parkPositions.size());
    return parkPositions.back().standId;
}

bool FakeParkAirport::occupied(std::int32_t standId) const {
    const ParkPosition* stand = lf_stand(standId);
    return stand && stand->occupied;
}

// An unknown id is ignored here, and occupied reports it as free.
void FakeParkAirport::setOccupied(std::int32_t standId, bool value) {
    if (ParkPosition* stand = lf_stand(standId)) stand->occupied = value;
}

} // namespace kiv::test

