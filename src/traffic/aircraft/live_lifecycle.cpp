/*
 * Takes live aircraft from buffered position samples to an object in the simulator, then moves
 * them tick by tick. updateLiveAc branches on lifeState: a buffered record goes to updateBufferAc,
 * which sheds samples or drops the aircraft until its checks pass, then calls spawnLiveAc to
 * settle livery, start place and start state. That leaves the record at creationQueued;
 * onObjectCreated stores the object id, and afterSpawn, called from the notice handling, switches
 * it to inSim, where the samples drive it. Dropping only sets eraseAtEndOfTick, so the record
 * stays valid for the rest of the call.
 */
#include "traffic/aircraft/live_lifecycle.hpp"

#include "aircraftdata/livery_matching.hpp"
#include "aircraftdata/regcode_table.hpp"
#include "airfields/parking/park_position.hpp"
#include "core/exceptions.hpp"
#include "core/log.hpp"
#include "core/parameters/parameter_table.hpp"
#include "traffic/aircraft/aircraft_removal.hpp"
#include "traffic/aircraft/airport_seam.hpp"
#include "traffic/aircraft/live_traffic_state.hpp"
#include "traffic/aircraft/sample_checks.hpp"
#include "traffic/motion/motion_driver.hpp"
#include "traffic/simlink/flight_plans.hpp"
#include "traffic/simlink/sim_ids.hpp"
#include "traffic/simlink/sim_link_state.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace kiv {

