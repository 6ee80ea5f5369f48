/*
 * Decides who yields when a live aircraft wants a stand. A spawning aircraft goes through
 * gf_standKeptByLiveAircraft, which weighs callsigns and may either refuse it or remove the
 * occupant. A taxiing one goes through gf_claimStandForLiveAc, which removes parked occupants and
 * colliding neighbours, then the statics, and finally ties the aircraft to the stand. Both walk
 * liveAcList and compare neighbours with gf_standsCollide, on half spans looked up by type. Static
 * aircraft have no say against a live one.
 */
#include "airfields/parking/stand_conflicts.hpp"

#include "aircraftdata/dbase.hpp"
#include "airfields/parking/park_airport.hpp"
#include "airfields/parking/stand_lookup.hpp"
#include "core/log.hpp"
#include "core/parameters/parameter_table.hpp"
#include "traffic/aircraft/aircraft_records.hpp"
#include "traffic/aircraft/aircraft_removal.hpp"
#include "traffic/aircraft/airport_seam.hpp"
#include "traffic/motion/stand_arrival.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace kiv {

namespace {

constexpr double collisionFactor = 1.1;

void logIfOn(const std::string& text) {
    if (LOG.current) gf_log(text);
}

// An aircraft starting its engines still holds the wanted stand itself, but the neighbour checks
// pass false and leave it out.
bool standing(const LiveAircraft& a, bool engineStartToo) {
    return a.lifeState == LifeState::inSim &&
           (a.motionState == MotionState::parked || a.motionState == MotionState::pushbackTurn ||
            (engineStartToo && a.motionState == MotionState::engineStart));
}

// Affects the wording of the log line in makeWay; the static yields whether or not it is the same
// flight.
bool sameFlight(const StaticAircraft& parked, const LiveAircraft& live) {
    return parked.identity.secondCallsign == live.identity.callsign ||
           parked.identity.registration == live.identity.registration;
}

// The occupant O of the wanted stand, judged for the newcomer with callsign c; true when
// O was dealt with (removed, or the stand is not free).
bool resolveLiveOnWantedStand(LiveAircraft& o, const ParkPosition& wanted, const std::string& c, bool& free) {
    // False means this aircraft is not the occupant, and the caller goes on looking; free is then
    // untouched.
    if (o.standId != wanted.standId || !standing(o, true)) return false;
    const std::string& own = o.identity.callsign;
    const auto ghostLine = [&] { return fmt::format("{:8}: {:8} ghost, replace by {}", wanted.name, own, c); };
    if (own == c) {
        logIfOn(fmt::format("{:8}: {:8} ac with same callsign {} wants it, remove existing ... ", wanted.name, own, c));
        gf_removeAc(o);
    } else if (c.size() == own.size() + 1 && c.starts_with(own)) {
        // The newcomer's callsign is the occupant's plus one character, such as AB12_ against
        // AB12: the occupant stays.
        free = false;
    } else if (own.size() == c.size() + 1 && own.starts_with(c)) {
        // The mirror case: occupant AB12_ gives way to newcomer AB12.
        logIfOn(ghostLine());
        gf_removeAc(o);
    } else if (own.ends_with('_') && !c.ends_with('_')) {
        // For unrelated callsigns, one ending in an underscore loses to one without.
        logIfOn(ghostLine());
        gf_removeAc(o);
    } else if ((c.ends_with('_') && !own.ends_with('_')) || o.reportedAtStand) {
        // Where the underscore does not decide, an occupant reported at the stand keeps it;
        // otherwise the newcomer wins below.
        free = false;
    } else {
        logIfOn(fmt::format("{:8}: {:8} removed because another live {} wants the stand ...", wanted.name, own, c));
        gf_removeAc(o);
    }
    return true;
}

bool isAdjacentColliding(const LiveAircraft& o, std::int32_t adjacentId, const LiveAircraft& newcomer,
                         const ParkPosition& wanted, bool& free) {
    // The result says that a standing neighbour was found, not that it collides: it ends the
    // caller's walk for this stand, while the verdict goes into free.
    if (o.standId != adjacentId || !standing(o, false) || o.identity.callsign == newcomer.identity.callsign) return false;
    const ParkPosition* adjacent = gf_findStandById(adjacentId);
    // A neighbour stand that is unknown or has position 0/0 cannot be measured, and counts as
    // colliding here, so the newcomer is refused.
    if (!adjacent || (adjacent->lat == 0 && adjacent->lon == 0) ||
        gf_standsCollide(*adjacent, wanted, o.identity.type, newcomer.identity.type))
        free = false;
    return true;
}

void removeAdjacentColliding(LiveAircraft& o, std::int32_t adjacentId, const LiveAircraft& claimer,
                             const ParkPosition& claimed) {
    if (o.standId != adjacentId || !standing(o, false)) return;
    const ParkPosition* adjacent = gf_findStandById(adjacentId);
    // Opposite to isAdjacentColliding: without a usable position nothing is removed.
    if (!adjacent || (adjacent->lat == 0 && adjacent->lon == 0)) return;
    if (!gf_standsCollide(*adjacent, claimed, o.identity.type, claimer.identity.type)) return;
    logIfOn(fmt::format("{:8}: {:8} removed by parking {} at adjacent and possibly colliding stand {}", adjacent->name,
                        o.identity.callsign, claimer.identity.callsign, claimed.name));
    gf_removeAc(o);
}

void makeWay(StaticAircraft& s, const LiveAircraft& n, const ParkPosition& w) {
    const std::string same = sameFlight(s, n) ? " the same live version" : "";
    if (s.lifeState == LifeState::inSim) {
        logIfOn(fmt::format("{:8}: {:8} {} makes way for{} {} {}", w.name, s.identity.callsign, s.identity.registration,
                            same, n.identity.callsign, n.identity.registration));
        gf_removeAc(s);
    } else if (s.lifeState == LifeState::creationQueued) {
        logIfOn(fmt::format("queued {:8}: {:8} {} makes way for{} {} {}", w.name, s.identity.callsign,
                            s.identity.registration, same, n.identity.callsign, n.identity.registration));
        // A static that cannot be taken out of the creation queue is flagged for removal instead.
        if (!gf_unqueueStaticAc(s.identity.callsign)) s.removeWhenCreated = true;
    }
}

} // namespace

