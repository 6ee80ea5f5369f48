#pragma once
// The numeric vocabulary of the simulator session, in one place: the ids of the system
// events, client events, notification group, data definitions and requests. Objects whose
// id is not above the user aircraft's are never moved, removed or treated as AI.

#include <cstdint>

namespace kiv::simid {

// System events, subscribed in the order Sim, ObjectAdded, ObjectRemoved,
// PositionChanged, FlightLoaded, Frame.
inline constexpr std::uint32_t eventSim = 201;             // "Sim": a flight runs (1) or not
inline constexpr std::uint32_t eventObjectAdded = 202;     // "ObjectAdded"
inline constexpr std::uint32_t eventObjectRemoved = 203;   // "ObjectRemoved"
inline constexpr std::uint32_t eventFrame = 204;           // "Frame"
inline constexpr std::uint32_t eventPositionChanged = 205; // "PositionChanged"
inline constexpr std::uint32_t eventFlightLoaded = 206;    // "FlightLoaded"

// Client events, sent to AI objects.
inline constexpr std::uint32_t beaconLights = 207;       // "BEACON_LIGHTS_SET"
inline constexpr std::uint32_t navLights = 208;          // "NAV_LIGHTS_SET"
inline constexpr std::uint32_t taxiLights = 209;         // "TAXI_LIGHTS_SET"
inline constexpr std::uint32_t strobes = 210;            // "STROBES_SET"
inline constexpr std::uint32_t landingLights = 211;      // "LANDING_LIGHTS_SET"
inline constexpr std::uint32_t cabinLights = 212;        // "CABIN_LIGHTS_SET"
inline constexpr std::uint32_t logoLights = 213;         // "LOGO_LIGHTS_SET"
inline constexpr std::uint32_t allLightsToggle = 214;    // "ALL_LIGHTS_TOGGLE"
inline constexpr std::uint32_t freezeLatLon = 215;       // "FREEZE_LATITUDE_LONGITUDE_SET"
inline constexpr std::uint32_t freezeAltitude = 216;     // "FREEZE_ALTITUDE_SET"
inline constexpr std::uint32_t freezeAttitude = 217;     // "FREEZE_ATTITUDE_SET"
inline constexpr std::uint32_t flaps = 218;              // "FLAPS_SET"
inline constexpr std::uint32_t spoilers = 219;           // "SPOILERS_SET"
inline constexpr std::uint32_t gear = 220;               // "GEAR_SET"
inline constexpr std::uint32_t engineAutoStart = 221;    // "ENGINE_AUTO_START"
inline constexpr std::uint32_t engineAutoShutdown = 222; // "ENGINE_AUTO_SHUTDOWN"
inline constexpr std::uint32_t throttle = 223;           // "THROTTLE_SET"

inline constexpr std::uint32_t notificationGroup = 301;

// Data definitions.
inline constexpr std::uint32_t defSpoilersThrottles = 401; // spoilers and two throttles of an AI aircraft
inline constexpr std::uint32_t defAiPosition = 402;        // the 64-byte PositionUpdate block
inline constexpr std::uint32_t defUserBlock = 403;         // the 96-byte UserAircraftBlock
inline constexpr std::uint32_t defAircraftAround = 404;    // every aircraft around the user
inline constexpr std::uint32_t defStaticCg = 405;          // static CG height and pitch of a new object
inline constexpr std::uint32_t defLightOnStates = 406;     // defined, not requested
inline constexpr std::uint32_t defUserTitle = 407;
inline constexpr std::uint32_t defUserModel = 408;
inline constexpr std::uint32_t defUserOnGround = 409;      // its once-a-second reply is the second tick

// Requests.
inline constexpr std::uint32_t reqAircraftAround = 101;  // by type, definition 404
inline constexpr std::uint32_t reqStaticCg = 102;        // definition 405, the new AI object, once
inline constexpr std::uint32_t reqReleaseControl = 103;
inline constexpr std::uint32_t reqCreateAircraft = 104;
inline constexpr std::uint32_t reqRemoveObject = 105;
inline constexpr std::uint32_t reqUserTitle = 106;       // definition 407, once
inline constexpr std::uint32_t reqUserModel = 107;       // definition 408, once
inline constexpr std::uint32_t reqSecondTick = 108;      // definition 409, every second
inline constexpr std::uint32_t reqUserBlock = 109;       // definition 403, once
inline constexpr std::uint32_t reqFlightPlan = 110;

} // namespace kiv::simid