namespace {

constexpr double userGroundRange_nm = 0.08099352051835854; // 150 m
constexpr double userProximity_nm = 500.0 / 1852;
constexpr double parkAirportRange_nm = 5;
constexpr double standCandidateRange_nm = 0.018898488120950324; // 35 m
constexpr double standSearch_nm = 0.029697624190064796;         // 55 m
constexpr double feetPerNm = 6076.11549;
// A server that answers has sent an airport file, and it has been read, well within this.
constexpr std::int32_t standsWaitLimit_ticks = 500; // 5 s

LatLon positionOf(const PositionSample& sample) { return {sample.latitude, sample.longitude}; }
LatLon userPosition() { return {mainUserBlock.latitude, mainUserBlock.longitude}; }
bool isGhostCallsign(const std::string& callsign) { return !callsign.empty() && callsign.back() == '_'; }
bool isRotorcraft(const LiveAircraft& aircraft) { return aircraft.identity.category == AircraftCategory::rotorcraft; }

void dropAircraft(LiveAircraft& aircraft) { aircraft.eraseAtEndOfTick = true; }
// Ends any reference to the front sample, so the callers return straight after it. updateBufferAc
// makes sure there are two or more samples before it gets this far; a record left with one is
// dropped at its next due check unless more samples arrive.
void dropFront(LiveAircraft& aircraft) { aircraft.samples.pop_front(); }

// The rules that keep a buffered aircraft out of the user's way; true when its front sample
// is dropped for this tick.
bool keptFromUser(LiveAircraft& aircraft) {
    const PositionSample& front = aircraft.samples.front();
    const bool frontOnGround = !front.airborne;
    if (userOnGround.load()) {
        // A hold set while the user was flying outlasts the landing. A user rolling faster than 8
        // holds the aircraft back wherever it is; a slower one holds only an aircraft on the
        // ground that moves faster than 8 or is within 500 m. The flag stays set until spawnLiveAc
        // clears it.
        if (aircraft.userProximityHold &&
            (mainUserBlock.groundSpeed > 8 ||
             (frontOnGround &&
              (front.groundSpeed > 8 || gf_distanceNm(userPosition(), positionOf(front)) <= userProximity_nm)))) {
            dropFront(aircraft);
            return true;
        }
        if (COLLISION_USER_GND.current.load() && frontOnGround &&
            gf_distanceNm(userPosition(), positionOf(front)) <= userGroundRange_nm) {
            dropFront(aircraft);
            return true;
        }
        return false;
    }
    if (!COLLISION_USER_AIR.current.load()) return false;
    // An airborne sample is tested against the flight path afresh at each call, so an earlier hold
    // alone does not keep the aircraft out. A ground sample differs: once held, it skips the
    // geometry below and stays held while the user flies with this protection on.
    if (!frontOnGround) {
        if (!isInUserFlightPath(aircraft)) return false;
        aircraft.userProximityHold = true;
        dropFront(aircraft);
        return true;
    }
    if (!aircraft.userProximityHold) {
        // An aircraft never created has no position of its own yet: its front sample is where it appears.
        const LatLon where = gf_isPositionSet(aircraft.position()) ? aircraft.position() : positionOf(front);
        // offLine_ft is the sideways distance from the line of the user's heading. At 1 nm, 4
        // degrees off the nose gives sin(4) x 6076 = about 424 ft and holds the aircraft; 5
        // degrees gives about 530 ft and does not. The sine is as small behind the user as ahead,
        // so an aircraft just passed counts too.
        const double d = gf_distanceNm(userPosition(), where);
        const double offLine_ft =
            std::abs(std::sin(mainUserBlock.heading - userPosition().bearingTo(where))) * d * feetPerNm;
        if (!(d <= 1.5 && mainUserBlock.altitudeAboveGround < 1000 && offLine_ft <= 500)) return false;
    }
    aircraft.userProximityHold = true;
    dropFront(aircraft);
    return true;
}

// The registration data base names airline, type and cargo flag, and a callsign when the feed has none.
void applyRegistration(AircraftIdentity& identity) {
    if (identity.registration.empty()) return;
    const std::optional<RegcodeRecord> record = gf_findRegcodeRecord(identity.registration);
    if (!record) return;
    // The operator wins over the record's airline when it is filled in, and airline, type and
    // cargo flag are overwritten even if the feed had set them. updateBufferAc calls this before
    // its callsign check, so a flight without a valid callsign can still pass under its
    // registration.
    identity.airline = record->operatorAirline.empty() ? record->airline : record->operatorAirline;
    identity.type = record->model;
    identity.cargo = record->cargo;
    if (!identity.hasValidCallsign()) identity.callsign = identity.registration;
}

// Ties the aircraft to the stand and makes the stand, not the feed, the source of its start
// position. It has to run before setStartState, which copies the front sample rewritten here.
void parkOnStand(LiveAircraft& aircraft, const ParkPosition& stand) {
    PositionSample& front = aircraft.samples.front();
    front.stopped = true;
    front.groundSpeed = 0;
    aircraft.standPos = stand.position();
    aircraft.standHeading = stand.heading;
    aircraft.standId = stand.standId;
    aircraft.cargoStand = stand.cargo;
    aircraft.setMotionState(MotionState::parked);
    gf_setStandOccupied(stand.standId, true);
    aircraft.parkedAt = gf_nowFileTime();
    aircraft.standLastDistance = 0;
    aircraft.standApproachCount = 0;
    learnCargoStand(aircraft);
    // From here on samples[1] no longer exists. startHeading copes with that because it answers
    // for a parked aircraft before it would index the second sample.
    aircraft.samples.resize(1);
    PositionSample& onStand = aircraft.samples.front();
    onStand.latitude = stand.lat;
    onStand.longitude = stand.lon;
    // Sample tracks are in degrees, stand headings in radians: a heading of 1.5708 becomes a track
    // of 90.
    onStand.track = stand.heading * radiansToDegrees;
    gf_learnStandOccupation(aircraft, false);
    lf_checkMaxPark(1);
}

// chosen lets spawnLiveAc go on to creation, waits leaves the record buffered for another try, and
// dropped means it is already marked for erasing.
enum class Start { chosen, waits, dropped };

// A new aircraft on the ground near the park airport: parked on a stand, created without a
// stand near the user's one, taxiing, waiting or dropped.
Start chooseGroundStart(LiveAircraft& aircraft, const ParkAirportView& park) {
    // Needs at least two samples. spawnLiveAc has already made the stopped flag of the front
    // sample agree with that of samples[1].
    const auto& samples = aircraft.samples;
    const PositionSample& front = samples.front();
    std::optional<LatLon> candidate;
    // A stopped flight is looked up where it stands. One creeping at 5 or less, whose last
    // buffered sample lies within 35 m of the first, is taken to be rolling into a stand, so the
    // search uses the place where it ends up: 20 m of movement qualifies, 50 m means taxi.
    if (front.stopped)
        candidate = positionOf(front);
    else if (samples[1].groundSpeed <= 5 &&
             gf_distanceNm(positionOf(samples.back()), positionOf(front)) <= standCandidateRange_nm)
        candidate = positionOf(samples.back());
    if (!candidate) {
        aircraft.setMotionState(MotionState::taxi);
        return Start::chosen;
    }
    ParkPosition* stand = gf_findStandForAc(*candidate, aircraft, standSearch_nm, front.stopped);
    if (!stand) {
        // A standing flight without a stand gives up one sample per try. Later samples get a new
        // search until a stand comes free, the flight starts to move, or a single sample is left
        // and updateBufferAc drops the aircraft.
        if (samples[1].stopped) {
            dropFront(aircraft);
            return Start::waits;
        }
        aircraft.setMotionState(MotionState::taxi);
        return Start::chosen;
    }
    if (gf_isUserStand(*stand)) return Start::chosen; // created without a stand, still new
    // The live aircraft are judged before any static one is cleared, so a newcomer that has to
    // give way does not cost the stand its static aircraft.
    if (gf_standKeptByOthers(*stand, aircraft)) {
        dropAircraft(aircraft);
        return Start::dropped;
    }
    gf_clearStandOfStatics(*stand, aircraft);
    parkOnStand(aircraft, *stand);
    (void)park;
    return Start::chosen;
}

// A flight standing near the airport whose stands are on their way most likely stands at
// its gate: created now, it would start taxiing without a stand, its stand left free for a
// static aircraft. It stays in the buffer, its samples kept, until the stands are in, but no
// longer than standsWaitLimit_ticks: a server that stalls holds it no longer than that.
bool waitsForStands(LiveAircraft& aircraft, const ParkAirportView& park) {
    const PositionSample& front = aircraft.samples.front();
    if (!front.stopped || !park.standsComingNear ||
        gf_distanceNm(positionOf(front), *park.standsComingNear) > parkAirportRange_nm) {
        // Moving off, or stands that have arrived, ends the wait; a later wait gets the full time
        // again.
        aircraft.standsAwaitedSince.reset();
        return false;
    }
    // The first waiting tick is kept across calls: set at 1000, the flight still waits at 1499
    // (499 < 500) and goes on at 1500. The value stays after the limit, so the wait does not start
    // over at the next call.
    if (!aircraft.standsAwaitedSince) aircraft.standsAwaitedSince = gf_tick();
    return gf_tick() - *aircraft.standsAwaitedSince < standsWaitLimit_ticks;
}

// MAX_LIVE when it limits the live aircraft; nothing at its default, which sets no limit.
std::optional<std::size_t> liveLimit() {
    // The default is recognised by value, so setting MAX_LIVE to that same number by hand also
    // means no limit.
    const std::int32_t maxLive = MAX_LIVE.current.load();
    if (maxLive == MAX_LIVE.defaultValue) return std::nullopt;
    return static_cast<std::size_t>(maxLive);
}

double startPitch(const PositionSample& front) {
    if (!front.airborne) return 0.010471975511965976; // 0.6 degrees
    const double rate = front.verticalRate;
    const double v = rate > 0 ? std::min(rate, 2400.0) : std::max(rate, -3000.0) / 2;
    return -0.05235987755982989 - v / 600 * 2.2 * degreesToRadians;
}

// The first source that applies wins: the respawn heading, the stand, the reported track of an
// aircraft about to stand, and last the bearing between the first two samples, which would mean
// little for two samples at the same place. The last two sources need a second sample.
double startHeading(const LiveAircraft& aircraft) {
    const auto& samples = aircraft.samples;
    double heading = 0;
    if (aircraft.hasRespawnHeading)
        heading = aircraft.respawnHeading;
    else if (aircraft.motionState == MotionState::parked)
        heading = aircraft.standHeading;
    else if (samples[1].stopped)
        heading = samples[1].track * degreesToRadians;
    else
        heading = positionOf(samples[0]).bearingTo(positionOf(samples[1]));
    // fmod keeps the sign of its first argument, so -0.5 stays negative and becomes about 5.78
    // once a full turn is added.
    heading = std::fmod(heading, twoPi);
    return heading < 0 ? heading + twoPi : heading;
}

// Runs after motion state and stand are settled, because startHeading depends on both. The
// vertical rate goes from per minute to per second, 1200 becoming 20, and a sample without a bank
// value starts level.
void setStartState(LiveAircraft& aircraft) {
    const PositionSample& front = aircraft.samples.front();
    aircraft.latitude = front.latitude;
    aircraft.longitude = front.longitude;
    aircraft.altitude = front.altitude;
    aircraft.bank = front.bank.value_or(0);
    aircraft.verticalSpeed = front.verticalRate / 60;
    aircraft.trueAirspeed = front.airspeed;
    aircraft.pitch = startPitch(front);
    aircraft.heading = startHeading(aircraft);
    aircraft.headingStep = 0; // a new aircraft does not turn until its first motion step
}

void queueSpoilers(const LiveAircraft& aircraft, std::uint32_t value) {
    if (!isRotorcraft(aircraft)) gf_queueSimEvent(aircraft.objectId, simid::spoilers, value);
}

// Spoilers out and, but for light aircraft, reverse thrust (FSLTL models take -100 for it).
void setTouchdownThrust(const LiveAircraft& aircraft) {
    queueSpoilers(aircraft, 16383);
    if (aircraft.identity.category == AircraftCategory::light) return;
    const double thrust = aircraft.identity.fsltlLivery ? -100 : 100;
    // Has to match the data definition defSpoilersThrottles in order and size, since SimConnect
    // reads the bytes as the definition lays them out.
    double block[3] = {100, thrust, thrust};
    const std::lock_guard lock(simConnectMutex);
    platform::SimConnect_SetDataOnSimObject(simConnectHandle, simid::defSpoilersThrottles, aircraft.objectId, 0, 0,
                                            sizeof block, block);
}

} // namespace

