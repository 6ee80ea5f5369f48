/*
 * Works through what the simulator reports about created, removed and measured objects.
 * gf_SimCommands empties the shared notice queue, hands the notices to lf_handleSimNotice and then
 * advances the entries of postSpawnList by one step. A creation notice is matched by hexid to the
 * record waiting for it and becomes such an entry; after 200 steps a live aircraft gets afterSpawn
 * and a static one lf_staticParked. Objects whose record no longer waits go to acRemovalQueue.
 */
#include "traffic/aircraft/live_notices.hpp"

#include "aircraftdata/livery_matching.hpp"
#include "airfields/parking/park_position.hpp"
#include "core/exceptions.hpp"
#include "core/log.hpp"
#include "core/parameters/parameter_table.hpp"
#include "platform/files.hpp"
#include "platform/path.hpp"
#include "traffic/aircraft/aircraft_removal.hpp"
#include "traffic/aircraft/live_lifecycle.hpp"
#include "traffic/aircraft/live_traffic_state.hpp"
#include "traffic/simlink/flight_plans.hpp"
#include "traffic/simlink/sim_ids.hpp"
#include "traffic/simlink/sim_link.hpp"
#include "traffic/simlink/sim_link_state.hpp"

#include <algorithm>
#include <optional>

#include <fmt/format.h>

