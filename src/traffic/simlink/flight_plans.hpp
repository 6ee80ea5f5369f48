#pragma once
// AI flight plans: one small AceXML .pln file per AI object, named after its simulator
// object id, in the folder orig_dest of the data folder. The folder is made at every
// start and removed with its files at every exit and restart.

#include <cstdint>
#include <string>
#include <string_view>

namespace kiv {

struct AircraftIdentity;

// The flight-plan folder; empty until gf_createFlightPlanFolder ran.
std::string gf_flightPlanFolder();

// Sets the folder and creates what is missing; true when it is a folder afterwards. Raises
// the file system's error when a test or creation fails.
bool gf_createFlightPlanFolder();
// Removes the folder with everything in it; true when it no longer exists. Failures are logged.
bool gf_removeFlightPlanFolder();
// "7823.pln" for object 7823.
std::string gf_flightPlanFileName(std::uint32_t objectId);

// An airport code a plan may carry: 3 or 4 ASCII letters or digits. The codes come from
// the feed and go into the plan's XML as they are.
bool gf_isPlanAirportCode(std::string_view code);
// True when the flight gets a plan: both its origin and destination are plan airport codes.
bool gf_wantsFlightPlan(const AircraftIdentity& identity);

// Writes the eight lines of the flight's plan (IFR for buzjets, large and heavy aircraft,
// VFR for the others) in place of the file; false when it cannot be written or the flight
// gets no plan.
bool gf_writeFlightPlan(std::string_view path, const AircraftIdentity& identity);

// Writes the plan of a flight that wants one for its AI object and hands it to the
// simulator (request 110); the plan's path, or "" when the flight has no plan or its plan
// was not handed over. A file that cannot be written or a refused hand-over is logged as
// the marked line "{} creating a flight plan failed" with the flight's route text.
std::string gf_setAiFlightPlan(std::uint32_t objectId, const AircraftIdentity& identity);

} // namespace kiv
