/*
 * Decides which AI aircraft must go and starts their removal. gf_removeAc only changes life
 * states, marks records and queues object ids, so callers may use it while looping over a list;
 * the record itself is erased later. The two unqueue functions differ: they erase records at once,
 * which makes pointers and indexes into that list stale. Ghosts and the live limit end in
 * gf_removeAc, while gf_removeDuplicates only gives a verdict and leaves the removal to its
 * caller.
 */
#include "traffic/aircraft/aircraft_removal.hpp"

#include "airfields/parking/park_position.hpp"
#include "core/log.hpp"
#include "core/parameters/parameter_table.hpp"
#include "traffic/aircraft/airport_seam.hpp"
#include "traffic/aircraft/live_traffic_state.hpp"
#include "traffic/motion/motion_driver.hpp"

#include <algorithm>
#include <type_traits>

#include <fmt/format.h>

namespace kiv {

namespace {

// Drops every queued request of that hexid; true when one was there.
bool dropQueuedCreation(std::deque<CreateRequest>& queue, std::uint32_t hexid) {
    // remove_if moves the requests that stay to the front in their old order, so the others keep
    // their turn.
    const auto end = std::remove_if(queue.begin(), queue.end(),
                                    [&](const CreateRequest& request) { return request.hexid == hexid; });
    const bool found = end != queue.end();
    queue.erase(end, queue.end());
    return found;
}

// Drains the queue and collects the requests with other callsigns in kept, in their old order,
// then swaps them back. For each match the first record with the request's hexid is erased by
// moving the last one into its place, so the list's order changes.
template <typename List>
bool unqueue(std::deque<CreateRequest>& queue, List& list, std::string_view callsign) {
    bool found = false;
    std::deque<CreateRequest> kept;
    while (!queue.empty()) {
        CreateRequest request = std::move(queue.front());
        queue.pop_front();
        if (request.callsign != callsign) {
            kept.push_back(std::move(request));
            continue;
        }
        found = true;
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i].identity.hexid == request.hexid) {
                // The record type is known at compile time, so the static version contains no call
                // for motion failures.
                if constexpr (std::is_same_v<typename List::value_type, LiveAircraft>)
                    gf_forgetMotionFailures(request.hexid);
                if (i + 1 != list.size()) list[i] = std::move(list.back());
                list.pop_back();
                break;
            }
    }
    queue.swap(kept);
    return found;
}

// StaticAircraft has no virtual functions, so the kind cannot be asked of the reference; the
// number range of the hexid tells it. 10000 still counts as static, 10001 as live.
bool isLive(const StaticAircraft& aircraft) { return aircraft.identity.hexid > 10000; }

} // namespace

void gf_removeAc(StaticAircraft& aircraft) {
    switch (aircraft.lifeState) {
    case LifeState::buffered:
        aircraft.eraseAtEndOfTick = true;
        return;
    case LifeState::removing:
        return; // asked already: the stand is freed and the id queued once
    case LifeState::respawning:
        // Its removal is on its way already; it only must not come back.
        aircraft.lifeState = LifeState::removing;
        return;
    default:
        break;
    }
    // Reached with a creation queued or the aircraft in the simulator. The stand is free from the
    // request on, not from the confirmation; stand id 0 is ignored.
    gf_setStandOccupied(aircraft.standId, false);
    aircraft.lifeState = LifeState::removing;
    if (aircraft.objectId != 0) {
        // releaseRemoval later takes the id from here and starts the wait for the confirmation.
        acRemovalQueue.push_back(aircraft.objectId);
        return;
    }
    gf_logMarked(fmt::format("removing act {} with objectid=0 ?", aircraft.identity.identityText()));
    // Not reported yet: a creation still queued here is cancelled; one already sent is
    // answered later, and a notice for an aircraft that is gone has its object removed.
    dropQueuedCreation(isLive(aircraft) ? liveCreationQueue : staticCreationQueue, aircraft.identity.hexid);
    aircraft.eraseAtEndOfTick = true;
}

bool gf_unqueueLiveAc(std::string_view callsign) { return unqueue(liveCreationQueue, liveAcList, callsign); }

bool gf_unqueueStaticAc(std::string_view callsign) { return unqueue(staticCreationQueue, staticAcList, callsign); }

// For the callsign AB12 this looks for AB12_. Only the first match is removed. A ghost already
// being removed is skipped, so it is not entered in ghostList a second time.
void removeGhost(std::string_view callsign) {
    const std::string ghost = fmt::format("{}_", callsign);
    for (LiveAircraft& aircraft : liveAcList) {
        if (aircraft.identity.callsign != ghost || aircraft.lifeState == LifeState::removing) continue;
        if (LOG.current.load()) {
            if (aircraft.motionState == MotionState::parked)
                gf_log(fmt::format("{:8}: {:8} is a ghost and will be removed, continue with {}",
                                   gf_standName(aircraft.standId), ghost, callsign));
            else
                gf_log(fmt::format("          {:8} is a ghost and will be removed, continue with {}", ghost, callsign));
        }
        ghostList.push_back(ghost);
        gf_removeAc(aircraft);
        return;
    }
}

