/*
 * Carries the main loop's commands to the simulator and sends the data requests. Positions collect
 * in the main loop's buffer until gf_swapPositionBuffers hands them over at the end of a pass,
 * while events, creations and removals are queued under simConnectMutex. lf_flushSimQueues then
 * sends what is waiting, or drops it when the link is broken. Data requests go out at once on the
 * calling thread, and their answers arrive later as messages. A creation that was sent is kept in
 * pendingCreations until the simulator's answer is matched to it.
 */
#include "traffic/simlink/sim_queues.hpp"

#include "core/log.hpp"
#include "core/time_of_week.hpp"
#include "traffic/simlink/sim_ids.hpp"
#include "traffic/simlink/sim_link.hpp"
#include "traffic/simlink/sim_link_internal.hpp"
#include "traffic/simlink/sim_link_state.hpp"
#include "shared/status_line.hpp"

#include <cstddef>
#include <new>

#include <fmt/format.h>

namespace kiv {

using namespace platform;

// Eight doubles of 8 bytes put objectId at offset 64, so the block that is sent ends just before
// it. A field inserted ahead of objectId would stop the build here.
static_assert(offsetof(PositionUpdate, objectId) == positionBlockSize);

std::vector<PositionUpdate> positionBufferA;
std::vector<PositionUpdate> positionBufferB;
// A hand-over exchanges these two pointers, not the entries, so it costs the same for one aircraft
// or hundreds. They must never name the same buffer.
std::vector<PositionUpdate>* mainPositionBuffer = &positionBufferA;
std::vector<PositionUpdate>* simPositionBuffer = &positionBufferB;
std::vector<SimEvent> eventQueue;
std::vector<CreateRequest> creationQueue;
std::vector<std::uint32_t> removalQueue;
std::vector<PendingCreation> pendingCreations;
std::atomic<std::size_t> pendingCreationCount{0};

namespace {

// A data request about one object; a failure is logged with `failureText` and counted.
void requestData(std::uint32_t requestId, std::uint32_t defineId, std::uint32_t objectId, SIMCONNECT_PERIOD period,
                 std::string_view failureText) {
    // The last four zeros leave flags, origin, interval and limit at their defaults, so a periodic
    // request repeats without an end. The caller must hold simConnectMutex.
    if (FAILED(SimConnect_RequestDataOnSimObject(simConnectHandle, requestId, defineId, objectId, period, 0, 0, 0, 0))) {
        gf_logMarked(failureText);
        gf_countSimConnectError();
    }
}

// Takes no lock itself: simConnectMutex is not recursive, and callers that already hold it append
// several events in one go.
void appendEvent(std::uint32_t objectId, std::uint32_t eventId, std::uint32_t value) {
    eventQueue.push_back({objectId, eventId, value});
}

void sendPositions() {
    for (PositionUpdate& update : *simPositionBuffer) {
        // Keeps an update from moving the user aircraft: with userObjectId 2, an entry for object
        // 2 is skipped and one for object 3 is sent.
        if (update.objectId <= userObjectId) continue;
        SimConnect_SetDataOnSimObject(simConnectHandle, simid::defAiPosition, update.objectId, 0, 0, positionBlockSize,
                                      &update);
    }
    // Without this, a frame that comes before the next swap would send the same positions again.
    simPositionBuffer->clear();
}

void sendEvents() {
    for (const SimEvent& event : eventQueue) {
        // Flaps move only while the simulator's AI does not hold the object.
        if (event.eventId == simid::flaps)
            SimConnect_AIReleaseControl(simConnectHandle, event.objectId, simid::reqReleaseControl);
        if (FAILED(SimConnect_TransmitClientEvent(simConnectHandle, event.objectId, event.eventId, event.value,
                                                  simid::notificationGroup, 0))) {
            // A failed event is reported but not tried again, since the whole queue is cleared
            // after the loop.
            gf_showStatus(fmt::format("SimConnect TransmitClientEvent: {} fails", event.eventId), true);
        } else if (event.eventId == simid::flaps) {
            SimConnect_AIReleaseControl(simConnectHandle, event.objectId, simid::reqReleaseControl);
        }
    }
    eventQueue.clear();
}

void lf_createAcInSim(const CreateRequest& request) {
    // A string_view does not promise a closing zero, which the C string parameter needs, hence the
    // copy.
    const std::string title(request.liveryTitle);
    if (FAILED(SimConnect_AICreateNonATCAircraft(simConnectHandle, title.c_str(), request.callsign.c_str(),
                                                 request.initialPosition, simid::reqCreateAircraft))) {
        gf_logMarked(fmt::format("! Simcon call to create ac in sim failed, hexid:{}, liv: \"{}\", callsign: {}",
                                 request.hexid, title, request.callsign));
        gf_countSimConnectError();
        // A request refused at the call never enters pendingCreations, so no answer is awaited for
        // it.
        return;
    }
    DWORD packetId = 0;
    // Must directly follow the creation call, because any later send replaces the id.
    // onCreateFailed compares it with the id in the simulator's exception to find the refused
    // flight.
    if (FAILED(SimConnect_GetLastSentPacketID(simConnectHandle, &packetId))) {
        gf_logMarked("GetLastSentPacketID");
        packetId = 0;
    }
    // The callsign is copied because the request goes away when creationQueue is cleared;
    // onNewObject later compares it with the reported ATC ID.
    pendingCreations.push_back({packetId, request.hexid, request.callsign});
    pendingCreationCount = pendingCreations.size();
}

void lf_removeAcFromSim(std::uint32_t objectId) {
    // Keeps the user aircraft from being removed: while userObjectId is 2, the ids 0, 1 and 2 are
    // logged and refused.
    if (objectId <= userObjectId) {
        gf_logMarked(fmt::format("{} Simconnect call to remove ac with objectid {}", gf_clockText(), objectId));
        return;
    }
    if (FAILED(SimConnect_AIRemoveObject(simConnectHandle, objectId, simid::reqRemoveObject))) {
        gf_logMarked(fmt::format("{}!Simconnect call to remove AI ac from sim failed, id {}?", gf_clockText(), objectId));
        gf_countSimConnectError();
    }
}

// Needs simConnectMutex held. pendingCreations is left alone, because those creations have already
// been sent and may still be answered.
void discardQueues() {
    simPositionBuffer->clear();
    eventQueue.clear();
    creationQueue.clear();
    removalQueue.clear();
}

} // namespace

UserAircraftBlock gf_requestUserPosition() {
    if (!simLinkBroken) {
        const std::lock_guard lock(simConnectMutex);
        requestData(simid::reqUserBlock, simid::defUserBlock, SIMCONNECT_OBJECT_ID_USER, SIMCONNECT_PERIOD_ONCE,
                    "SimConnect request user ac position fails");
    }
    // The reply to the request above comes in later on the SimConnect thread, so this block
    // normally stems from an earlier request.
    return gf_simUserAircraft();
}

void gf_requestUserTitleAndModel() {
    const std::lock_guard lock(simConnectMutex);
    requestData(simid::reqUserTitle, simid::defUserTitle, SIMCONNECT_OBJECT_ID_USER, SIMCONNECT_PERIOD_ONCE,
                "SimConnect request user ac title fails");
    requestData(simid::reqUserModel, simid::defUserModel, SIMCONNECT_OBJECT_ID_USER, SIMCONNECT_PERIOD_ONCE,
                "SimConnect reques user ac model fails");
}

void gf_requestSecondTick() {
    const std::lock_guard lock(simConnectMutex);
    requestData(simid::reqSecondTick, simid::defUserOnGround, SIMCONNECT_OBJECT_ID_USER, SIMCONNECT_PERIOD_SECOND,
                "SimConnect request ac gnd/air fails");
}

void gf_requestAircraftAround(std::int32_t radius_m) {
    if (simLinkBroken) return;
    const std::lock_guard lock(simConnectMutex);
    if (FAILED(SimConnect_RequestDataOnSimObjectType(simConnectHandle, simid::reqAircraftAround,
                                                     simid::defAircraftAround, static_cast<DWORD>(radius_m),
                                                     SIMCONNECT_SIMOBJECT_TYPE_AIRCRAFT))) {
        gf_logMarked("SimConnect request ac within range fails");
        gf_countSimConnectError();
    }
}

void gf_requestStaticCg(std::uint32_t objectId) {
    {
        const std::lock_guard lock(simConnectMutex);
        // Success returns from inside the block. Only a failure goes on to count the error and
        // then, with the lock released, to log it.
        if (!FAILED(SimConnect_RequestDataOnSimObject(simConnectHandle, simid::reqStaticCg, simid::defStaticCg,
                                                      objectId, SIMCONNECT_PERIOD_ONCE, 0, 0, 0, 0)))
            return;
        gf_countSimConnectError();
    }
    // Written outside the lock that the SimConnect thread takes.
    gf_logMarked("SimConnect request StaticCG fails");
}

void gf_queueAcCreation(const CreateRequest& request) {
    const std::lock_guard lock(simConnectMutex);
    creationQueue.push_back(request);
}

void gf_queueAcRemoval(std::uint32_t objectId) {
    const std::lock_guard lock(simConnectMutex);
    removalQueue.push_back(objectId);
}

// One lock covers all seven events, so a flush cannot send some of them in one frame and the rest
// in the next.
void gf_setAcLights(std::uint32_t objectId, const LightSet& lights) {
    const std::lock_guard lock(simConnectMutex);
    appendEvent(objectId, simid::navLights, lights.nav);
    appendEvent(objectId, simid::beaconLights, lights.beacon);
    appendEvent(objectId, simid::landingLights, lights.landing);
    appendEvent(objectId, simid::taxiLights, lights.taxi);
    appendEvent(objectId, simid::strobes, lights.strobes);
    appendEvent(objectId, simid::logoLights, lights.logo);
    appendEvent(objectId, simid::cabinLights, lights.cabin);
}

void gf_setNavLights(std::uint32_t objectId, std::uint32_t value) { gf_queueSimEvent(objectId, simid::navLights, value); }

void gf_setCabinLights(std::uint32_t objectId, std::uint32_t value) {
    gf_queueSimEvent(objectId, simid::cabinLights, value);
}

void gf_queueSimEvent(std::uint32_t objectId, std::uint32_t eventId, std::uint32_t value) {
    const std::lock_guard lock(simConnectMutex);
    appendEvent(objectId, eventId, value);
}

void gf_updateAircraft(const PositionUpdate& update) {
    try {
        mainPositionBuffer->push_back(update);
    } catch (const std::bad_alloc& e) {
        gf_logMarked(fmt::format("{}: {}", "gf_updateAircraft", e.what()));
        throw;
    }
}

void gf_swapPositionBuffers() {
    std::unique_lock lock(simConnectMutex, std::try_to_lock);
    if (!lock.owns_lock()) {
        // At 30 frames a second this pass's positions are dropped and the next pass supplies newer
        // ones; at 60 the main loop waits for the lock. Before the first measurement the rate is
        // 0, which also means dropping.
        if (simFrameRate <= 50.0f) {
            mainPositionBuffer->clear();
            return;
        }
        lock.lock();
    }
    std::swap(mainPositionBuffer, simPositionBuffer);
    // The buffer received is empty if a flush came since the last swap. Otherwise it still holds
    // unsent positions, now replaced by newer ones, which must not mix with the next pass.
    mainPositionBuffer->clear();
}

void gf_reserveSimQueues() {
    for (std::vector<PositionUpdate>* buffer : {&positionBufferA, &positionBufferB})
        buffer->reserve(reservedQueueEntries);
    creationQueue.reserve(reservedQueueEntries);
    removalQueue.reserve(reservedQueueEntries);
    pendingCreations.reserve(reservedQueueEntries);
}

// Clearing keeps the reserved capacity for the next session. The SimConnect thread also uses
// pendingCreations without this lock, so call this only while that thread handles no messages.
void gf_resetSimQueues() {
    const std::lock_guard lock(simConnectMutex);
    positionBufferA.clear();
    positionBufferB.clear();
    mainPositionBuffer = &positionBufferA;
    simPositionBuffer = &positionBufferB;
    creationQueue.clear();
    removalQueue.clear();
    eventQueue.clear();
    pendingCreations.clear();
    pendingCreationCount = 0;
}

void lf_flushSimQueues() {
    // Never waits: if another thread holds the lock, the queues stay as they are and a later frame
    // sends them.
    const std::unique_lock lock(simConnectMutex, std::try_to_lock);
    if (!lock.owns_lock()) return;
    if (simLinkBroken) {
        discardQueues();
        return;
    }
    sendPositions();
    sendEvents();
    for (const CreateRequest& request : creationQueue) lf_createAcInSim(request);
    creationQueue.clear();
    for (const std::uint32_t objectId : removalQueue) lf_removeAcFromSim(objectId);
    removalQueue.clear();
}

// Must not be called from within the flush, which already holds simConnectMutex and would block
// itself. The release is sent at once, whereas the three freezes wait for the next flush.
void lf_releaseAndFreezeAc(std::uint32_t objectId) {
    const std::lock_guard lock(simConnectMutex);
    SimConnect_AIReleaseControl(simConnectHandle, objectId, simid::reqReleaseControl);
    appendEvent(objectId, simid::freezeLatLon, 1);
    appendEvent(objectId, simid::freezeAltitude, 1);
    appendEvent(objectId, simid::freezeAttitude, 1);
}

} // namespace kiv