namespace kiv {

// Created objects in their settling time. The counter holds the steps done; a negative one marks a
// finished entry.
std::vector<SimNotice> postSpawnList;

namespace {

constexpr std::int32_t postSpawnTicks = 200;
constexpr double minusOneDegree = -0.017453292519943295;
constexpr double twoAndHalfDegrees = 0.04363323129985824;
constexpr double defaultStaticPitch = 0.012217304763960306; // 0.7 degrees

// The notices of one pass, taken out of the shared queue (their room is kept).
std::vector<SimNotice> takenNotices;

// An object the simulator created for a record that no longer waits for it: removed, so
// that nothing stays frozen in the simulator.
void removeStrayObject(std::uint32_t objectId) {
    if (objectId > 2) acRemovalQueue.push_back(objectId);
}

void allLightsToggle(std::uint32_t objectId) {
    const std::lock_guard lock(simConnectMutex);
    if (platform::FAILED(platform::SimConnect_TransmitClientEvent(simConnectHandle, objectId, simid::allLightsToggle, 0,
                                                                  simid::notificationGroup, 0)))
        gf_logMarked("SimConnect gf_allLightsToggle fails");
}

// A height outside 1 to 35 ft leaves the former value in place, whereas a pitch out of range is
// replaced: 3 degrees is above the limit of 2.5 and becomes 0.7. onGroundData and settleOnGround
// work with these two values.
void onStaticCg(LiveAircraft& aircraft, const SimNotice& notice) {
    if (notice.x >= 1.0 && notice.x <= 35.0)
        aircraft.identity.staticCgHeight = notice.x;
    else if (LOG.current.load())
        gf_logMarked(fmt::format("{}: static CG {:.1F}ft wrong?", aircraft.identity.identityText(), notice.x));
    aircraft.identity.staticPitch =
        notice.y <= minusOneDegree || notice.y > twoAndHalfDegrees ? defaultStaticPitch : notice.y;
}

void onGroundData(LiveAircraft& aircraft, const SimNotice& notice) {
    // Settling comes first because it sets onGround, so the altitude below follows the ground from
    // the touchdown notice on. With a reported ground of 433 and a static height of 12, the
    // altitude becomes 445.
    if (notice.idOrValue == 1 && !aircraft.onGround && aircraft.phaseCounter <= 1) settleOnGround(aircraft);
    aircraft.heightAboveGround = notice.y;
    if (aircraft.onGround || aircraft.phaseCounter >= 2)
        aircraft.altitude = aircraft.identity.staticCgHeight + notice.x;
}

// Hexids up to 10000 belong to static aircraft, higher ones to live aircraft. The identity is
// copied before the erase destroys the record, and the filled copy also ends the loop, whose
// indexes no longer fit after the erase.
void onCreationFailed(std::uint32_t hexid) {
    std::optional<AircraftIdentity> refused;
    if (hexid <= 10000) {
        for (std::size_t i = 0; i < staticAcList.size() && !refused; ++i)
            if (staticAcList[i].identity.hexid == hexid) {
                refused = staticAcList[i].identity;
                gf_eraseStaticAt(i);
            }
    } else {
        for (std::size_t i = 0; i < liveAcList.size() && !refused; ++i)
            if (liveAcList[i].identity.hexid == hexid) {
                refused = liveAcList[i].identity;
                gf_eraseLiveAt(i);
            }
    }
    if (refused) liveryNotCreated(*refused); // may raise error 81
}

// Waits for a creation answer end here.
template <typename Record>
bool awaitsObject(const Record* aircraft) {
    // The test for object id 0 turns down a second answer for a live aircraft that already has its
    // object.
    return aircraft && aircraft->lifeState == LifeState::creationQueued && aircraft->objectId == 0;
}

// A failed delete is logged and not passed on, so lf_onLiveObjectRemoved still gets to erase the
// aircraft.
void deleteFlightPlan(std::uint32_t objectId) {
    const std::string path = platform::joinPath(gf_flightPlanFolder(), gf_flightPlanFileName(objectId));
    try {
        platform::remove(path);
    } catch (const std::exception& e) {
        gf_logMarked(fmt::format("{}: {}", "lf_onLiveObjectRemoved", e.what()));
    }
}

} // namespace

void gf_SimCommands() {
    if (takenNotices.capacity() < 256) takenNotices.reserve(256);
    {
        // The lock covers only the swap, so adding notices does not have to wait for their
        // handling. takenNotices is empty here, which leaves the shared queue empty too.
        const std::lock_guard lock(noticeMutex);
        takenNotices.swap(noticeQueue);
    }
    std::optional<UserErrorException> userError;
    // Keeps one failing notice or step from stopping the rest. The first user error is held back
    // and thrown at the very end; later ones in the same pass are not reported.
    const auto guarded = [&](auto&& work) {
        try {
            work();
        } catch (const UserErrorException& e) {
            if (!userError) userError = e;
        } catch (const std::exception& e) {
            gf_logMarked(fmt::format("{}: {}", "gf_SimCommands", e.what()));
        }
    };
    for (const SimNotice& notice : takenNotices)
        guarded([&] { lf_handleSimNotice(notice); });
    takenNotices.clear();
    bool finished = false;
    for (SimNotice& entry : postSpawnList) {
        guarded([&] { lf_postSpawnStep(entry); });
        finished |= entry.counter < 0;
    }
    // Erased only after the loop, since lf_postSpawnStep works on references into the vector.
    if (finished) std::erase_if(postSpawnList, [](const SimNotice& entry) { return entry.counter < 0; });
    if (userError) throw *userError;
}

// idOrValue depends on the kind: a hexid for creations, failures and blocked callsigns, the
// on-ground flag for aiGroundData. Measurements and removals are matched by object id instead.
void lf_handleSimNotice(const SimNotice& notice) {
    switch (notice.kind) {
    case SimNoticeKind::liveCreated: {
        LiveAircraft* aircraft = gf_findLiveByHexid(notice.idOrValue);
        if (!awaitsObject(aircraft)) return removeStrayObject(notice.objectId);
        aircraft->simWaitTicks = 0;
        if (onObjectCreated(*aircraft, notice)) {
            SimNotice entry = notice;
            entry.counter = 0;
            postSpawnList.push_back(entry);
        }
        return;
    }
    case SimNoticeKind::staticCreated: {
        StaticAircraft* aircraft = gf_findStaticByHexid(notice.idOrValue);
        if (!awaitsObject(aircraft)) return removeStrayObject(notice.objectId);
        aircraft->simWaitTicks = 0;
        // Unlike a live record, a static one does not get its object id yet. Until lf_staticParked
        // stores it, only this entry knows the object.
        postSpawnList.push_back(notice);
        return;
    }
    case SimNoticeKind::objectRemoved: return lf_onLiveObjectRemoved(notice.objectId);
    case SimNoticeKind::aiGroundData:
        if (LiveAircraft* aircraft = gf_findLiveByObjectId(notice.objectId)) onGroundData(*aircraft, notice);
        return;
    case SimNoticeKind::staticCg:
        if (LiveAircraft* aircraft = gf_findLiveByObjectId(notice.objectId)) onStaticCg(*aircraft, notice);
        return;
    case SimNoticeKind::blockedCallsign:
        for (LiveAircraft& aircraft : liveAcList)
            if (lf_removeWhileBlocked(notice.idOrValue, aircraft)) return;
        return;
    case SimNoticeKind::creationFailed: return onCreationFailed(notice.idOrValue);
    }
}

void lf_postSpawnStep(SimNotice& entry) {
    if (entry.counter < 0) return;
    if (entry.kind == SimNoticeKind::liveCreated) {
        LiveAircraft* aircraft = gf_findLiveByObjectId(entry.objectId);
        if (!aircraft) {
            entry.counter = -1; // erased meanwhile: nothing left to set up
            return;
        }
        // The first step runs in the same pass as the creation notice and makes the counter 1; the
        // 200th falls through to the set-up. The lights are toggled at 50 and again at 100, so the
        // second toggle undoes the first.
        if (entry.counter < postSpawnTicks) {
            ++entry.counter;
            if (entry.counter == 50 || entry.counter == 100) allLightsToggle(entry.objectId);
            if (entry.counter < postSpawnTicks) return;
        }
        // Marked finished before the set-up, so an exception there does not repeat it at the next
        // pass.
        entry.counter = -1;
        // An aircraft whose removal was decided meanwhile stays on its way out.
        if (aircraft->lifeState == LifeState::creationQueued) afterSpawn(*aircraft);
        if (aircraft->removeWhenCreated) gf_removeAc(*aircraft);
        return;
    }
    if (entry.counter < postSpawnTicks) {
        ++entry.counter;
        if (entry.counter < postSpawnTicks) return;
    }
    // Looked up by hexid, as the record has no object id yet. If it is gone or no longer waits,
    // nothing else would remove the object, so it is queued for removal here.
    StaticAircraft* aircraft = gf_findStaticByHexid(entry.idOrValue);
    if (!awaitsObject(aircraft)) {
        entry.counter = -1;
        removeStrayObject(entry.objectId);
        return;
    }
    lf_staticParked(entry, *aircraft);
}

void lf_staticParked(SimNotice& entry, StaticAircraft& aircraft) {
    aircraft.lifeState = LifeState::inSim;
    aircraft.objectId = entry.objectId;
    aircraft.parkShutdown();
    entry.counter = -1;
    if (LOG.current.load())
        gf_log(fmt::format("{:8}: {:8} parked", gf_standName(aircraft.standId), aircraft.identity.callsign));
    // Carries out a removal asked for while the object was still on its way; only now does the
    // record have the id of that object.
    if (aircraft.removeWhenCreated) gf_removeAc(aircraft);
}

void lf_onLiveObjectRemoved(std::uint32_t objectId) {
    for (std::size_t i = 0; i < liveAcList.size(); ++i) {
        LiveAircraft& aircraft = liveAcList[i];
        if (aircraft.objectId != objectId) continue;
        if (aircraft.lifeState == LifeState::respawning) {
            // The record goes back to the buffer with its identity and remaining samples and is
            // spawned again from there. The object id must be 0, or awaitsObject would refuse the
            // new object.
            aircraft.lifeState = LifeState::buffered;
            aircraft.throttleIndex = noThrottleSent;
            aircraft.flapsIndex = 4;
            aircraft.objectId = 0;
            aircraft.simWaitTicks = 0;
            return;
        }
        if (aircraft.flightPlanSent) deleteFlightPlan(objectId);
        // Ends the reference and shifts the indexes, so the plan file is dealt with before it and
        // the loop is left right after it.
        gf_eraseLiveAt(i);
        return;
    }
    for (std::size_t i = 0; i < staticAcList.size(); ++i)
        if (staticAcList[i].objectId == objectId) {
            gf_eraseStaticAt(i);
            return;
        }
}

// Cuts the settling time short and removes the aircraft in it. Live records are found by the id
// they already have; a static one is given its id from the entry first.
void gf_removePostSpawnAircraft() {
    for (const SimNotice& entry : postSpawnList) {
        if (entry.counter < 0) continue;
        if (entry.kind == SimNoticeKind::liveCreated) {
            if (LiveAircraft* aircraft = gf_findLiveByObjectId(entry.objectId)) gf_removeAc(*aircraft);
            continue;
        }
        StaticAircraft* aircraft = gf_findStaticByHexid(entry.idOrValue);
        if (!awaitsObject(aircraft)) {
            removeStrayObject(entry.objectId);
            continue;
        }
        aircraft->objectId = entry.objectId;
        gf_removeAc(*aircraft);
    }
    postSpawnList.clear();
}

// True means the hexid matched, which ends the caller's search, not that something was removed: in
// other life states the aircraft is left as it is. A buffered one is only marked, so the list is
// not changed while the caller loops over it.
bool lf_removeWhileBlocked(std::uint32_t hexid, LiveAircraft& aircraft) {
    if (aircraft.identity.hexid != hexid) return false;
    if (aircraft.lifeState == LifeState::buffered) {
        gf_log(fmt::format("{} will be removed from buffer while blocked", aircraft.identity.identityText()));
        aircraft.eraseAtEndOfTick = true;
    } else if (aircraft.lifeState == LifeState::inSim) {
        gf_log(fmt::format("{} removed from simulator immediately while blocked", aircraft.identity.identityText()));
        gf_removeAc(aircraft);
    }
    return true;
}

} // namespace kiv
