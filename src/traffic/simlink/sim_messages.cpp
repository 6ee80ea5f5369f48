// The handlers of the simulator's messages, on the SimConnect thread: the open message,
// exceptions, system events, the replies about the user aircraft and about every aircraft
// around the user. They never touch the main loop's aircraft records: what the main loop
// must learn goes into the notice queue or a few shared values.

#include "core/exceptions.hpp"
#include "shared/exit_request.hpp"
#include "core/geodesy.hpp"
#include "core/log.hpp"
#include "core/parameters/parameter_table.hpp"
#include "core/version.hpp"
#include "traffic/simlink/sim_ids.hpp"
#include "traffic/simlink/sim_link_internal.hpp"
#include "traffic/simlink/sim_link_state.hpp"
#include "traffic/simlink/sim_notice.hpp"
#include "traffic/simlink/sim_queues.hpp"
#include "traffic/simlink/user_aircraft.hpp"
#include "shared/control_values.hpp"
#include "shared/main_window.hpp"
#include "shared/status_line.hpp"

#include <algorithm>
#include <cctype>
#include <cstring>

#include <fmt/format.h>

namespace kiv {

using namespace platform;

// Defined with the user aircraft's replies.
void lf_onUserReply(const SIMCONNECT_RECV_SIMOBJECT_DATA& message, const std::byte* block, std::size_t size);

namespace {

// Aircraft announced by ObjectAdded and not yet seen in a reply of request 101; a
// removed one leaves the list with its ObjectRemoved. SimConnect thread only.
std::vector<std::uint32_t> justAddedIds;

// Removes the element at `index`; the last element moves into its place.
template <class T> void eraseUnordered(std::vector<T>& list, std::size_t index) {
    list[index] = std::move(list.back());
    list.pop_back();
}

// The text of a fixed-size field, up to its first zero byte.
std::string_view fieldText(const char* field, std::size_t size) { return {field, strnlen(field, size)}; }

// Letters, digits and white space of the simulator's name, in order.
std::string filterName(std::string_view name) {
    std::string kept;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 128 && (std::isalnum(byte) || std::isspace(byte))) kept += c;
    }
    return kept;
}

bool acceptedVersion(const std::string& simulator) {
    const std::string installPath = SIM_INSTALL_PATH.currentValue();
    const auto holds = [&installPath](const char* a, const char* b) {
        return installPath.find(a) != std::string::npos || installPath.find(b) != std::string::npos;
    };
    return (simulator.find("v5") != std::string::npos && (holds("v5", "V5") || expectedSimVersion == 5)) ||
           (simulator.find("v6") != std::string::npos && (holds("v6", "V6") || expectedSimVersion == 6));
}

// The pending creation that matches, taken out of the list; hexid 0 when none does. The
// count other threads read is updated by postAnswer, once the answer's notice is queued.
template <class Match> std::uint32_t takePendingCreation(Match match) {
    const auto found = std::find_if(pendingCreations.begin(), pendingCreations.end(), match);
    if (found == pendingCreations.end()) return 0;
    const std::uint32_t hexid = found->hexid;
    eraseUnordered(pendingCreations, static_cast<std::size_t>(found - pendingCreations.begin()));
    return hexid;
}

// Posts the answer to a creation taken out of the pending list. The count follows the
// notice: the exit stops waiting when it sees no creation pending, and then the notice
// must already be there for it to take.
void postAnswer(const SimNotice& notice) {
    gf_postSimNotice(notice);
    pendingCreationCount = pendingCreations.size();
}

void onCreateFailed(std::uint32_t sendId) {
    const std::uint32_t hexid =
        takePendingCreation([sendId](const PendingCreation& pending) { return pending.packetId == sendId; });
    if (hexid == 0) return;
    SimNotice notice;
    notice.idOrValue = hexid;
    notice.kind = SimNoticeKind::creationFailed;
    postAnswer(notice);
}

// The block of definition 404 as the simulator lays it out.
struct AircraftAround {
    double altitudeAboveGround = 0; // ft
    double groundAltitude = 0;      // ft
    std::int64_t onGround = 0;
    char atcId[32] = {};
};
static_assert(sizeof(AircraftAround) == 56);

void onNewObject(std::uint32_t objectId, const AircraftAround& around, std::string_view atcId) {
    std::uint32_t hexid = 0;
    if (!atcId.empty())
        hexid = takePendingCreation([atcId](const PendingCreation& pending) { return pending.callsign == atcId; });
    if (hexid == 0) {
        gf_showStatus(fmt::format("just spawned, but not by {}, oid: {}, callsign \"{}\", altaboveGnd:{:.0f} ft, "
                                  "onground:{}, gnd_alt:{:.0f} ft ",
                                  productTag, objectId, atcId, around.altitudeAboveGround, around.onGround,
                                  around.groundAltitude),
                      true);
        return;
    }
    lf_releaseAndFreezeAc(objectId);
    SimNotice notice;
    notice.objectId = objectId;
    notice.idOrValue = hexid;
    const bool live = hexid > 10000;
    notice.kind = live ? SimNoticeKind::liveCreated : SimNoticeKind::staticCreated;
    notice.y = live ? around.altitudeAboveGround : 0;
    postAnswer(notice);
}

} // namespace

