/*
 * Runs one pass of the AI traffic and keeps the request queues to the simulator moving.
 * gf_updateAI fixes the order: answers and overdue waits first, then the live aircraft, the
 * erasing of marked static records, the paced releases, and last new traffic and new requests. A
 * live creation passes from spawnList through lf_buildCreationRequest into liveCreationQueue, and
 * releaseQueues hands it on. Each release starts a countdown in the aircraft's record, and
 * onAnswerMissing decides what happens when it runs out. The same lists are reserved and emptied
 * by the two functions at the end.
 */
#include "traffic/aircraft/ai_update.hpp"

#include "airfields/parking/park_position.hpp"
#include "airfields/parking/parking_lists.hpp"
#include "core/exceptions.hpp"
#include "core/log.hpp"
#include "traffic/aircraft/aircraft_records.hpp"
#include "traffic/aircraft/airport_seam.hpp"
#include "traffic/aircraft/live_lifecycle.hpp"
#include "traffic/aircraft/live_notices.hpp"
#include "traffic/aircraft/live_traffic_state.hpp"
#include "traffic/aircraft/traffic_intake.hpp"
#include "traffic/aircraft/traffic_radius.hpp"
#include "traffic/motion/motion_driver.hpp"
#include "traffic/realtraffic/traffic_handover.hpp"
#include "traffic/simlink/sim_link_state.hpp"
#include "traffic/simlink/sim_notice.hpp"
#include "traffic/simlink/sim_queues.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace kiv {