// Buffered, respawning and removing records are left out, so an aircraft starts to count the
// moment spawnLiveAc sets creationQueued. updateBufferAc relies on this when it compares the count
// before and after a spawn.
std::size_t gf_liveCountTowardLimit() {
    return static_cast<std::size_t>(std::count_if(liveAcList.begin(), liveAcList.end(), [](const LiveAircraft& ac) {
        return ac.lifeState == LifeState::creationQueued || ac.lifeState == LifeState::inSim;
    }));
}

bool updateLiveAc(LiveAircraft& aircraft) {
    try {
        if (aircraft.lifeState == LifeState::buffered) {
            updateBufferAc(aircraft);
        } else if (aircraft.lifeState == LifeState::inSim) {
            const AircraftIdentity& identity = aircraft.identity;
            if (aircraft.samples.empty()) {
                gf_logMarked(fmt::format("{} stream empty ? {}, hexid:{}, objectid:{}", "updateLiveAc",
                                         identity.identityText(), identity.hexid, aircraft.objectId));
                gf_removeAc(aircraft);
                return aircraft.eraseAtEndOfTick;
            }
            if (gf_tick() >= aircraft.samples.front().dueTick) {
                // nextPosMain runs when a sample falls due, and moveOneTick below fills the ticks
                // between. The checks after this call allow for an emptied sample list or a
                // changed lifeState.
                nextPosMain(aircraft);
                aircraft.verticalSpeed = aircraft.verticalSpeedFpm / 60;
                const bool stopped = !aircraft.samples.empty() && aircraft.samples.front().stopped;
                aircraft.trueAirspeed = stopped ? 0 : aircraft.groundSpeed;
            }
            if (aircraft.lifeState != LifeState::inSim) return aircraft.eraseAtEndOfTick;
            // A standing aircraft skips the motion step, but its state is still sent to the
            // simulator each tick.
            if (!aircraft.samples.empty() && !aircraft.samples.front().stopped) moveOneTick(aircraft);
            if (aircraft.objectId != 0) {
                gf_updateAircraft({aircraft.latitude, aircraft.longitude, aircraft.pitch, aircraft.bank,
                                   aircraft.heading, aircraft.altitude, aircraft.verticalSpeed, aircraft.trueAirspeed,
                                   aircraft.objectId});
            } else {
                gf_logMarked(fmt::format("{} objectid=0? hexid: {},cs:{}, reg:{}, aimo:{} sz:{}", "updateLiveAc",
                                         identity.hexid, identity.callsign, identity.registration,
                                         identity.airlineTypeText(), aircraft.samples.size()));
                gf_removeAc(aircraft);
            }
        }
    } catch (const UserErrorException&) {
        throw;
    } catch (const std::exception& e) {
        // Anything but a user error ends here, so it costs this aircraft the rest of its tick and
        // does not reach the caller.
        gf_logMarked(fmt::format("{}: {} {}, sz:{}", "updateLiveAc", e.what(), aircraft.identity.identityText(),
                                 aircraft.samples.size()));
    }
    return aircraft.eraseAtEndOfTick;
}