bool gf_standsCollide(const ParkPosition& a, const ParkPosition& b, const std::string& typeA, const std::string& typeB) {
    // The limit itself counts as a collision: half spans of 0.010 and 0.020 nm collide up to 0.033
    // nm.
    return gf_distanceNm(a.position(), b.position()) <= collisionFactor * (gf_halfWingspan(typeA) + gf_halfWingspan(typeB));
}

void gf_claimStandForLiveAc(LiveAircraft& aircraft, bool wide) {
    if (aircraft.samples.empty()) return;
    const PositionSample& last = aircraft.samples.back();
    const LatLon position{last.latitude, last.longitude};
    // One attempt per position: the place is noted before the search, so an aircraft that found no
    // stand does not search again until its latest sample differs.
    if (position.lat == aircraft.lastClaimPos.lat && position.lon == aircraft.lastClaimPos.lon) return;
    aircraft.lastClaimPos = position;
    ParkPosition* stand = wide ? gf_findStandForAc(position, aircraft.identity, spawnAtStandRange_nm, true)
                               : gf_findStandForAc(position, aircraft.identity, claimStandRange_nm, false);
    if (!stand || gf_isUserStand(*stand)) return;
    for (LiveAircraft& o : liveAcList)
        if (o.motionState == MotionState::parked && o.lifeState == LifeState::inSim && o.standId == stand->standId &&
            &o != &aircraft) {
            logIfOn(fmt::format("{:8}: {:8} removed, {} wants to park there", stand->name, o.identity.callsign,
                                aircraft.identity.callsign));
            gf_removeAc(o);
            break;
        }
    // Unlike the spawn test, which may refuse the newcomer, a claim clears colliding neighbours
    // out of its way.
    for (const std::int32_t id : stand->adjacentIds)
        for (LiveAircraft& o : liveAcList)
            if (&o != &aircraft) removeAdjacentColliding(o, id, aircraft, *stand);
    checkStandOrExcludedIsOccupiedByStaticAndRemove(aircraft, *stand);
    aircraft.standPos = stand->position();
    aircraft.standHeading = stand->heading;
    aircraft.standId = stand->standId;
    aircraft.cargoStand = stand->cargo;
    // Keeps the oldest sample and lets the stand's follow it as the next one. The emptiness test
    // at the top makes begin() + 1 valid. With several samples, last dangles from here on;
    // position is a copy.
    aircraft.samples.erase(aircraft.samples.begin() + 1, aircraft.samples.end());
    aircraft.setMotionState(MotionState::parking);
    addStandSample(aircraft, stand->position(), stand->heading);
}

