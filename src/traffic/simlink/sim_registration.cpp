// What the program registers with the simulator after the open, and takes back before the
// close. Each data definition's items are listed in the order the simulator lays them out
// in a reply block, without padding.

#include "traffic/simlink/sim_ids.hpp"
#include "traffic/simlink/sim_link_internal.hpp"
#include "traffic/simlink/sim_link_state.hpp"

#include <array>
#include <initializer_list>
#include <utility>
#include <vector>

namespace kiv {

using namespace platform;

namespace {

// One entry of a data definition: what to read or set, in which unit, and the type it has in the
// block. The pointers own nothing; the tables below fill them with string literals, which last as
// long as the program.
struct DataItem {
    const char* variable;
    const char* units; // nullptr: no unit
    SIMCONNECT_DATATYPE type;
};

// Both types take 8 bytes, so a block built from them lines up with a struct of doubles and 64-bit
// integers without gaps.
constexpr SIMCONNECT_DATATYPE float64 = SIMCONNECT_DATATYPE_FLOAT64;
constexpr SIMCONNECT_DATATYPE int64 = SIMCONNECT_DATATYPE_INT64;

using Items = std::vector<DataItem>;

// The six position items that 402 and 403 begin with, then the rest of the definition.
Items positionThen(std::initializer_list<DataItem> rest) {
    // Order and types must match the first six fields of PositionUpdate, which is sent as raw
    // memory: latitude at byte 0, altitude at byte 40. A change here also shifts the items that
    // follow in both definitions.
    Items items{{"Plane Latitude", "degree", float64},          {"Plane Longitude", "degree", float64},
                {"Plane Pitch degrees", "radians", float64},    {"Plane Bank degrees", "radians", float64},
                {"Plane Heading degrees true", "radians", float64}, {"Plane Altitude", "feet", float64}};
    items.insert(items.end(), rest);
    return items;
}

// Three doubles, a block of 24 bytes.
const Items spoilersThrottles = {{"SPOILERS HANDLE POSITION", "percent", float64},
                                 {"GENERAL ENG THROTTLE LEVER POSITION:1", "percent", float64},
                                 {"GENERAL ENG THROTTLE LEVER POSITION:2", "percent", float64}};
// The two speeds complete the eight doubles of PositionUpdate: 6 + 2 items of 8 bytes give the 64
// of positionBlockSize.
const Items aiPosition = positionThen({{"Vertical Speed", "feet per second", float64}, {"Airspeed True", "knots", float64}});
// Twelve items of 8 bytes make a block of 96 bytes: eight doubles, then four 64-bit integers from
// byte 64 on.
const Items userBlock = positionThen({{"Plane Alt Above Ground", "feet", float64},
                                      {"Ground Velocity", "knots", float64},
                                      {"ZULU TIME", "Seconds", int64},
                                      {"ZULU DAY OF YEAR", "Number", int64},
                                      {"ZULU YEAR", "Number", int64},
                                      {"LIGHT STATES", "Mask", int64}});
// Must stay in step with AircraftAround: 8 + 8 + 8 + 32 bytes give the 56 that its static_assert
// checks.
const Items aircraftAround = {{"Plane Alt Above Ground", "feet", float64},
                                                        {"Ground Altitude", "feet", float64},
                                                        {"SIM ON GROUND", "Bool", int64},
                                                        {"ATC ID", nullptr, SIMCONNECT_DATATYPE_STRING32}};
// lf_onSimObjectData copies these 16 bytes into two doubles, so the height must come first and the
// pitch second.
const Items staticCg = {{"Static CG to Ground", "feet", float64},
                                                  {"Static Pitch", "radians", float64}};
const Items lightOnStates = {{"Light On States", "Mask", int64}};
// STRINGV is a string of variable length, so this reply has no fixed block size, unlike the 32
// bytes of the model below.
const Items userTitle = {{"TITLE", nullptr, SIMCONNECT_DATATYPE_STRINGV}};
const Items userModel = {{"ATC MODEL", nullptr, SIMCONNECT_DATATYPE_STRING32}};
// Requested by gf_requestSecondTick with a period of one second.
const Items userOnGround = {{"SIM ON GROUND", "Bool", int64}};

// The simulator returns these ids in its event messages, where lf_onSimEvent tells the events
// apart by them.
constexpr std::array<std::pair<std::uint32_t, const char*>, 6> systemEvents{{
    {simid::eventSim, "Sim"},
    {simid::eventObjectAdded, "ObjectAdded"},
    {simid::eventObjectRemoved, "ObjectRemoved"},
    {simid::eventPositionChanged, "PositionChanged"},
    {simid::eventFlightLoaded, "FlightLoaded"},
    {simid::eventFrame, "Frame"},
}};

// Client events in the order they are mapped.
constexpr std::array<std::pair<std::uint32_t, const char*>, 17> clientEvents{{
    {simid::gear, "GEAR_SET"},
    {simid::engineAutoStart, "ENGINE_AUTO_START"},
    {simid::engineAutoShutdown, "ENGINE_AUTO_SHUTDOWN"},
    {simid::throttle, "THROTTLE_SET"},
    {simid::flaps, "FLAPS_SET"},
    {simid::spoilers, "SPOILERS_SET"},
    {simid::navLights, "NAV_LIGHTS_SET"},
    {simid::beaconLights, "BEACON_LIGHTS_SET"},
    {simid::landingLights, "LANDING_LIGHTS_SET"},
    {simid::taxiLights, "TAXI_LIGHTS_SET"},
    {simid::strobes, "STROBES_SET"},
    {simid::logoLights, "LOGO_LIGHTS_SET"},
    {simid::cabinLights, "CABIN_LIGHTS_SET"},
    {simid::allLightsToggle, "ALL_LIGHTS_TOGGLE"},
    {simid::freezeLatLon, "FREEZE_LATITUDE_LONGITUDE_SET"},
    {simid::freezeAltitude, "FREEZE_ALTITUDE_SET"},
    {simid::freezeAttitude, "FREEZE_ATTITUDE_SET"},
}};

// Every client event but ENGINE_AUTO_START joins the notification group, in this order.
constexpr std::array<std::uint32_t, 16> groupEvents{
    simid::navLights,     simid::beaconLights,   simid::landingLights,  simid::taxiLights,
    simid::strobes,       simid::logoLights,     simid::cabinLights,    simid::allLightsToggle,
    simid::flaps,         simid::spoilers,       simid::gear,           simid::engineAutoShutdown,
    simid::throttle,      simid::freezeLatLon,   simid::freezeAltitude, simid::freezeAttitude};

// Each call appends one item to the definition, so the order of the list becomes the layout of the
// block. Running it twice for the same id without clearing in between would double the block. An
// epsilon of 0 and no datum id leave the items untagged.
void define(std::uint32_t defineId, const Items& items) {
    for (const DataItem& item : items)
        SimConnect_AddToDataDefinition(simConnectHandle, defineId, item.variable, item.units, item.type, 0.0f,
                                       SIMCONNECT_UNUSED);
}

} // namespace

// Needs an open connection in simConnectHandle, and must run before any request or position
// update, since those name the definitions made here.
void lf_setupSimConnect() {
    for (const auto& [id, name] : systemEvents) SimConnect_SubscribeToSystemEvent(simConnectHandle, id, name);
    define(simid::defUserTitle, userTitle);
    define(simid::defUserModel, userModel);
    define(simid::defUserOnGround, userOnGround);
    define(simid::defAiPosition, aiPosition);
    define(simid::defUserBlock, userBlock);
    define(simid::defStaticCg, staticCg);
    define(simid::defLightOnStates, lightOnStates);
    define(simid::defAircraftAround, aircraftAround);
    // Comes before the group is filled, because the group takes client events by the ids mapped
    // here. sendEvents transmits with the same ids.
    for (const auto& [id, name] : clientEvents) SimConnect_MapClientEventToSimEvent(simConnectHandle, id, name);
    define(simid::defSpoilersThrottles, spoilersThrottles);
    // The final 1 marks the event as maskable.
    for (const std::uint32_t id : groupEvents)
        SimConnect_AddClientEventToNotificationGroup(simConnectHandle, simid::notificationGroup, id, 1);
    // Applies to the group as a whole, the same one that sendEvents names when it transmits an
    // event.
    SimConnect_SetNotificationGroupPriority(simConnectHandle, simid::notificationGroup,
                                            SIMCONNECT_GROUP_PRIORITY_HIGHEST);
}

// Has to run while the handle is still open, since each call goes through it.
void lf_unregisterSimConnect() {
    // Lists the same nine definitions that lf_setupSimConnect fills; one added there belongs here
    // too, or its items stay registered on the connection.
    for (const std::uint32_t id : {simid::defUserTitle, simid::defUserModel, simid::defUserOnGround,
                                   simid::defAiPosition, simid::defUserBlock, simid::defSpoilersThrottles,
                                   simid::defAircraftAround, simid::defStaticCg, simid::defLightOnStates})
        SimConnect_ClearDataDefinition(simConnectHandle, id);
    // Walks the ids by number, so it depends on their order in sim_ids.hpp: an event whose id lies
    // outside the range from eventSim to eventFlightLoaded is not reached by this loop.
    for (std::uint32_t id = simid::eventSim; id <= simid::eventFlightLoaded; ++id)
        SimConnect_UnsubscribeFromSystemEvent(simConnectHandle, id);
}

} // namespace kiv