namespace {

// The lookups give nullptr when the record went while its request was queued; then there is
// nothing to wait for.
template <typename Record>
void startWait(Record* aircraft) {
    if (aircraft) aircraft->simWaitTicks = simAnswerWait_ticks;
}

// The wait starts when the request is handed over, not when it is queued, so time spent in
// acRemovalQueue does not count against the answer. The id is looked up among the live records
// first and among the static ones only if none has it.
void releaseRemoval() {
    const std::uint32_t objectId = acRemovalQueue.front();
    acRemovalQueue.pop_front();
    gf_queueAcRemoval(objectId);
    if (LiveAircraft* live = gf_findLiveByObjectId(objectId))
        startWait(live);
    else
        startWait(gf_findStaticByObjectId(objectId));
}

// Hands over the oldest request and starts the wait in the record with its hexid, searched in the
// list that belongs to the queue. The queue must not be empty.
void releaseCreation(std::deque<CreateRequest>& queue, bool live) {
    const CreateRequest& request = queue.front();
    gf_queueAcCreation(request);
    if (live)
        startWait(gf_findLiveByHexid(request.hexid));
    else
        startWait(gf_findStaticByHexid(request.hexid));
    // Popped last, because request refers to the front element and its hexid is still needed for
    // the lookup.
    queue.pop_front();
}

// A creation or removal the simulator has not answered in time: one more try, then the
// record goes, so that no record waits for ever.
void onAnswerMissing(StaticAircraft& aircraft, bool live) {
    const std::string text = aircraft.identity.identityText();
    // The life state tells which answer is overdue. A wait that runs out in any other state, such
    // as inSim, changes nothing.
    if (aircraft.lifeState == LifeState::creationQueued) {
        if (live && !aircraft.creationRetried) {
            gf_logMarked(fmt::format("{} creation not answered, tried again", text));
            aircraft.creationRetried = true;
            // Back in the buffer the aircraft can be queued again, and the next release starts a
            // fresh wait. creationRetried stays set, so a second silence ends in the branch below.
            // A static aircraft gets no second try.
            aircraft.lifeState = LifeState::buffered;
            return;
        }
        gf_logMarked(fmt::format("{} creation not answered, given up", text));
        aircraft.eraseAtEndOfTick = true;
    } else if (aircraft.lifeState == LifeState::respawning || aircraft.lifeState == LifeState::removing) {
        // Without an object id there is nothing to ask the simulator for, so such a record is
        // dropped at the first silence. Otherwise the id is queued once more and releaseRemoval
        // restarts the wait.
        if (!aircraft.removalRetried && aircraft.objectId != 0) {
            gf_logMarked(fmt::format("{} removal not confirmed, asked again", text));
            aircraft.removalRetried = true;
            acRemovalQueue.push_back(aircraft.objectId);
            return;
        }
        gf_logMarked(fmt::format("{} removal not confirmed, record dropped", text));
        aircraft.eraseAtEndOfTick = true;
    }
}

// A creation has gone to the simulator and its object is not known yet.
bool creationsAwaited = false;

// A count of 0 means no wait and is left alone. A wait of 3000 falls by one per pass, and the pass
// that takes it from 1 to 0 calls onAnswerMissing; that record then no longer sets
// creationsAwaited.
template <typename List>
void countWaits(List& list, bool live) {
    for (auto& aircraft : list) {
        if (aircraft.simWaitTicks > 0 && --aircraft.simWaitTicks == 0) onAnswerMissing(aircraft, live);
        if (aircraft.simWaitTicks > 0 && aircraft.lifeState == LifeState::creationQueued) creationsAwaited = true;
    }
}

// The waits count only while the link works.
void lf_checkSimAnswers() {
    // Found anew in each pass, so lf_periodicRequests goes back to the normal radius once no
    // creation is waiting. A broken link leaves it false and freezes the counts.
    creationsAwaited = false;
    if (simLinkBroken.load()) return;
    countWaits(liveAcList, true);
    countWaits(staticAcList, false);
}

// Takes the records marked by gf_removeAc or by a wait that ran out. They are only marked before
// this point, so loops over the list are not disturbed.
void lf_eraseMarkedStatics() {
    std::erase_if(staticAcList, [](const StaticAircraft& aircraft) { return aircraft.eraseAtEndOfTick; });
}

// The test for 50 sits behind the test for 10 and relies on 50 being a multiple of it. Tick 30
// releases a removal only; tick 50 releases a removal and a creation. While live creations are
// queued, neither a static creation nor lf_parkStatic gets a turn.
void releaseQueues(std::int32_t tick) {
    if (tick % 10 != 0) return;
    if (!acRemovalQueue.empty()) releaseRemoval();
    if (tick % 50 != 0) return;
    if (!liveCreationQueue.empty()) {
        releaseCreation(liveCreationQueue, true);
        return;
    }
    if (!staticCreationQueue.empty()) releaseCreation(staticCreationQueue, false);
    if (gf_hasParkCandidates()) lf_parkStatic();
}

// Handles one hexid per pass, the newest first. The request takes the position reached in this
// pass, and since releaseQueues has already run, it leaves in a later pass at the earliest.
void lf_buildCreationRequest() {
    if (spawnList.empty()) return;
    const std::uint32_t hexid = spawnList.back();
    spawnList.pop_back();
    const LiveAircraft* aircraft = gf_findLiveByHexid(hexid);
    // Only an aircraft still waiting for its creation: one removed meanwhile is not created.
    if (!aircraft || aircraft->lifeState != LifeState::creationQueued) return;
    CreateRequest request;
    request.initialPosition.Latitude = aircraft->latitude;
    request.initialPosition.Longitude = aircraft->longitude;
    request.initialPosition.Altitude = aircraft->altitude;
    request.initialPosition.Pitch = aircraft->pitch * radiansToDegrees;
    request.initialPosition.Bank = aircraft->bank * radiansToDegrees;
    request.initialPosition.Heading = aircraft->heading * radiansToDegrees;
    // The condition covers both tests: an aircraft without samples is created as airborne, and
    // otherwise the front sample decides.
    request.initialPosition.OnGround = aircraft->samples.empty() || aircraft->samples.front().airborne ? 0 : 1;
    request.initialPosition.Airspeed = 0;
    request.callsign = aircraft->identity.callsign;
    request.liveryTitle = aircraft->identity.liveryTitle;
    request.hexid = hexid;
    liveCreationQueue.push_back(std::move(request));
}

void lf_periodicRequests(std::int32_t tick) {
    // A new object is known by its first answer to this request. While a creation waits for
    // it, the request reaches as far as the simulator is asked at all: traffic handed over
    // while the radius was wider is created beyond the present radius.
    const std::int32_t radius_m =
        creationsAwaited ? std::max<std::int32_t>(trafficRadiusM.load(), widestSearchRadius_m) : trafficRadiusM.load();
    // At 10 ms a tick this asks five times a second while landingFlag is set and once a second
    // otherwise.
    if (tick % (landingFlag ? 20 : 100) == 0 && !simLinkBroken.load()) gf_requestAircraftAround(radius_m);
    if (tick % 100 != 0) return;
    // Refreshed once a second; gf_farthestLiveBeyond measures its distances from this copy.
    mainUserBlock = gf_requestUserPosition();
    gf_setUserAircraftPosition({{mainUserBlock.latitude, mainUserBlock.longitude}, mainUserBlock.altitude});
}

} // namespace