// More than a question: an occupant that loses is removed during the test. The stand itself is
// judged first, and the neighbours are looked at while it is still free. An occupant may therefore
// already be gone when a neighbour causes the refusal.
bool gf_standKeptByLiveAircraft(const ParkPosition& stand, const LiveAircraft& newcomer) {
    bool free = true;
    for (LiveAircraft& o : liveAcList)
        if (&o != &newcomer && resolveLiveOnWantedStand(o, stand, newcomer.identity.callsign, free)) break;
    for (const std::int32_t id : stand.adjacentIds) {
        if (!free) break;
        for (const LiveAircraft& o : liveAcList)
            if (&o != &newcomer && isAdjacentColliding(o, id, newcomer, stand, free)) break;
    }
    return !free;
}

void checkStandOrExcludedIsOccupiedByStaticAndRemove(const LiveAircraft& aircraft, const ParkPosition& stand) {
    try {
        for (StaticAircraft& s : staticAcList)
            if (s.standId == stand.standId) {
                makeWay(s, aircraft, stand);
                break;
            }
        // On neighbour stands a static must be in the simulator to be removed; a queued one is
        // left alone, unlike on the stand itself.
        for (const std::int32_t id : stand.adjacentIds) {
            const ParkPosition* adjacent = gf_findStandById(id);
            if (!adjacent) continue;
            for (StaticAircraft& s : staticAcList)
                if (s.standId == id && s.lifeState == LifeState::inSim &&
                    gf_standsCollide(*adjacent, stand, s.identity.type, aircraft.identity.type)) {
                    logIfOn(fmt::format("{:8}: {:8} removed by {} parking at adjacent stand {}", adjacent->name,
                                        s.identity.callsign, aircraft.identity.callsign, stand.name));
                    gf_removeAc(s);
                    break;
                }
        }
    } catch (const std::exception& e) {
        // Logged here for the function's name, then passed on, so callers still have to deal with
        // the exception.
        gf_log(fmt::format("{}: {}", "checkStandOrExcludedIsOccupiedByStaticAndRemove", e.what()));
        throw;
    }
}

// Measures from the aircraft's current position, not from a stand, and takes the half spans stored
// in the identities.
void gf_removeStaticsNearLive(const LiveAircraft& aircraft) {
    for (StaticAircraft& s : staticAcList)
        if (s.lifeState == LifeState::inSim &&
            gf_distanceNm(s.standPos, aircraft.position()) <
                collisionFactor * (aircraft.identity.halfSpan + s.identity.halfSpan)) {
            logIfOn(fmt::format("{:8}: {:8} removed for collision avoidance with live {}", gf_standName(s.standId),
                                s.identity.callsign, aircraft.identity.callsign));
            gf_removeAc(s);
            return;
        }
}

} // namespace kiv
