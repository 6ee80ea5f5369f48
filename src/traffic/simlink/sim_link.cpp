#include "traffic/simlink/sim_link.hpp"

#include "core/exceptions.hpp"
#include "shared/exit_request.hpp"
#include "core/log.hpp"
#include "core/parameters/parameter_table.hpp"
#include "core/sim_install.hpp"
#include "core/time_of_week.hpp"
#include "core/version.hpp"
#include "platform/clock.hpp"
#include "platform/timer.hpp"
#include "traffic/simlink/sim_ids.hpp"
#include "traffic/simlink/sim_link_internal.hpp"
#include "traffic/simlink/sim_link_state.hpp"
#include "traffic/simlink/sim_notice.hpp"
#include "traffic/simlink/sim_queues.hpp"
#include "traffic/simlink/user_aircraft.hpp"
#include "shared/main_window.hpp"
#include "shared/status_line.hpp"

#include <exception>
#include <optional>
#include <utility>
#include <thread>

#include <fmt/format.h>

namespace kiv {

using namespace platform;

namespace {

// A simulator whose dispatch fails this long without a break has gone.
constexpr std::chrono::seconds dispatchFailureLimit{1};
constexpr std::uint32_t frameRateSampleFrames = 30;

std::mutex threadMutex;
std::jthread simConnectThread;

// SimConnect thread only.
std::uint32_t simFrameCounter = 0;
bool quitReceived = false;
// An exception a handler raised inside the dispatch; raised again once the dispatch call
// has returned, since no exception may travel through the client library.
std::exception_ptr dispatchError;

void onAddRemove(const SIMCONNECT_RECV_EVENT_OBJECT_ADDREMOVE& message) {
    if (message.eObjType != SIMCONNECT_SIMOBJECT_TYPE_AIRCRAFT) return;
    if (message.uEventID == simid::eventObjectAdded) {
        if (message.dwData > userObjectId) lf_onAircraftAdded(message.dwData);
    } else if (message.uEventID == simid::eventObjectRemoved) {
        lf_onAircraftRemoved(message.dwData);
        SimNotice notice;
        notice.objectId = message.dwData;
        notice.kind = SimNoticeKind::objectRemoved;
        gf_postSimNotice(notice);
    }
}

void onFrame(const SIMCONNECT_RECV_EVENT_FRAME& message) {
    lf_flushSimQueues();
    if (++simFrameCounter < frameRateSampleFrames) return;
    simFrameCounter = 0;
    simFrameRate = message.fFrameRate;
}

template <class Record> const Record* as(const SIMCONNECT_RECV& data, DWORD size) {
    return size >= sizeof(Record) ? static_cast<const Record*>(&data) : nullptr;
}

// Routes one message by its id; a message shorter than its record is dropped.
void routeSimMessage(const SIMCONNECT_RECV& data, DWORD size) {
    switch (data.dwID) {
    case SIMCONNECT_RECV_ID_EXCEPTION:
        if (const auto* message = as<SIMCONNECT_RECV_EXCEPTION>(data, size)) lf_onSimException(*message);
        break;
    case SIMCONNECT_RECV_ID_OPEN:
        if (const auto* message = as<SIMCONNECT_RECV_OPEN>(data, size)) lf_onSimOpen(*message);
        break;
    case SIMCONNECT_RECV_ID_QUIT:
        simRunning = false;
        quitReceived = true;
        break;
    case SIMCONNECT_RECV_ID_EVENT:
        if (const auto* message = as<SIMCONNECT_RECV_EVENT>(data, size)) lf_onSimEvent(*message);
        break;
    case SIMCONNECT_RECV_ID_EVENT_OBJECT_ADDREMOVE:
        if (const auto* message = as<SIMCONNECT_RECV_EVENT_OBJECT_ADDREMOVE>(data, size)) onAddRemove(*message);
        break;
    case SIMCONNECT_RECV_ID_EVENT_FILENAME:
        gf_logMarked("New file loaded");
        gf_requestUserStandUpdate();
        gf_requestExit(ExitCode::restart, 30);
        break;
    case SIMCONNECT_RECV_ID_EVENT_FRAME:
        if (const auto* message = as<SIMCONNECT_RECV_EVENT_FRAME>(data, size)) onFrame(*message);
        break;
    case SIMCONNECT_RECV_ID_SIMOBJECT_DATA:
        if (const auto* message = as<SIMCONNECT_RECV_SIMOBJECT_DATA>(data, size)) lf_onSimObjectData(*message, size);
        break;
    case SIMCONNECT_RECV_ID_SIMOBJECT_DATA_BYTYPE:
        if (const auto* message = as<SIMCONNECT_RECV_SIMOBJECT_DATA>(data, size))
            lf_onSimObjectDataByType(*message, size);
        break;
    case SIMCONNECT_RECV_ID_ASSIGNED_OBJECT_ID:
    case SIMCONNECT_RECV_ID_CLIENT_DATA: break;
    default: gf_log(fmt::format("! Unknown Dispatch dwID {}", data.dwID));
    }
}

// The dispatch callback. Nothing may leave it: a handler's exception is kept for the
// thread, and later messages of the same dispatch are left alone.
void lf_dispatchSimMessage(SIMCONNECT_RECV* data, DWORD size, void* /*context*/) {
    if (data == nullptr || dispatchError) return;
    try {
        routeSimMessage(*data, size);
    } catch (...) {
        dispatchError = std::current_exception();
    }
}

// The message pump; true when the simulator has gone (it quit, or its dispatch has failed
// for about a second), false on a stop request.
bool pumpMessages(const std::stop_token& stop) {
    bool failing = false;
    std::chrono::steady_clock::time_point failingSince{};
    while (!stop.stop_requested()) {
        const HRESULT result = SimConnect_CallDispatch(simConnectHandle, lf_dispatchSimMessage, nullptr);
        if (dispatchError) std::rethrow_exception(std::exchange(dispatchError, nullptr));
        if (quitReceived) return true;
        const auto now = clock().steadyNow();
        if (SUCCEEDED(result)) {
            failing = false;
        } else if (!failing) {
            failing = true;
            failingSince = now;
        } else if (now - failingSince >= dispatchFailureLimit) {
            return true;
        }
        clock().sleepFor(std::chrono::milliseconds(1));
    }
    return false;
}

// Takes back the registration and closes the connection.
void releaseConnection() {
    mainWindow.simConnected = false;
    gf_requestRedraw(infoBand);
    lf_unregisterSimConnect();
    if (FAILED(SimConnect_Close(simConnectHandle))) gf_logMarked("SimConnect close failed!");
    simConnectHandle = nullptr;
}

// Closes the connection of a simulator that has gone; the program then ends (code 1)
// unless it is stopping already.
void lf_closeSimConnect() {
    releaseConnection();
    if (exitInProgress) return;
    gf_log(fmt::format("{} Flight Simulator no longer connected, {} will stop ...", gf_clockText(), productTag));
    gf_requestExit(ExitCode::simWasClosed, 0);
}

// Waits for the simulator and pumps its messages; true when the simulator has gone.
bool connectAndPump(const std::stop_token& stop) {
    bool waitingShown = false;
    while (!gf_exitRequested() && !stop.stop_requested()) {
        if (!waitingShown) {
            gf_showStatus(fmt::format("Waiting for Prepar3Dv{} ...", gf_getP3dMajorVersion()), true);
            gf_requestRedraw(statusBand);
            waitingShown = true;
        }
        SIMCONNECT_HANDLE handle = nullptr;
        if (FAILED(SimConnect_Open(&handle, productTag, nullptr, 0, nullptr, 0))) {
            sleepUnlessStopped(std::chrono::seconds(1), [&stop] { return stop.stop_requested(); });
            continue;
        }
        simConnectHandle = handle;
        simNeverConnected = false;
        lf_setupSimConnect();
        timeBeginPeriod(1);
        const bool gone = pumpMessages(stop);
        timeEndPeriod(1);
        if (gone) return true;
        // Stopped: the connection is not left open behind the thread.
        releaseConnection();
    }
    return false;
}

} // namespace

void gf_initSimConnect(std::int32_t version) {
    expectedSimVersion = version;
    gf_reserveSimQueues();
    gf_reserveSimMessages();
    simLinkBroken = false;
}

void gf_simConnectThread(std::stop_token stop) {
    quitReceived = false;
    dispatchError = nullptr;
    simFrameCounter = 0;
    try {
        if (connectAndPump(stop)) {
            simRunning = false;
            lf_closeSimConnect();
        }
    } catch (const UserErrorException& e) {
        // The connection stays open but is no longer pumped: the session waits with the
        // error shown until the user restarts or closes the program.
        gf_showError(e.what());
    } catch (const std::exception& e) {
        gf_showError(e.what());
        simRunning = false;
        lf_closeSimConnect();
    } catch (...) {
        gf_showError(fmt::format("Exception in {}", "SimClient"));
        simRunning = false;
        lf_closeSimConnect();
    }
}

void gf_countSimConnectError() {
    const std::uint32_t count = ++simConnectErrorCount;
    if (count < 3) return;
    gf_showStatus(fmt::format("SimConnect request error {}, see Log.txt", count), true);
    simLinkBroken = true;
    gf_requestExit(ExitCode::restart, 10);
}

void gf_startSimConnectThread() {
    // The previous session's thread has ended before the next one touches the link.
    gf_stopSimConnectThread();
    std::jthread next(gf_simConnectThread);
    const std::lock_guard lock(threadMutex);
    simConnectThread = std::move(next);
}

void gf_stopSimConnectThread() {
    std::jthread stopping;
    {
        const std::lock_guard lock(threadMutex);
        stopping = std::move(simConnectThread);
    }
    if (!stopping.joinable()) return;
    stopping.request_stop();
    if (stopping.get_id() == std::this_thread::get_id()) {
        stopping.detach();
        return;
    }
    stopping.join();
    // A connection the thread left open after a user error.
    if (simConnectHandle.load() != nullptr) releaseConnection();
    gf_updateUserStandAfterLink();
}

void gf_resetSimLink() {
    expectedSimVersion = P3D_VERSION.current.load();
    simRunning = false;
    simConnectHandle = nullptr;
    userObjectId = initialUserObjectId;
    simConnectErrorCount = 0;
    simNeverConnected = true;
    secondTickPending = false;
    gf_resetSimQueues();
    gf_resetSimMessages();
    gf_resetUserAircraft();
}

} // namespace kiv
