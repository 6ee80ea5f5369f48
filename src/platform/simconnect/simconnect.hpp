#pragma once
// The SimConnect calls, constants and message records that the program uses, declared
// here from what the program needs of the simulator's client library. Behind them runs the
// in-process simulator stand-in (sim_world.hpp): without a world no simulator runs and
// SimConnect_Open fails, as it does while Prepar3D is not started.

#include "platform/win_base.hpp"

#include <cstdint>

namespace kiv::platform {

using HRESULT = std::int32_t;
using SIMCONNECT_HANDLE = void*;

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr bool SUCCEEDED(HRESULT result) { return result >= 0; }
inline constexpr bool FAILED(HRESULT result) { return result < 0; }

inline constexpr DWORD SIMCONNECT_UNUSED = 0xFFFFFFFFu;
inline constexpr DWORD SIMCONNECT_OBJECT_ID_USER = 0;
inline constexpr DWORD SIMCONNECT_GROUP_PRIORITY_HIGHEST = 1;

// Message ids (SIMCONNECT_RECV::dwID).
enum SIMCONNECT_RECV_ID : DWORD {
    SIMCONNECT_RECV_ID_NULL = 0,
    SIMCONNECT_RECV_ID_EXCEPTION = 1,
    SIMCONNECT_RECV_ID_OPEN = 2,
    SIMCONNECT_RECV_ID_QUIT = 3,
    SIMCONNECT_RECV_ID_EVENT = 4,
    SIMCONNECT_RECV_ID_EVENT_OBJECT_ADDREMOVE = 5,
    SIMCONNECT_RECV_ID_EVENT_FILENAME = 6,
    SIMCONNECT_RECV_ID_EVENT_FRAME = 7,
    SIMCONNECT_RECV_ID_SIMOBJECT_DATA = 8,
    SIMCONNECT_RECV_ID_SIMOBJECT_DATA_BYTYPE = 9,
    SIMCONNECT_RECV_ID_ASSIGNED_OBJECT_ID = 12,
    SIMCONNECT_RECV_ID_CLIENT_DATA = 16,
};

// Exception numbers (SIMCONNECT_RECV_EXCEPTION::dwException) the program tells apart.
enum SIMCONNECT_EXCEPTION : DWORD {
    SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID = 3,
    SIMCONNECT_EXCEPTION_VERSION_MISMATCH = 5,
    SIMCONNECT_EXCEPTION_TOO_MANY_OBJECTS = 11,
    SIMCONNECT_EXCEPTION_INVALID_DATA_SIZE = 19,
    SIMCONNECT_EXCEPTION_CREATE_OBJECT_FAILED = 22,
    SIMCONNECT_EXCEPTION_LOAD_FLIGHTPLAN_FAILED = 23,
    SIMCONNECT_EXCEPTION_OPERATION_INVALID_FOR_OBJECT_TYPE = 24,
};

// Types of the items of a data definition. A reply holds the items in order without
// padding: 8 bytes for FLOAT64 and INT64, 4 for FLOAT32 and INT32, 32 for STRING32 and a
// zero-terminated text for STRINGV.
enum SIMCONNECT_DATATYPE : DWORD {
    SIMCONNECT_DATATYPE_INVALID = 0,
    SIMCONNECT_DATATYPE_INT32 = 1,
    SIMCONNECT_DATATYPE_INT64 = 2,
    SIMCONNECT_DATATYPE_FLOAT32 = 3,
    SIMCONNECT_DATATYPE_FLOAT64 = 4,
    SIMCONNECT_DATATYPE_STRING32 = 6,
    SIMCONNECT_DATATYPE_STRINGV = 11,
};

enum SIMCONNECT_SIMOBJECT_TYPE : DWORD {
    SIMCONNECT_SIMOBJECT_TYPE_USER = 0,
    SIMCONNECT_SIMOBJECT_TYPE_ALL = 1,
    SIMCONNECT_SIMOBJECT_TYPE_AIRCRAFT = 2,
    SIMCONNECT_SIMOBJECT_TYPE_HELICOPTER = 3,
    SIMCONNECT_SIMOBJECT_TYPE_BOAT = 4,
    SIMCONNECT_SIMOBJECT_TYPE_GROUND = 5,
};

enum SIMCONNECT_PERIOD : DWORD {
    SIMCONNECT_PERIOD_NEVER = 0,
    SIMCONNECT_PERIOD_ONCE = 1,
    SIMCONNECT_PERIOD_VISUAL_FRAME = 2,
    SIMCONNECT_PERIOD_SIM_FRAME = 3,
    SIMCONNECT_PERIOD_SECOND = 4,
};

struct SIMCONNECT_RECV {
    DWORD dwSize;    // bytes of the whole message
    DWORD dwVersion;
    DWORD dwID;      // SIMCONNECT_RECV_ID
};

struct SIMCONNECT_RECV_EXCEPTION : SIMCONNECT_RECV {
    DWORD dwException;
    DWORD dwSendID; // packet id of the call that failed
    DWORD dwIndex;
};

struct SIMCONNECT_RECV_OPEN : SIMCONNECT_RECV {
    char szApplicationName[256];
    DWORD dwApplicationVersionMajor;
    DWORD dwApplicationVersionMinor;
    DWORD dwApplicationBuildMajor;
    DWORD dwApplicationBuildMinor;
    DWORD dwSimConnectVersionMajor;
    DWORD dwSimConnectVersionMinor;
    DWORD dwSimConnectBuildMajor;
    DWORD dwSimConnectBuildMinor;
};

struct SIMCONNECT_RECV_EVENT : SIMCONNECT_RECV {
    DWORD uGroupID;
    DWORD uEventID; // the client's id of the subscribed system event
    DWORD dwData;
};

struct SIMCONNECT_RECV_EVENT_OBJECT_ADDREMOVE : SIMCONNECT_RECV_EVENT {
    DWORD eObjType; // SIMCONNECT_SIMOBJECT_TYPE; the object id is dwData
};

struct SIMCONNECT_RECV_EVENT_FILENAME : SIMCONNECT_RECV_EVENT {
    char szFileName[260];
    DWORD dwFlags;
};

struct SIMCONNECT_RECV_EVENT_FRAME : SIMCONNECT_RECV_EVENT {
    float fFrameRate;
    float fSimSpeed;
};

// A data reply; the data block of the definition starts at dwData.
struct SIMCONNECT_RECV_SIMOBJECT_DATA : SIMCONNECT_RECV {
    DWORD dwRequestID;
    DWORD dwObjectID;
    DWORD dwDefineID;
    DWORD dwFlags;
    DWORD dwentrynumber;
    DWORD dwoutof;
    DWORD dwDefineCount;
    DWORD dwData;
};

struct SIMCONNECT_RECV_SIMOBJECT_DATA_BYTYPE : SIMCONNECT_RECV_SIMOBJECT_DATA {};

// Where a new AI object is placed: degrees, feet and knots.
struct SIMCONNECT_DATA_INITPOSITION {
    double Latitude;
    double Longitude;
    double Altitude;
    double Pitch;
    double Bank;
    double Heading;
    DWORD OnGround;
    DWORD Airspeed;
};

using DispatchProc = void (*)(SIMCONNECT_RECV* data, DWORD size, void* context);

HRESULT SimConnect_Open(SIMCONNECT_HANDLE* handle, const char* name, void* window, DWORD userEventWin32,
                        void* eventHandle, DWORD configIndex);
HRESULT SimConnect_Close(SIMCONNECT_HANDLE handle);
HRESULT SimConnect_CallDispatch(SIMCONNECT_HANDLE handle, DispatchProc dispatch, void* context);
HRESULT SimConnect_SubscribeToSystemEvent(SIMCONNECT_HANDLE handle, DWORD eventId, const char* systemEventName);
HRESULT SimConnect_UnsubscribeFromSystemEvent(SIMCONNECT_HANDLE handle, DWORD eventId);
HRESULT SimConnect_AddToDataDefinition(SIMCONNECT_HANDLE handle, DWORD defineId, const char* datumName,
                                       const char* unitsName, SIMCONNECT_DATATYPE datumType, float epsilon,
                                       DWORD datumId);
HRESULT SimConnect_ClearDataDefinition(SIMCONNECT_HANDLE handle, DWORD defineId);
HRESULT SimConnect_MapClientEventToSimEvent(SIMCONNECT_HANDLE handle, DWORD eventId, const char* eventName);
HRESULT SimConnect_AddClientEventToNotificationGroup(SIMCONNECT_HANDLE handle, DWORD groupId, DWORD eventId,
                                                     BOOL maskable);
HRESULT SimConnect_SetNotificationGroupPriority(SIMCONNECT_HANDLE handle, DWORD groupId, DWORD priority);
HRESULT SimConnect_RequestDataOnSimObject(SIMCONNECT_HANDLE handle, DWORD requestId, DWORD defineId, DWORD objectId,
                                          SIMCONNECT_PERIOD period, DWORD flags, DWORD origin, DWORD interval,
                                          DWORD limit);
HRESULT SimConnect_RequestDataOnSimObjectType(SIMCONNECT_HANDLE handle, DWORD requestId, DWORD defineId,
                                              DWORD radiusMeters, SIMCONNECT_SIMOBJECT_TYPE type);
HRESULT SimConnect_SetDataOnSimObject(SIMCONNECT_HANDLE handle, DWORD defineId, DWORD objectId, DWORD flags,
                                      DWORD arrayCount, DWORD unitSize, void* data);
HRESULT SimConnect_TransmitClientEvent(SIMCONNECT_HANDLE handle, DWORD objectId, DWORD eventId, DWORD data,
                                       DWORD groupId, DWORD flags);
HRESULT SimConnect_AICreateNonATCAircraft(SIMCONNECT_HANDLE handle, const char* containerTitle,
                                          const char* tailNumber, SIMCONNECT_DATA_INITPOSITION position,
                                          DWORD requestId);
HRESULT SimConnect_GetLastSentPacketID(SIMCONNECT_HANDLE handle, DWORD* packetId);
HRESULT SimConnect_AIReleaseControl(SIMCONNECT_HANDLE handle, DWORD objectId, DWORD requestId);
HRESULT SimConnect_AIRemoveObject(SIMCONNECT_HANDLE handle, DWORD objectId, DWORD requestId);
HRESULT SimConnect_AISetAircraftFlightPlan(SIMCONNECT_HANDLE handle, DWORD objectId, const char* flightPlanPath,
                                           DWORD requestId);

} // namespace kiv::platform