// Decides for one buffered aircraft whether it is spawned now. Returning without a drop leaves it
// in the buffer to be tried again at the next tick, and so does a logged exception. The order
// counts: the sample checks guard the later indexing, and the registration must be applied before
// the callsign is judged.
void updateBufferAc(LiveAircraft& aircraft) {
    try {
        auto& samples = aircraft.samples;
        if (samples.empty()) return dropAircraft(aircraft);
        const PositionSample& front = samples.front();
        // How many ticks before its due time the front sample is looked at. With a dueTick of
        // 1000, an aircraft rolling on the ground is considered from tick 700, one that is
        // airborne or at zero speed from 900.
        const std::int32_t lead = front.airborne || front.groundSpeed == 0 ? 100 : 300;
        if (gf_tick() < front.dueTick - lead) return;
        // One sample gives neither a direction nor a sign of whether the aircraft is about to
        // stop, and spawnLiveAc reads the second one.
        if (samples.size() == 1) return dropAircraft(aircraft);
        AircraftIdentity& identity = aircraft.identity;
        if (isGhostCallsign(identity.callsign) &&
            std::find(ghostList.begin(), ghostList.end(), identity.callsign) != ghostList.end())
            return dropAircraft(aircraft);
        // With two ground samples followed by three airborne ones, the two are shed at successive
        // due checks and the flight then starts in the air, so it is not created halfway through
        // the change.
        const bool anyAirborne = std::any_of(samples.begin(), samples.end(), [](auto& s) { return s.airborne; });
        const bool anyOnGround = std::any_of(samples.begin(), samples.end(), [](auto& s) { return !s.airborne; });
        if (anyAirborne && anyOnGround) return dropFront(aircraft); // taking off or landing
        if (keptFromUser(aircraft)) return;
        // A long creation queue costs a new flight its front sample, not its place in the buffer.
        // An aircraft whose motion state is already set passes.
        if (liveCreationQueue.size() > 10 && aircraft.motionState == MotionState::newAc) return dropFront(aircraft);
        // At the limit a new flight takes the room of the farthest live aircraft beyond it;
        // without one farther it gets none.
        const std::optional<std::size_t> limit = liveLimit();
        // With a limit of 20 and 20 counted, the spawn below makes it 21 and the farthest aircraft
        // is then removed. The distance is taken once and used for both calls, because parkOnStand
        // may move the front sample in between.
        const bool atLimit = limit && gf_liveCountTowardLimit() >= *limit;
        const double distance_nm = atLimit ? gf_distanceNm(userPosition(), positionOf(samples.front())) : 0;
        if (atLimit && !gf_farthestLiveBeyond(distance_nm)) return dropAircraft(aircraft);
        if (!BLOCK_CALLSIGN.currentValue().empty() && BLOCK_CALLSIGN.currentValue() == identity.callsign)
            return dropAircraft(aircraft);
        applyRegistration(identity);
        if (!identity.hasValidCallsign()) return dropAircraft(aircraft);
        if (identity.airline.empty()) identity.airline = privateAirline;
        // spawnLiveAc records a flight without a matching livery under this text; testing it here
        // saves another search for the same flight.
        if (gf_isUnmatchedFlight(identity.spawnText())) return dropAircraft(aircraft);
        if (isGhostCallsign(identity.callsign) && lf_hasNonGhost(identity.callsign)) return dropAircraft(aircraft);
        spawnLiveAc(aircraft);
        // The room is cleared only for a flight on its way into the simulator now, not for
        // one that waits or was dropped on the way.
        if (atLimit && aircraft.lifeState == LifeState::creationQueued && gf_liveCountTowardLimit() > *limit)
            gf_removeFarthestLive(distance_nm);
    } catch (const UserErrorException&) {
        throw;
    } catch (const std::exception& e) {
        gf_logMarked(fmt::format("{}: {}", "updateBufferAc", e.what()));
    }
}

