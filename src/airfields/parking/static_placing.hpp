#pragma once
// Turning one parking candidate at a time into a static parked aircraft: its stand still
// free, its callsign, its livery, its record and the queued creation. Main loop only.

#include "aircraftdata/aircraft_identity.hpp"
#include "airfields/parking/park_position.hpp"
#include "airfields/parking/parking_lists.hpp"

#include <cstdint>
#include <string>

namespace kiv {

// The serial of the statics made: their hexids (1..9999; 0 means "none" and is skipped).
extern std::uint32_t staticSerial;

// The callsign a static shows: the candidate's (or, when it leaves next, its coupled)
// callsign without trailing '_' and with one '*'.
std::string lf_staticCallsign(const ParkCandidate& candidate);

// Places the last candidate of parkCandidates (at most one).
void lf_parkStatic();

// The livery of a static aircraft about to be placed on the stand (findStaticLivery of the
// livery matching, with the stand's cargo flag and name).
bool findStaticLivery(AircraftIdentity& identity, const ParkPosition& stand);

} // namespace kiv