void lf_onSimOpen(const SIMCONNECT_RECV_OPEN& message) {
    const std::string_view name = fieldText(message.szApplicationName, sizeof message.szApplicationName);
    if (name.empty()) {
        gf_log("! Simulator name empty?");
        return;
    }
    mainWindow.simConnected = true;
    gf_requestRedraw(infoBand);
    const std::string filtered = filterName(name);
    if (filtered == "KittyHawk" || filtered == "SunRise")
        throw UserErrorException(78, filtered + ", (MSFS) not being P3D connects ... ?");
    const std::string simulator =
        fmt::format("{} ({}.{}.{}.{})", filtered, message.dwApplicationVersionMajor, message.dwApplicationVersionMinor,
                    message.dwApplicationBuildMajor, message.dwApplicationBuildMinor);
    gf_log(fmt::format("{} connected", simulator));
    {
        const std::lock_guard lock(mainWindow.textMutex);
        mainWindow.simName = simulator;
    }
    gf_requestRedraw(infoBand);
    if (acceptedVersion(simulator)) {
        gf_clearStatus();
        return;
    }
    gf_enableControl(ALL_INSTALL_PATH, true);
    throw UserErrorException(78, fmt::format("wrong P3D version \"{}\" connects ... ?", simulator));
}

void lf_onSimException(const SIMCONNECT_RECV_EXCEPTION& message) {
    switch (message.dwException) {
    case SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID: {
        const UserAircraftBlock user = gf_simUserAircraft();
        if (gf_isPositionSet({user.latitude, user.longitude})) gf_logMarked("SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID");
        break;
    }
    case SIMCONNECT_EXCEPTION_VERSION_MISMATCH:
        throw UserErrorException(95, fmt::format("Simconnect Version Mismatch, dwindex: {} ", message.dwIndex));
    case SIMCONNECT_EXCEPTION_TOO_MANY_OBJECTS: gf_showStatus("SimConnect: too many objects (max 1000)", true); break;
    case SIMCONNECT_EXCEPTION_INVALID_DATA_SIZE: gf_log("SIMCON EXCEP 19"); break;
    case SIMCONNECT_EXCEPTION_CREATE_OBJECT_FAILED: onCreateFailed(message.dwSendID); break;
    case SIMCONNECT_EXCEPTION_LOAD_FLIGHTPLAN_FAILED:
        gf_logMarked("Simconnect Exception: load flight plan failed");
        break;
    case SIMCONNECT_EXCEPTION_OPERATION_INVALID_FOR_OBJECT_TYPE: gf_log("SIMCON EXCEP 24"); break;
    default: gf_logMarked(fmt::format("SIMCON EXCEP {}", message.dwException));
    }
}

void lf_onSimEvent(const SIMCONNECT_RECV_EVENT& message) {
    switch (message.uEventID) {
    case simid::eventSim: {
        const bool running = message.dwData == 1;
        simRunning.exchange(running);
        mainWindow.simRunningShown = running;
        gf_requestRedraw(infoBand);
        break;
    }
    case simid::eventPositionChanged:
        gf_logMarked("User ac position changed");
        gf_requestExit(ExitCode::restart, 30);
        break;
    case simid::eventFlightLoaded:
        gf_logMarked("Flight loaded");
        gf_requestUserStandUpdate();
        gf_requestExit(ExitCode::restart, 30);
        break;
    default: break;
    }
}

void lf_onSimObjectData(const SIMCONNECT_RECV_SIMOBJECT_DATA& message, std::size_t size) {
    const auto* block = reinterpret_cast<const std::byte*>(&message.dwData);
    const std::size_t blockSize = size - static_cast<std::size_t>(block - reinterpret_cast<const std::byte*>(&message));
    if (message.dwRequestID != simid::reqStaticCg) {
        lf_onUserReply(message, block, blockSize);
        return;
    }
    double values[2] = {};
    if (blockSize < sizeof values) return;
    std::memcpy(values, block, sizeof values);
    SimNotice notice;
    notice.objectId = message.dwObjectID;
    notice.kind = SimNoticeKind::staticCg;
    notice.x = values[0];
    notice.y = values[1];
    gf_postSimNotice(notice);
}

void lf_onSimObjectDataByType(const SIMCONNECT_RECV_SIMOBJECT_DATA& message, std::size_t size) {
    if (message.dwRequestID != simid::reqAircraftAround) return;
    const auto* block = reinterpret_cast<const std::byte*>(&message.dwData);
    const std::size_t blockSize = size - static_cast<std::size_t>(block - reinterpret_cast<const std::byte*>(&message));
    AircraftAround around;
    if (blockSize < sizeof around) return;
    std::memcpy(&around, block, sizeof around);
    const std::string_view atcId = fieldText(around.atcId, sizeof around.atcId);
    const std::uint32_t id = message.dwObjectID;
    if (id <= userObjectId) return;
    const auto added = std::find(justAddedIds.begin(), justAddedIds.end(), id);
    if (added != justAddedIds.end()) {
        eraseUnordered(justAddedIds, static_cast<std::size_t>(added - justAddedIds.begin()));
        onNewObject(id, around, atcId);
        return;
    }
    if (around.altitudeAboveGround > 2500) return;
    if (!atcId.empty() && atcId.back() == '*') return; // the program's own static aircraft
    SimNotice notice;
    notice.objectId = id;
    notice.idOrValue = static_cast<std::uint32_t>(around.onGround);
    notice.kind = SimNoticeKind::aiGroundData;
    notice.x = around.groundAltitude;
    notice.y = around.altitudeAboveGround;
    gf_postSimNotice(notice);
}

void lf_onAircraftAdded(std::uint32_t objectId) { justAddedIds.push_back(objectId); }

void lf_onAircraftRemoved(std::uint32_t objectId) {
    const auto found = std::find(justAddedIds.begin(), justAddedIds.end(), objectId);
    if (found != justAddedIds.end()) eraseUnordered(justAddedIds, static_cast<std::size_t>(found - justAddedIds.begin()));
}

std::size_t gf_justAddedCount() { return justAddedIds.size(); }

void gf_reserveSimMessages() { justAddedIds.reserve(reservedQueueEntries); }

void gf_resetSimMessages() { justAddedIds.clear(); }

} // namespace kiv