// Turns a buffered aircraft into a creation request. It ends without one when no livery matches,
// when the aircraft waits for stands, or when the ground start is not chosen. at(1) throws on
// fewer than two samples, before anything is changed.
void spawnLiveAc(LiveAircraft& aircraft) {
    try {
        auto& samples = aircraft.samples;
        if (samples.at(1).stopped) {
            // The front sample takes over the stopped flag of the next one, so the aircraft starts
            // as what it is about to be: one rolling to a halt starts standing, one about to move
            // off starts moving. chooseGroundStart and updateLiveAc both go by this flag.
            samples[0].stopped = true;
            samples[0].groundSpeed = samples[1].groundSpeed = 0;
            if (samples.size() > 2 && samples[2].stopped) samples[2].groundSpeed = 0;
        } else {
            samples[0].stopped = false;
        }
        // An aircraft with a motion state already set, such as one back in the buffer after a
        // respawn, keeps it and skips the livery and start choice.
        if (aircraft.motionState == MotionState::newAc) {
            if (!matchLivery(aircraft)) {
                gf_addUnmatchedFlight(aircraft.identity.spawnText());
                return dropAircraft(aircraft);
            }
            const ParkAirportView park = gf_parkAirportView();
            if (samples.front().airborne) {
                aircraft.setMotionState(MotionState::airborne);
            } else if (waitsForStands(aircraft, park)) {
                return;
            } else if (park.set && park.standsLoaded &&
                       gf_distanceNm(positionOf(samples.front()), park.position) <= parkAirportRange_nm) {
                if (chooseGroundStart(aircraft, park) != Start::chosen) return;
            } else {
                aircraft.setMotionState(MotionState::taxi);
            }
        }
        coupledCallsignList.push_back(aircraft.identity.hexid);
        setStartState(aircraft);
        // From here the record waits for the simulator. The answer is matched by hexid and
        // accepted only in this state, and updateLiveAc does nothing for the aircraft meanwhile.
        aircraft.lifeState = LifeState::creationQueued;
        aircraft.userProximityHold = false;
        spawnList.push_back(aircraft.identity.hexid);
        if (!isGhostCallsign(aircraft.identity.callsign)) removeGhost(aircraft.identity.callsign);
    } catch (const std::exception& e) {
        gf_logMarked(fmt::format("{}: {}", "spawnLiveAc", e.what()));
        // Passed on unchanged, so updateBufferAc can still tell a user error from other
        // exceptions.
        throw;
    }
}

