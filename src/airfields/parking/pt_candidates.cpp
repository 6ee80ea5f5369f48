// Candidates from the parked traffic that RealTraffic reports at the park airport.

#include "aircraftdata/dbase.hpp"
#include "aircraftdata/regcode_table.hpp"
#include "airfields/parking/parking_calculation.hpp"
#include "airfields/parking/parking_lists.hpp"
#include "airfields/parking/seen_live_traffic.hpp"
#include "airfields/parking/stand_lookup.hpp"
#include "core/log.hpp"
#include "core/parameters/parameter_table.hpp"
#include "core/strings.hpp"
#include "traffic/aircraft/aircraft_records.hpp"
#include "traffic/realtraffic/rt_api_client.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <optional>

namespace kiv {

namespace {

// One matching key is enough. The registration counts only if the record has one, since two
// missing registrations would otherwise compare equal.
bool isPtLive(const ParkedTrafficRecord& record, const LiveAircraft& live) {
    const std::string& callsign = live.identity.callsign;
    return live.identity.hexid == record.hexId || callsign == record.callsign || callsign == record.callsign + "_" ||
           (!record.registration.empty() && live.identity.registration == record.registration);
}

// The first spelling found in the table decides; a registration that is not found counts as not
// cargo.
bool cargoOfRegistration(const std::string& registration) {
    for (const std::string& spelling : gf_regcodeCandidates(registration)) {
        std::optional<RegcodeRecord> found;
        if (gf_lookupRegcode(spelling, found) && found) return found->cargo;
    }
    return false;
}

AircraftIdentity identityOf(const ParkedTrafficRecord& record) {
    AircraftIdentity identity = gf_makeAircraftIdentity(record);
    identity.cargo = !record.registration.empty() && cargoOfRegistration(record.registration);
    // The placeholder airline is set only when the identity has none and airlineFromCallsign()
    // fails too.
    if (identity.airline.empty() && !identity.airlineFromCallsign()) identity.airline = "PVT";
    identity.category = gf_modelCategory(identity.type);
    identity.halfSpan = gf_halfWingspan(identity.type);
    return identity;
}

// A blocked stand may still be taken when the aircraft next to it stand far enough apart.
bool blockedByNeighbour(const ParkPosition& stand, const AircraftIdentity& identity) {
    // Looks at adjacent stands that already have a candidate and measures between the stand
    // positions. With half spans of 0.020 and 0.015 nm, stands 0.030 nm apart are too close, while
    // 0.035 nm or more is enough.
    for (const std::int32_t id : stand.adjacentIds) {
        const auto neighbour = std::find_if(parkCandidates.begin(), parkCandidates.end(),
                                            [id](const ParkCandidate& c) { return c.standId == id; });
        const ParkPosition* other = gf_findStandById(id);
        if (neighbour == parkCandidates.end() || !other) continue;
        if (gf_distanceNm(stand.position(), other->position()) < gf_halfWingspan(neighbour->type) + identity.halfSpan)
            return true;
    }
    return false;
}

// A PT static on the same stand: the later observation stays. True ends the scan; `staticWins`
// tells whether the static stays (and is carried over as a candidate).
bool comparePtWithStatic(const ParkPosition& stand, const ParkedTrafficRecord& record, StaticAircraft& parked,
                         DaySlot now, bool& staticWins) {
    // False lets the caller go on to the next static: this one was made from a learned option, is
    // on another stand or carries the record's own callsign.
    if (parked.fromOption == 1 || parked.standId != stand.standId ||
        gf_equalsWithAsterisk(record.callsign, parked.identity.callsign))
        return false;
    const std::int32_t staticAge = gf_observationAge(now, parked.daySlot);
    // Ages are in half-hours, so the smaller one is the later observation and a tie goes to the
    // record: 3 against 5 removes the static. The removal is only queued here;
    // lf_completeStaticParking has it carried out. staticWins stays false, so the caller still
    // adds the record.
    if (record.age <= staticAge) {
        parked.lifeState = LifeState::removing;
        staticRemovals.push_back({parked.identity.callsign, parked.standId});
        return true;
    }
    std::string callsign = parked.identity.callsign;
    // Drops the closing '*' of a static's callsign, so that the candidate carries the plain one.
    // The check is needed because pop_back on an empty string is undefined.
    if (!callsign.empty()) callsign.pop_back();
    parkCandidates.push_back({static_cast<std::uint32_t>(parked.ptHexid), 0, stand.standId, staticAge,
                              parked.identity.airline, parked.identity.type, callsign, "",
                              parked.identity.registration, true});
    staticWins = true;
    return true;
}

void addPtCandidate(std::int64_t wanted, const ParkedTrafficRecord& record, DaySlot now) {
    // Tested anew for each record, as the list grows during the loop. With parked traffic only,
    // there is no limit.
    if (!RT_PARKTRAFFIC_ONLY.current && std::ssize(parkCandidates) >= wanted) return;
    // An aircraft seen live, by hexid or callsign, must not also appear as a static. Records
    // without a callsign are dropped as well.
    if (seenLiveHexids.contains(record.hexId)) return;
    if (record.callsign.empty() || seenLiveCallsigns.contains(record.callsign) ||
        seenLiveCallsigns.contains(record.callsign + "_"))
        return;
    if (std::any_of(liveAcList.begin(), liveAcList.end(), [&](const LiveAircraft& a) { return isPtLive(record, a); }))
        return;
    const AircraftIdentity identity = identityOf(record);
    ParkPosition* stand = gf_findStandForAc({record.latitude, record.longitude}, identity, parkedTrafficStandRange_nm, false);
    if (!stand) {
        gf_logIndented(fmt::format("[{:10}: {:8x} {:8} {:12}, hh:{} ===> could not find a stand for PT's {}]",
                                   record.stand, record.hexId, record.callsign, record.registration, record.age,
                                   gf_latLonText({record.latitude, record.longitude})));
        return;
    }
    // The first record to claim a stand keeps it; later records for the same stand are dropped
    // whatever their age.
    if (stand->reserved || stand->taken) return;
    if (stand->blocked && blockedByNeighbour(*stand, identity)) return;
    bool staticWins = false;
    for (StaticAircraft& parked : staticAcList)
        if (comparePtWithStatic(*stand, record, parked, now, staticWins)) break;
    if (staticWins) return;
    parkCandidates.push_back({record.hexId, 0, stand->standId, record.age, identity.airline, identity.type,
                              identity.callsign, "", identity.registration, true});
    // Keeps later records and the learned search off this stand, and makes it count towards the
    // wanted number.
    markTaken(*stand);
}

} // namespace

void lf_addPtCandidates() {
    const std::int64_t wanted = gf_wantedParkCount();
    if (wanted <= 0 && !RT_PARKTRAFFIC_ONLY.current) return;
    const DaySlot now = gf_nowDaySlot();
    // Records are taken in the order of the reply, not by age, so once the wanted number is
    // reached the remaining ones are ignored.
    for (const ParkedTrafficRecord& record : trafficReader.parkedTraffic) addPtCandidate(wanted, record, now);
}

} // namespace kiv
