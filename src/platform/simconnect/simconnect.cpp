// The SimConnect calls: each goes to the world of the simulator stand-in, or fails as the
// client library does while no simulator runs.

#include "platform/simconnect/simconnect.hpp"

#include "platform/simconnect/sim_world.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>

namespace kiv::platform {

namespace sim {

namespace {

// Not owned here: the caller of installWorld must keep the world alive while it is installed.
std::atomic<World*> installed{nullptr};
// Guards scenarioPath and scenarioWorld; fileWorld is atomic so that it can be read without this
// lock.
std::mutex scenarioMutex;
// Set before the attempt, so a file that failed is neither read nor reported again until the
// variable names another path.
std::string scenarioPath; // the file the world was made from, or last tried
std::unique_ptr<World> scenarioWorld;
std::atomic<World*> fileWorld{nullptr}; // scenarioWorld once made

// The world of SKYVANE_SIM_SCENARIO, on real time; none when the variable is not set or
// the file cannot be read (said on the standard error, as a setup error of the stand-in).
World* scenarioFileWorld() {
    // Once a world is made, this returns it without the lock, and later changes of the variable
    // have no effect.
    if (World* world = fileWorld.load()) return world;
    const std::lock_guard lock(scenarioMutex);
    const char* path = std::getenv("SKYVANE_SIM_SCENARIO");
    // A thread that waited for the lock while another made the world finds its path already in
    // scenarioPath and goes straight to the return. An empty variable counts as not set.
    if (path != nullptr && *path != '\0' && scenarioPath != path) {
        scenarioPath = path;
        try {
            std::ifstream file(path, std::ios::binary);
            if (!file) throw std::runtime_error("cannot read the file");
            std::ostringstream text;
            text << file.rdbuf();
            scenarioWorld = std::make_unique<World>(gf_parseScenario(text.str()), Timing::realTime);
            // Stored last, so a thread that reads the pointer without the lock sees a fully built
            // world; an exception from the parser or the constructor leaves it null.
            fileWorld = scenarioWorld.get();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "simulator stand-in: %s: %s\n", path, e.what());
        }
    }
    return scenarioWorld.get();
}

} // namespace

// Null takes the installed world away, so currentWorld falls back to the scenario file. The old
// world is not destroyed.
void installWorld(World* world) { installed = world; }

World* currentWorld() {
    if (World* world = installed.load()) return world;
    return scenarioFileWorld();
}

} // namespace sim

namespace {

// Looks the world up anew for each call, so installWorld takes effect from the next SimConnect
// call, and a handle opened earlier then reaches the new world. The lambdas below can capture by
// reference because call runs before withWorld returns. No lock of this layer is held while the
// world works.
template <class Call> HRESULT withWorld(Call call) {
    sim::World* world = sim::currentWorld();
    return world == nullptr ? E_FAIL : call(*world);
}

} // namespace

// The window, its message number, the event handle and the configuration index are ignored, so the
// world cannot announce messages through them. A null handle fails before the lookup and so does
// not cause the scenario file to be read.
HRESULT SimConnect_Open(SIMCONNECT_HANDLE* handle, const char* name, void*, DWORD, void*, DWORD) {
    if (handle == nullptr) return E_FAIL;
    return withWorld([&](sim::World& w) { return w.open(handle, name); });
}

HRESULT SimConnect_Close(SIMCONNECT_HANDLE handle) {
    return withWorld([&](sim::World& w) { return w.close(handle); });
}

HRESULT SimConnect_CallDispatch(SIMCONNECT_HANDLE handle, DispatchProc dispatch, void* context) {
    if (dispatch == nullptr) return E_FAIL;
    return withWorld([&](sim::World& w) { return w.callDispatch(handle, dispatch, context); });
}

HRESULT SimConnect_SubscribeToSystemEvent(SIMCONNECT_HANDLE handle, DWORD eventId, const char* systemEventName) {
    return withWorld([&](sim::World& w) { return w.subscribe(handle, eventId, systemEventName); });
}

HRESULT SimConnect_UnsubscribeFromSystemEvent(SIMCONNECT_HANDLE handle, DWORD eventId) {
    return withWorld([&](sim::World& w) { return w.unsubscribe(handle, eventId); });
}

// The last two parameters, epsilon and datumId, do not reach the world.
HRESULT SimConnect_AddToDataDefinition(SIMCONNECT_HANDLE handle, DWORD defineId, const char* datumName,
                                       const char* unitsName, SIMCONNECT_DATATYPE datumType, float, DWORD) {
    return withWorld([&](sim::World& w) { return w.addToDefinition(handle, defineId, datumName, unitsName, datumType); });
}