// Uses the title already on the identity, then the one remembered for the hexid, then a fresh
// search. A remembered title that has since failed is forgotten first; otherwise it would be
// picked again whenever the flight returns.
bool matchLivery(LiveAircraft& aircraft) {
    AircraftIdentity& identity = aircraft.identity;
    if (!identity.liveryTitle.empty()) return true;
    const auto remembered = rememberedLiveries.find(identity.hexid);
    if (remembered != rememberedLiveries.end()) {
        if (gf_isFailedLivery(remembered->second)) {
            rememberedLiveries.erase(remembered);
        } else {
            identity.liveryTitle = remembered->second;
            // Only the title is remembered, so the flag that setTouchdownThrust reads is worked
            // out from it again.
            identity.fsltlLivery = identity.liveryTitle.find("FSLTL_") != std::string_view::npos;
        }
    }
    if (identity.liveryTitle.empty()) {
        findLiveLivery(identity);
        if (!identity.liveryTitle.empty()) rememberedLiveries[identity.hexid] = identity.liveryTitle;
    }
    return !identity.liveryTitle.empty();
}

// Stores the object id but leaves lifeState at creationQueued, so the aircraft does not move until
// afterSpawn. On false the id stays 0 and the record goes on waiting.
bool onObjectCreated(LiveAircraft& aircraft, const SimNotice& notice) {
    if (notice.objectId <= 2) return false;
    aircraft.objectId = notice.objectId;
    aircraft.heightAboveGround = notice.y;
    if (!aircraft.samples.empty() && !aircraft.samples.front().airborne) {
        aircraft.onGround = true;
        aircraft.climbStep = 0;
        if (aircraft.motionState == MotionState::parked) {
            aircraft.daySlot = gf_nowDaySlot();
            if (LOG.current.load())
                gf_log(fmt::format("{:8}: {:8} parks", gf_standName(aircraft.standId), aircraft.identity.callsign));
            gf_dropParkCandidatesForStand(aircraft.standId);
        }
        aircraft.phaseCounter = 1;
    }
    setFlightPlan(aircraft);
    gf_requestStaticCg(aircraft.objectId);
    return true;
}

