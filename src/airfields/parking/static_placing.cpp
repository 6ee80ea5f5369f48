/*
 * Takes parking candidates from the back of parkCandidates, one per call, and turns each into a
 * static aircraft record plus a creation request. A candidate is dropped when its stand is
 * unknown, when the stand or a neighbour is in use, or when no livery is found. The record goes
 * into staticAcList and the request into staticCreationQueue, and the same serial serves as hexid
 * in both. Queued records already count as occupying their stand for the candidates that follow.
 */
#include "airfields/parking/static_placing.hpp"

#include "aircraftdata/livery_matching.hpp"
#include "airfields/parking/parking_calculation.hpp"
#include "airfields/parking/stand_lookup.hpp"
#include "core/log.hpp"
#include "core/parameters/parameter_table.hpp"
#include "traffic/aircraft/aircraft_records.hpp"
#include "traffic/aircraft/live_traffic_state.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace kiv {

std::uint32_t staticSerial = 0;

namespace {

constexpr std::uint32_t lastSerial = 9999;

// Adjacency is read from this stand's own list, so a neighbour counts when it is listed here,
// whatever its own list says.
bool onOrNextTo(const ParkPosition& stand, std::int32_t standId) {
    return standId == stand.standId ||
           std::find(stand.adjacentIds.begin(), stand.adjacentIds.end(), standId) != stand.adjacentIds.end();
}

// A live or static aircraft on the stand or next to it: the candidate is dropped.
bool standInUse(const ParkPosition& stand, const ParkCandidate& candidate) {
    for (const LiveAircraft& live : liveAcList) {
        // Live aircraft block a stand only while parking or parked; one that still carries the
        // stand's number in another motion state does not.
        if ((live.motionState != MotionState::parking && live.motionState != MotionState::parked) ||
            !onOrNextTo(stand, live.standId))
            continue;
        if (LOG.current) {
            if (live.standId == stand.standId)
                gf_log(fmt::format("{:8}: no static parking for {}, live aircraft {} standing here", stand.name,
                                   candidate.callsign, live.identity.callsign));
            else
                gf_log(fmt::format("{:8}: no static parking for {}, live aircraft {} is adjacent at {}, possibly colliding",
                                   stand.name, candidate.callsign, live.identity.callsign, gf_standName(live.standId)));
        }
        return true;
    }
    // Statics count in any life state, including creationQueued, so two candidates cannot get the
    // same stand while the first still awaits creation.
    for (const StaticAircraft& parked : staticAcList) {
        if (!onOrNextTo(stand, parked.standId)) continue;
        if (LOG.current)
            gf_log(fmt::format("{:8}: no static parking for {}, static aircraft {} is adjacent at {}, possibly colliding",
                               stand.name, candidate.callsign, parked.identity.callsign, gf_standName(parked.standId)));
        return true;
    }
    return false;
}

std::uint32_t nextSerial() {
    // Runs 9998, 9999, 1, so 0 is not handed out.
    staticSerial = staticSerial >= lastSerial ? 1 : staticSerial + 1;
    return staticSerial;
}

// Runs the cheap stand checks before a serial is used up and a record is made. Returning early
// means the candidate is lost, because the caller has already removed it from the list.
void placeCandidate(const ParkCandidate& candidate) {
    const ParkPosition* found = gf_findStandById(candidate.standId);
    if (found && standInUse(*found, candidate)) return;
    if (!found) {
        gf_logMarked(fmt::format("stand with id {} not found", gf_standName(candidate.standId)));
        return;
    }
    const ParkPosition& stand = *found;
    // Drawn before the livery is known, so a candidate that fails there leaves a gap in the
    // numbering.
    const std::uint32_t serial = nextSerial();
    FlightInfo info;
    info.airline = candidate.airline;
    info.type = candidate.type;
    // Without a callsign the serial makes one up: airline XYZ with serial 42 shows as XYZ42*. The
    // candidate's unaltered callsign is kept in secondCallsign.
    info.callsign = candidate.callsign.empty() ? fmt::format("{}{}{}", candidate.airline, serial, '*')
                                               : lf_staticCallsign(candidate);
    info.secondCallsign = candidate.callsign;
    info.spare = candidate.coupledCallsign;
    info.registration = candidate.registration;
    AircraftIdentity identity = gf_makeAircraftIdentity(info);
    identity.hexid = serial;
    staticAcList.emplace_back(identity, stand.standId, stand.position(), stand.heading, stand.cargo);
    // The livery search works on the identity inside the new record, which is still the last in
    // the list, so pop_back undoes exactly this placement.
    if (!findStaticLivery(staticAcList.back().identity, stand)) {
        staticAcList.pop_back();
        return;
    }
    StaticAircraft& parked = staticAcList.back();
    parked.fromOption = candidate.fromOption;
    parked.ptHexid = static_cast<std::int32_t>(candidate.ptHexid);
    parked.daySlot = gf_daySlotBefore(gf_nowDaySlot(), candidate.offset);
    parked.lifeState = LifeState::creationQueued;
    CreateRequest request;
    // Stand headings are in radians, while the request takes degrees.
    request.initialPosition = {stand.lat, stand.lon, 0, 0, 0, stand.heading * radiansToDegrees, 1, 0};
    request.callsign = parked.identity.callsign;
    // Must be read after the livery search, from the record's identity; the local identity was
    // copied into the record before that search.
    request.liveryTitle = parked.identity.liveryTitle;
    request.hexid = serial;
    staticCreationQueue.push_back(std::move(request));
}

} // namespace

std::string lf_staticCallsign(const ParkCandidate& candidate) {
    std::string text = candidate.stays ? candidate.callsign : candidate.coupledCallsign;
    // When the chosen callsign is empty, the candidate's own is returned as it stands, without a
    // star being added. Otherwise a leaving candidate with coupled callsign ABC12__ shows ABC12*,
    // and a name already ending in a star gets no second one.
    if (text.empty()) return candidate.callsign;
    while (text.ends_with('_')) text.pop_back();
    return text.ends_with('*') ? text : fmt::format("{}{}", text, '*');
}

bool findStaticLivery(AircraftIdentity& identity, const ParkPosition& stand) {
    return findStaticLivery(identity, stand.cargo, stand.name);
}

void lf_parkStatic() {
    // Without stands the candidates stay in the list for a later call.
    if (parkCandidates.empty() || parkPositions.empty()) return;
    const ParkCandidate candidate = std::move(parkCandidates.back());
    // Removed before placing, so a candidate that throws is not tried again on the next call.
    parkCandidates.pop_back();
    try {
        placeCandidate(candidate);
    } catch (const std::exception& e) {
        gf_logMarked(fmt::format("{}: {}", "lf_parkStatic", e.what()));
        throw;
    }
}

} // namespace kiv