bool lf_hasNonGhost(std::string_view callsign) {
    // Without this an empty callsign would match any live aircraft that has an empty callsign too.
    if (callsign.empty()) return false;
    // The last character is cut off unseen, so the caller must pass a ghost's callsign: AB12_
    // looks for AB12, but a plain AB12 would look for AB1.
    const std::string_view plain = callsign.substr(0, callsign.size() - 1);
    return std::any_of(liveAcList.begin(), liveAcList.end(), [&](const LiveAircraft& aircraft) {
        return aircraft.lifeState != LifeState::removing && aircraft.identity.callsign == plain;
    });
}

// Tries three signs in turn, and the first that fits decides: the hexid of the parked-traffic
// record, the registration, then the callsigns. Parked aircraft not yet in the simulator, or
// already leaving it, are passed over.
bool gf_removeDuplicates(const StaticAircraft& parked, const LiveAircraft& live, std::string_view trimmedCallsign,
                         bool onGround) {
    if (parked.lifeState != LifeState::inSim) return false;
    const AircraftIdentity& s = parked.identity;
    const AircraftIdentity& l = live.identity;
    const std::string_view where = onGround ? "on ground" : "airborne";
    const bool log = LOG.current.load();
    // ptHexid counts only for fromOption 0; it is signed, hence the cast before the comparison.
    if (parked.fromOption == 0 && static_cast<std::uint32_t>(parked.ptHexid) == l.hexid) {
        if (log)
            gf_log(fmt::format("{:8}: {:8} removed, new {} {} has same hexid", gf_standName(parked.standId), s.callsign,
                               where, l.callsign));
        return true;
    }
    // Two unknown registrations are both empty and must not count as equal.
    if (!l.registration.empty() && l.registration == s.registration) {
        if (log)
            gf_log(fmt::format("{:8}: {:8} {} removed, new {} {} has same regcode {}", gf_standName(parked.standId),
                               s.callsign, s.registration, where, l.callsign, l.registration));
        return true;
    }
    // The parked record's secondCallsign and spare are compared; its own callsign appears only in
    // the log. A live spare must be filled to count. For a live ghost such as AB12_ the trimmed
    // form AB12 is tried as well.
    const auto isOneOfParked = [&](std::string_view text) { return text == s.secondCallsign || text == s.spare; };
    const bool match = isOneOfParked(l.callsign) || (!l.spare.empty() && isOneOfParked(l.spare)) ||
                       (!l.callsign.empty() && l.callsign.back() == '_' && isOneOfParked(trimmedCallsign));
    if (!match) return false;
    if (log)
        gf_log(fmt::format("{:8}: {:8} \"{} {}\" removed, new {} {} \"{} {}\" has {} callsign",
                           gf_standName(parked.standId), s.callsign, s.secondCallsign, s.spare, where, l.callsign,
                           l.secondCallsign, l.spare, s.secondCallsign == l.callsign ? "same" : "coupled"));
    return true;
}

LiveAircraft* gf_farthestLiveBeyond(double distance_nm) {
    const LatLon user{mainUserBlock.latitude, mainUserBlock.longitude};
    double best = distance_nm;
    LiveAircraft* candidate = nullptr;
    for (LiveAircraft& aircraft : liveAcList) {
        if (aircraft.lifeState != LifeState::inSim) continue;
        const double distance = gf_distanceNm(user, aircraft.position());
        // Each new candidate must be more than 0.1 nm farther than the last. From 50 nm, an
        // aircraft at 50.05 is passed over and one at 50.2 is taken; 50.25 does not replace it,
        // 50.4 does. The result can therefore be up to 0.1 nm short of the true farthest.
        if (distance > best + 0.1) {
            candidate = &aircraft;
            best = distance;
        }
    }
    return candidate;
}

// gf_removeAc takes the aircraft out of inSim, so the next call finds the next one.
bool gf_removeFarthestLive(double distance_nm) {
    LiveAircraft* const farthest = gf_farthestLiveBeyond(distance_nm);
    if (!farthest) return true;
    gf_removeAc(*farthest);
    return false;
}

void gf_applyMaxLive() {
    const std::int32_t limit = MAX_LIVE.current.load();
    // The default value stands for no limit.
    if (limit == MAX_LIVE.defaultValue) return;
    const auto inSim = std::count_if(liveAcList.begin(), liveAcList.end(),
                                     [](const LiveAircraft& ac) { return ac.lifeState == LifeState::inSim; });
    // With 12 in the simulator and a limit of 10 this runs twice; at or below the limit it does
    // not run. The distance -1 puts the threshold at -0.9 nm, so even an aircraft right beside the
    // user qualifies.
    for (auto excess = inSim - limit; excess > 0; --excess)
        gf_removeFarthestLive(-1);
}

} // namespace kiv
