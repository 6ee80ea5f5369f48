#pragma once
// AI flight plans: one small AceXML .pln file per AI object, named after its simulator
// object id, in the folder orig_dest of the data folder. The folder is made at every
// start and removed with its files at every exit and restart.

#include <cstdint>
#include <string>

namespace kiv {

// The flight-plan folder; empty until gf_createFlightPlanFolder ran.
std::string gf_flightPlanFolder();

// Sets the folder and creates what is missing; true when it is a folder afterwards. Raises
// the file system's error when a test or creation fails.
bool gf_createFlightPlanFolder();
// Removes the folder with everything in it; true when it no longer exists. Failures are logged.
bool gf_removeFlightPlanFolder();
// "7823.pln" for object 7823.
std::string gf_flightPlanFileName(std::uint32_t objectId);

} // namespace kiv