void lf_updateAllLiveAc() {
    try {
        bool erase = false;
        // The |= has no short circuit, so every aircraft gets its update even after one has asked
        // for erasing. The erasing waits for the end of the loop, as it moves records within the
        // vector.
        for (LiveAircraft& aircraft : liveAcList)
            erase |= updateLiveAc(aircraft);
        if (erase)
            std::erase_if(liveAcList, [](const LiveAircraft& aircraft) {
                // Done inside the test because the hexid must be read before erase_if moves
                // another record over this one.
                if (aircraft.eraseAtEndOfTick) gf_forgetMotionFailures(aircraft.identity.hexid);
                return aircraft.eraseAtEndOfTick;
            });
        gf_swapPositionBuffers();
    } catch (const UserErrorException&) {
        throw;
    } catch (const std::exception& e) {
        gf_logMarked(fmt::format("{}: {}", "lf_updateAllLiveAc", e.what()));
    }
}

void gf_updateAI() {
    const std::int32_t tick = gf_tick();
    try {
        gf_SimCommands();
        lf_checkSimAnswers();
        lf_updateAllLiveAc();
        // Set after the live update, so lf_periodicRequests picks its interval by this pass's
        // aircraft.
        landingFlag = gf_anyLiveAircraftFlaring(liveAcList);
        lf_eraseMarkedStatics();
        releaseQueues(tick);
        lf_handleUdpMessages();
        lf_buildCreationRequest();
        lf_periodicRequests(tick);
    } catch (const UserErrorException&) {
        // The pass is counted on this way out too, since the rethrow skips the store at the end.
        mainLoopPassCount.store(tick + 1);
        throw;
    } catch (const std::exception& e) {
        gf_logMarked(fmt::format("{}: {}", "gf_updateAI", e.what()));
    }
    mainLoopPassCount.store(tick + 1);
}

void gf_reserveAcContainers() {
    // The flag lasts as long as the process, so later calls do nothing. That is enough for the
    // vectors, whose clear() keeps the reserved room.
    static bool reserved = false;
    if (reserved) return;
    reserved = true;
    liveAcList.reserve(512);
    staticAcList.reserve(256);
    parkPositions.reserve(512);
    parkCandidates.reserve(512);
    keptStatics.reserve(256);
    staticRemovals.reserve(256);
    liveStayers.reserve(64);
    {
        const std::lock_guard lock(noticeMutex);
        noticeQueue.reserve(256);
    }
    postSpawnList.reserve(128);
    spawnList.reserve(64);
    ghostList.reserve(64);
}

// Empties the program's own records and requests without queueing any removal. Each mutex is held
// just for its own container, so the two are never held together here.
void gf_clearLiveTraffic() {
    {
        const std::lock_guard lock(noticeMutex);
        noticeQueue.clear();
    }
    postSpawnList.clear();
    ghostList.clear();
    rememberedLiveries.clear();
    spawnList.clear();
    acRemovalQueue.clear();
    liveCreationQueue.clear();
    staticCreationQueue.clear();
    coupledCallsignList.clear();
    staticAcList.clear();
    {
        const std::lock_guard lock(trafficHandOverMutex);
        trafficSlot.clear();
    }
    landingFlag = false;
    liveAcList.clear();
    gf_clearMotionFailures();
}

} // namespace kiv
