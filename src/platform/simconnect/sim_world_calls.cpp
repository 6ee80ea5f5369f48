// The SimConnect calls as the stand-in world answers them.

#include "platform/simconnect/sim_world.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <numbers>

#include <fmt/format.h>

namespace kiv::platform::sim {

namespace {

// Event and datum names pass through here before they are stored, so the client's spelling of
// their case does not matter. The cast to unsigned char is needed because std::toupper is
// undefined for negative char values.
std::string upper(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return result;
}

// Building a std::string from a null pointer is undefined, so a null argument becomes the visible
// text "<null>" in the call record and in whatever is stored from it.
std::string textOf(const char* text) { return text == nullptr ? std::string("<null>") : std::string(text); }

} // namespace

// A positive count is used up by one per failing call: with 2 the next two calls fail and the
// third passes, the entry staying at 0. A negative count is never changed, so it fails every time.
// Because asking consumes a failure, ask once per call, with mutex_ held.
bool World::failsNow(std::string_view call) {
    const auto failing = failing_.find(call);
    if (failing == failing_.end() || failing->second == 0) return false;
    if (failing->second > 0) --failing->second;
    return true;
}

// The unnamed Lock parameter only makes the caller show that it holds mutex_. The handle is
// checked first so that a call on a stale handle does not use up a planned failure. A refused call
// leaves packetId_ alone; after a true result packetId_ is this call's own id until the lock is
// released.
bool World::accept(const Lock&, SIMCONNECT_HANDLE handle, std::string_view call, const std::string& args) {
    if (connection_ == 0 || reinterpret_cast<std::uintptr_t>(handle) != connection_ || quitDelivered_) return false;
    if (failsNow(call)) return false;
    ++packetId_;
    calls_.push_back({args.empty() ? std::string(call) : fmt::format("{} {}", call, args)});
    return true;
}

// Does not go through accept, since no connection exists yet, so an open is neither counted as a
// packet nor recorded in calls_. A failed open changes nothing but the failure count.
HRESULT World::open(SIMCONNECT_HANDLE* handle, const char* /*name*/) {
    const Lock lock(mutex_);
    if (failsNow("SimConnect_Open")) return E_FAIL;
    // Only the first successful open sets the start time and opens the trace; a reconnect keeps
    // both.
    if (opens_ == 0) {
        openedAt_ = std::chrono::steady_clock::now();
        openTrace();
    }
    ++opens_;
    // Handle values count up from 1, so 0 can stand for "no connection" and a handle from an
    // earlier open no longer matches.
    connection_ = ++lastConnection_;
    quitDelivered_ = false;
    // Everything the client registered belongs to one connection and is dropped here. The objects,
    // the packet count and the recorded calls carry over to the next connection.
    pending_.clear();
    subscriptions_.clear();
    definitions_.clear();
    clientEvents_.clear();
    everySecond_.clear();
    *handle = reinterpret_cast<SIMCONNECT_HANDLE>(connection_);
    // Queued after the queue was emptied, so it is the first message the new connection receives.
    Message message = makeMessage<SIMCONNECT_RECV_OPEN>(SIMCONNECT_RECV_ID_OPEN);
    auto* record = reinterpret_cast<SIMCONNECT_RECV_OPEN*>(message.words.data());
    std::snprintf(record->szApplicationName, sizeof record->szApplicationName, "%s", scenario_.applicationName.c_str());
    record->dwApplicationVersionMajor = scenario_.version[0];
    record->dwApplicationVersionMinor = scenario_.version[1];
    record->dwApplicationBuildMajor = scenario_.version[2];
    record->dwApplicationBuildMinor = scenario_.version[3];
    record->dwSimConnectVersionMajor = scenario_.version[0];
    queue(std::move(message));
    return S_OK;
}

// Unlike accept, this does not look at quitDelivered_, so the client can still close after it has
// received the quit message. Undelivered messages are dropped, and the notification lets a thread
// waiting on changed_ look at the state again.
HRESULT World::close(SIMCONNECT_HANDLE handle) {
    const Lock lock(mutex_);
    if (connection_ == 0 || reinterpret_cast<std::uintptr_t>(handle) != connection_) return E_FAIL;
    if (failsNow("SimConnect_Close")) return E_FAIL;
    ++closes_;
    connection_ = 0;
    pending_.clear();
    changed_.notify_all();
    return S_OK;
}

// Takes the whole queue in one swap and runs the callback without mutex_. Handlers make SimConnect
// calls of their own, which lock the same non-recursive mutex and would deadlock otherwise. What
// those calls queue lands in pending_ and waits for the next dispatch.
HRESULT World::callDispatch(SIMCONNECT_HANDLE handle, DispatchProc dispatch, void* context) {
    std::deque<Message> messages;
    {
        const Lock lock(mutex_);
        if (connection_ == 0 || reinterpret_cast<std::uintptr_t>(handle) != connection_ || quitDelivered_)
            return E_FAIL;
        if (failsNow("SimConnect_CallDispatch")) return E_FAIL;
        // Must come before the swap, so that messages it queues go out in this same call.
        catchUpRealTime();
        messages.swap(pending_);
        // While the batch is being delivered pending_ may be empty although the client is not
        // done; this flag tells the two apart.
        dispatching_ = true;
    }
    bool escaped = false;
    for (Message& message : messages) {
        auto* record = reinterpret_cast<SIMCONNECT_RECV*>(message.words.data());
        // Set before the callback runs, so calls that go through accept are already refused while
        // the handler deals with the quit.
        if (record->dwID == SIMCONNECT_RECV_ID_QUIT) {
            const Lock lock(mutex_);
            quitDelivered_ = true;
        }
        // The client library is C: an exception cannot travel through it. One that a
        // handler lets out is a fault of the client; the stand-in drops it and the rest of
        // this dispatch, and says so.
        try {
            dispatch(record, message.size, context);
        } catch (...) {
            escaped = true;
            std::fputs("simulator stand-in: an exception left the dispatch callback\n", stderr);
            break;
        }
    }
    const Lock lock(mutex_);
    dispatching_ = false;
    changed_.notify_all();
    return escaped ? E_FAIL : S_OK;
}

HRESULT World::subscribe(SIMCONNECT_HANDLE handle, DWORD eventId, const char* name) {
    const Lock lock(mutex_);
    if (!accept(lock, handle, "SimConnect_SubscribeToSystemEvent", fmt::format("{} {}", eventId, textOf(name))))
        return E_FAIL;
    const std::string event = upper(textOf(name));
    subscriptions_.emplace_back(event, eventId);
    // The simulator answers the "Sim" subscription at once with the flight's state.
    if (event == "SIM") queueSystemEvent("SIM", paused_ ? 0 : 1);
    return S_OK;
}

HRESULT World::unsubscribe(SIMCONNECT_HANDLE handle, DWORD eventId) {
    const Lock lock(mutex_);
    if (!accept(lock, handle, "SimConnect_UnsubscribeFromSystemEvent", fmt::format("{}", eventId))) return E_FAIL;
    // Matches the client's id, not the event name: every subscription made under that id goes.
    std::erase_if(subscriptions_, [eventId](const auto& entry) { return entry.second == eventId; });
    return S_OK;
}

HRESULT World::addToDefinition(SIMCONNECT_HANDLE handle, DWORD defineId, const char* datum, const char* units,
                               SIMCONNECT_DATATYPE type) {
    const Lock lock(mutex_);
    if (!accept(lock, handle, "SimConnect_AddToDataDefinition", fmt::format("{} {}", defineId, textOf(datum))))
        return E_FAIL;
    // Items are appended, and their order is the layout of the data block, so the client must add
    // them in the order of its own struct. Null units are stored as an empty string.
    definitions_[defineId].push_back({upper(textOf(datum)), units == nullptr ? "" : units, type});
    return S_OK;
}

HRESULT World::clearDefinition(SIMCONNECT_HANDLE handle, DWORD defineId) {
    const Lock lock(mutex_);
    if (!accept(lock, handle, "SimConnect_ClearDataDefinition", fmt::format("{}", defineId))) return E_FAIL;
    definitions_.erase(defineId);
    return S_OK;
}

HRESULT World::mapEvent(SIMCONNECT_HANDLE handle, DWORD eventId, const char* name) {
    const Lock lock(mutex_);
    if (!accept(lock, handle, "SimConnect_MapClientEventToSimEvent", fmt::format("{} {}", eventId, textOf(name))))
        return E_FAIL;
    // The name is kept as the client spelled it, not in upper case, and becomes the key in
    // eventValues. Mapping the same id again replaces the name.
    clientEvents_[eventId] = textOf(name);
    return S_OK;
}

// Notification groups have no state here; the call is only checked and recorded, as is the
// priority call below.
HRESULT World::addToGroup(SIMCONNECT_HANDLE handle, DWORD groupId, DWORD eventId, BOOL maskable) {
    const Lock lock(mutex_);
    return accept(lock, handle, "SimConnect_AddClientEventToNotificationGroup",
                  fmt::format("{} {} {}", groupId, eventId, maskable))
               ? S_OK
               : E_FAIL;
}

HRESULT World::setGroupPriority(SIMCONNECT_HANDLE handle, DWORD groupId, DWORD priority) {
    const Lock lock(mutex_);
    return accept(lock, handle, "SimConnect_SetNotificationGroupPriority", fmt::format("{} {}", groupId, priority))
               ? S_OK
               : E_FAIL;
}

HRESULT World::requestData(SIMCONNECT_HANDLE handle, DWORD requestId, DWORD defineId, DWORD objectId,
                           SIMCONNECT_PERIOD period) {
    const Lock lock(mutex_);
    if (!accept(lock, handle, "SimConnect_RequestDataOnSimObject",
                fmt::format("{} {} {} {}", requestId, defineId, objectId, static_cast<DWORD>(period))))
        return E_FAIL;
    // S_OK only says the call was accepted; an unknown object is reported by a queued exception.
    // Checking before the erase leaves an earlier request with this id running.
    if (!objectKnown(objectId, requestId)) return S_OK;
    // A request id stands for one periodic request at most, so a new request replaces the old one,
    // and SIMCONNECT_PERIOD_NEVER just cancels it. A per-second request gets its first reply from
    // the one-second work; any other period gets a single reply now.
    std::erase_if(everySecond_, [requestId](const PeriodicRequest& r) { return r.requestId == requestId; });
    if (period == SIMCONNECT_PERIOD_SECOND) {
        everySecond_.push_back({requestId, defineId, objectId});
    } else if (period != SIMCONNECT_PERIOD_NEVER) {
        queueObjectData(SIMCONNECT_RECV_ID_SIMOBJECT_DATA, requestId, defineId, *find(objectId), 0, 1);
    }
    return S_OK;
}

HRESULT World::requestDataByType(SIMCONNECT_HANDLE handle, DWORD requestId, DWORD defineId, DWORD radius_m,
                                 SIMCONNECT_SIMOBJECT_TYPE type) {
    const Lock lock(mutex_);
    if (!accept(lock, handle, "SimConnect_RequestDataOnSimObjectType",
                fmt::format("{} {} {} {}", requestId, defineId, radius_m, static_cast<DWORD>(type))))
        return E_FAIL;
    if (type != SIMCONNECT_SIMOBJECT_TYPE_AIRCRAFT && type != SIMCONNECT_SIMOBJECT_TYPE_ALL) return S_OK;
    const ObjectState& user = objects_[userObjectId];
    std::vector<const ObjectState*> within;
    for (const auto& [id, object] : objects_) {
        constexpr double toRad = std::numbers::pi / 180;
        const double dLat = (object.lat - user.lat) * toRad;
        // Degrees of longitude shrink with the cosine of the latitude. One degree of latitude is
        // about 111.2 km; at 60 degrees north one degree of longitude is about 55.6 km. The user
        // aircraft is at distance 0 from itself, so it is part of the answer even for radius 0.
        const double dLon = (object.lon - user.lon) * toRad * std::cos(user.lat * toRad);
        if (6371000.0 * std::hypot(dLat, dLon) <= radius_m) within.push_back(&object);
    }
    // A second pass is needed because each reply carries the total as well as its own number,
    // counted from 1: three aircraft give 1 of 3, 2 of 3 and 3 of 3.
    for (std::size_t i = 0; i < within.size(); ++i)
        queueObjectData(SIMCONNECT_RECV_ID_SIMOBJECT_DATA_BYTYPE, requestId, defineId, *within[i],
                        static_cast<DWORD>(i + 1), static_cast<DWORD>(within.size()));
    return S_OK;
}

HRESULT World::setData(SIMCONNECT_HANDLE handle, DWORD defineId, DWORD objectId, DWORD unitSize, const void* data) {
    const Lock lock(mutex_);
    if (!accept(lock, handle, "SimConnect_SetDataOnSimObject", fmt::format("{} {} {}", defineId, objectId, unitSize)))
        return E_FAIL;
    if (!objectKnown(objectId, 0)) return S_OK;
    applyDataBlock(defineId, *find(objectId), static_cast<const std::byte*>(data), unitSize);
    return S_OK;
}

HRESULT World::transmitEvent(SIMCONNECT_HANDLE handle, DWORD objectId, DWORD eventId, DWORD data, DWORD groupId) {
    const Lock lock(mutex_);
    if (!accept(lock, handle, "SimConnect_TransmitClientEvent",
                fmt::format("{} {} {} {}", objectId, eventId, data, groupId)))
        return E_FAIL;
    if (!objectKnown(objectId, 0)) return S_OK;
    const auto mapped = clientEvents_.find(eventId);
    // An id that was never mapped is ignored without an exception. Only the last value per event
    // name is kept.
    if (mapped != clientEvents_.end()) find(objectId)->eventValues[mapped->second] = data;
    return S_OK;
}

HRESULT World::createAircraft(SIMCONNECT_HANDLE handle, const char* title, const char* tail,
                              const SIMCONNECT_DATA_INITPOSITION& position, DWORD requestId) {
    const Lock lock(mutex_);
    if (!accept(lock, handle, "SimConnect_AICreateNonATCAircraft",
                fmt::format("{}|{}|{}", textOf(title), textOf(tail), requestId)))
        return E_FAIL;
    // Filled in completely before the refusals below, so that the trace line of a failed create
    // also has its position and tail.
    ObjectState object;
    object.title = textOf(title);
    object.tail = textOf(tail);
    object.lat = position.Latitude;
    object.lon = position.Longitude;
    object.altitude_ft = position.Altitude;
    // The client gives these angles in degrees while the world keeps radians: a heading of 90 is
    // stored as about 1.571. Latitude and longitude stay in degrees.
    object.pitch = position.Pitch * std::numbers::pi / 180;
    object.bank = position.Bank * std::numbers::pi / 180;
    object.heading = position.Heading * std::numbers::pi / 180;
    object.trueAirspeed_kt = position.Airspeed;
    const auto cg = scenario_.staticCgByTitle.find(object.title);
    object.staticCg_ft = cg != scenario_.staticCgByTitle.end() ? cg->second : scenario_.staticCgDefault_ft;
    const auto& unknown = scenario_.unknownTitles;
    // Titles are compared exactly, including case. This check precedes the object limit, so an
    // unknown title gets its own exception even in a full world.
    if (std::find(unknown.begin(), unknown.end(), object.title) != unknown.end()) {
        trace("create_failed", object);
        queueException(SIMCONNECT_EXCEPTION_CREATE_OBJECT_FAILED, packetId_, 1);
        return S_OK;
    }
    // The user aircraft is in objects_ but does not count: with 1000 other objects the size is
    // 1001, and the next create is refused. The subtraction is unsigned and relies on the user
    // aircraft being present.
    if (objects_.size() - 1 >= maxObjects) {
        queueException(SIMCONNECT_EXCEPTION_TOO_MANY_OBJECTS, packetId_, 1);
        return S_OK;
    }
    // Ids only count up, so the id of a removed object is not given out again by a later create.
    object.id = nextObjectId_++;
    objects_[object.id] = object;
    trace("created", object);
    queueAddRemove("OBJECTADDED", object.id);
    return S_OK;
}

// Does not use accept, which would raise the very number this call reports.
HRESULT World::lastPacketId(SIMCONNECT_HANDLE handle, DWORD* packetId) {
    const Lock lock(mutex_);
    if (connection_ == 0 || reinterpret_cast<std::uintptr_t>(handle) != connection_) return E_FAIL;
    if (failsNow("SimConnect_GetLastSentPacketID")) return E_FAIL;
    *packetId = packetId_;
    return S_OK;
}

HRESULT World::releaseControl(SIMCONNECT_HANDLE handle, DWORD objectId, DWORD requestId) {
    const Lock lock(mutex_);
    if (!accept(lock, handle, "SimConnect_AIReleaseControl", fmt::format("{} {}", objectId, requestId)))
        return E_FAIL;
    if (objectKnown(objectId, requestId)) find(objectId)->released = true;
    return S_OK;
}

HRESULT World::removeAi(SIMCONNECT_HANDLE handle, DWORD objectId, DWORD requestId) {
    const Lock lock(mutex_);
    if (!accept(lock, handle, "SimConnect_AIRemoveObject", fmt::format("{} {}", objectId, requestId)))
        return E_FAIL;
    if (objectKnown(objectId, requestId)) removeLocked(objectId);
    return S_OK;
}

HRESULT World::setFlightPlan(SIMCONNECT_HANDLE handle, DWORD objectId, const char* path, DWORD requestId) {
    const Lock lock(mutex_);
    if (!accept(lock, handle, "SimConnect_AISetAircraftFlightPlan",
                fmt::format("{} {} {}", objectId, textOf(path), requestId)))
        return E_FAIL;
    // Called only for the exception it queues when the object does not exist. The plan's path goes
    // into the call record and is not opened.
    objectKnown(objectId, requestId);
    return S_OK;
}

} // namespace kiv::platform::sim