// flightPlanSent later tells lf_onLiveObjectRemoved whether there is a plan file to delete for
// this object.
void setFlightPlan(LiveAircraft& aircraft) {
    // gf_setAiFlightPlan writes a plan only for two plan airport codes, silently otherwise.
    aircraft.flightPlanSent = !gf_setAiFlightPlan(aircraft.objectId, aircraft.identity).empty();
}

void afterSpawn(LiveAircraft& aircraft) {
    const std::uint32_t id = aircraft.objectId;
    const bool airborne = !aircraft.samples.empty() && aircraft.samples.front().airborne;
    LightSet lights;
    if (airborne) {
        gf_queueSimEvent(id, simid::engineAutoStart, 0);
        queueSpoilers(aircraft, 0);
        // Two of the lights depend on an altitude of at most 10000, the last on at least 2000
        // above ground: at altitude 8000 and 3000 above ground all three are on.
        const std::uint32_t low = aircraft.altitude <= 10000 ? 1 : 0;
        lights = {1, 1, low, 0, 1, low, aircraft.heightAboveGround >= 2000 ? 1u : 0u};
        gf_setAcLights(id, lights);
    } else {
        const bool parked = aircraft.motionState == MotionState::parked;
        const bool taxiing = aircraft.motionState == MotionState::taxi;
        queueSpoilers(aircraft, 0);
        // Only a parked aircraft is shut down. One created without a stand gets running engines
        // even if it stands, but no taxi light or flaps, which belong to the taxi state.
        gf_queueSimEvent(id, parked ? simid::engineAutoShutdown : simid::engineAutoStart, 0);
        lights.nav = parked ? (NAV_LIGHTS_WHILE_PARKED.current.load() ? 1 : 0) : 1;
        lights.beacon = parked ? 0 : 1;
        lights.taxi = taxiing ? 1 : 0;
        lights.logo = 1;
        lights.cabin = 1;
        gf_setAcLights(id, lights);
        aircraft.setThrottle(isRotorcraft(aircraft) ? 4 : 0);
        aircraft.setFlaps(taxiing ? 1 : 0);
    }
    // Comes last, because this state lets updateLiveAc move the aircraft and send its position.
    aircraft.lifeState = LifeState::inSim;
}

void settleOnGround(LiveAircraft& aircraft) {
    // An aircraft in its take-off still touches the ground, so a ground report must not reset its
    // climb.
    if (aircraft.lifeState == LifeState::removing || aircraft.motionState == MotionState::takeOff) return;
    if (aircraft.flareStage != 0 || aircraft.approach) {
        aircraft.derotation = true;
        aircraft.landingRoll = true;
        landingFlag = false;
        aircraft.touchdownHeading = aircraft.heading;
        aircraft.approach = false;
        aircraft.towedCheck = true;
        setTouchdownThrust(aircraft);
        // Spreads the change from touchdown to standing attitude over settleTicks: from pitch
        // -0.05 to a static 0.01 in 60 ticks is 0.001 per tick, while the bank runs out to zero in
        // the same time. The test keeps a count of zero out of the division.
        const std::int32_t settle = aircraft.identity.settleTicks;
        if (settle > 0) {
            aircraft.pitchStep = (aircraft.identity.staticPitch - aircraft.pitch) / settle;
            aircraft.bankStep = -aircraft.bank / settle;
        } else {
            gf_log(fmt::format("{} ! onGround slots {:.1F}", aircraft.identity.callsign, static_cast<double>(settle)));
            aircraft.pitchStep = aircraft.identity.staticPitch;
            aircraft.bankStep = 0;
        }
        coupledCallsignList.push_back(aircraft.identity.hexid);
    }
    // With onGround set, onGroundData no longer calls this and holds the altitude to the reported
    // ground instead.
    aircraft.onGround = true;
    aircraft.climbStep = 0;
    aircraft.phaseCounter = 1;
}

} // namespace kiv