HRESULT SimConnect_ClearDataDefinition(SIMCONNECT_HANDLE handle, DWORD defineId) {
    return withWorld([&](sim::World& w) { return w.clearDefinition(handle, defineId); });
}

HRESULT SimConnect_MapClientEventToSimEvent(SIMCONNECT_HANDLE handle, DWORD eventId, const char* eventName) {
    return withWorld([&](sim::World& w) { return w.mapEvent(handle, eventId, eventName); });
}

HRESULT SimConnect_AddClientEventToNotificationGroup(SIMCONNECT_HANDLE handle, DWORD groupId, DWORD eventId,
                                                     BOOL maskable) {
    return withWorld([&](sim::World& w) { return w.addToGroup(handle, groupId, eventId, maskable); });
}

HRESULT SimConnect_SetNotificationGroupPriority(SIMCONNECT_HANDLE handle, DWORD groupId, DWORD priority) {
    return withWorld([&](sim::World& w) { return w.setGroupPriority(handle, groupId, priority); });
}

// Flags, origin, interval and limit are dropped: a request for SIMCONNECT_PERIOD_SECOND with an
// interval of 4 is passed on as plain SIMCONNECT_PERIOD_SECOND.
HRESULT SimConnect_RequestDataOnSimObject(SIMCONNECT_HANDLE handle, DWORD requestId, DWORD defineId, DWORD objectId,
                                          SIMCONNECT_PERIOD period, DWORD, DWORD, DWORD, DWORD) {
    return withWorld([&](sim::World& w) { return w.requestData(handle, requestId, defineId, objectId, period); });
}

HRESULT SimConnect_RequestDataOnSimObjectType(SIMCONNECT_HANDLE handle, DWORD requestId, DWORD defineId,
                                              DWORD radiusMeters, SIMCONNECT_SIMOBJECT_TYPE type) {
    return withWorld([&](sim::World& w) { return w.requestDataByType(handle, requestId, defineId, radiusMeters, type); });
}

// Flags and arrayCount are dropped, so unitSize is the only length the world gets for data.
HRESULT SimConnect_SetDataOnSimObject(SIMCONNECT_HANDLE handle, DWORD defineId, DWORD objectId, DWORD, DWORD,
                                      DWORD unitSize, void* data) {
    if (data == nullptr) return E_FAIL;
    return withWorld([&](sim::World& w) { return w.setData(handle, defineId, objectId, unitSize, data); });
}

HRESULT SimConnect_TransmitClientEvent(SIMCONNECT_HANDLE handle, DWORD objectId, DWORD eventId, DWORD data,
                                       DWORD groupId, DWORD) {
    return withWorld([&](sim::World& w) { return w.transmitEvent(handle, objectId, eventId, data, groupId); });
}

HRESULT SimConnect_AICreateNonATCAircraft(SIMCONNECT_HANDLE handle, const char* containerTitle,
                                          const char* tailNumber, SIMCONNECT_DATA_INITPOSITION position,
                                          DWORD requestId) {
    return withWorld(
        [&](sim::World& w) { return w.createAircraft(handle, containerTitle, tailNumber, position, requestId); });
}

// The id corresponds to dwSendID in an exception message, so ask for it right after the call it
// belongs to, before another call is sent.
HRESULT SimConnect_GetLastSentPacketID(SIMCONNECT_HANDLE handle, DWORD* packetId) {
    if (packetId == nullptr) return E_FAIL;
    return withWorld([&](sim::World& w) { return w.lastPacketId(handle, packetId); });
}

HRESULT SimConnect_AIReleaseControl(SIMCONNECT_HANDLE handle, DWORD objectId, DWORD requestId) {
    return withWorld([&](sim::World& w) { return w.releaseControl(handle, objectId, requestId); });
}

HRESULT SimConnect_AIRemoveObject(SIMCONNECT_HANDLE handle, DWORD objectId, DWORD requestId) {
    return withWorld([&](sim::World& w) { return w.removeAi(handle, objectId, requestId); });
}

HRESULT SimConnect_AISetAircraftFlightPlan(SIMCONNECT_HANDLE handle, DWORD objectId, const char* flightPlanPath,
                                           DWORD requestId) {
    return withWorld([&](sim::World& w) { return w.setFlightPlan(handle, objectId, flightPlanPath, requestId); });
}

} // namespace kiv::platform
