#pragma once
// Looking up the park airport's stands by name and by the position of an aircraft, and
// marking a stand taken for the parking calculation. Main loop only, except
// gf_nearestStandName (park_airport.hpp), which reads the published stands.

#include "airfields/parking/park_position.hpp"
#include "core/geodesy.hpp"
#include "aircraftdata/aircraft_identity.hpp"

#include <string>

namespace kiv {

inline constexpr double standFit_nm = 0.0009719222462203025;     // 1.8 m
inline constexpr double standEnlargeRange_nm = 0.010799136069114472; // 20 m
inline constexpr double standFallbackRange_nm = 0.0458963282937365;  // 85 m
inline constexpr double standEnlargeMargin_nm = 0.0005399568034557236; // 1 m
// The ranges the callers pass to gf_findStandForAc.
inline constexpr double spawnAtStandRange_nm = 0.029697624190064796; // 55 m
inline constexpr double claimStandRange_nm = 0.010799136069114472;   // 20 m
inline constexpr double parkedTrafficStandRange_nm = 0.05939524838012959; // 110 m

// The first stand of that name, or nullptr.
ParkPosition* gf_findStandByName(const std::string& name);
// The first stand of that number, or nullptr.
ParkPosition* gf_findStandById(std::int32_t standId);

// Sets the stand's taken flag and blocks each adjacent stand.
void markTaken(ParkPosition& stand);

// The stand for an aircraft at `position` within maxDistance_nm, with the fallback to a
// stand within 85 m that it is known on; nullptr when none. A stand within 20 m that is
// too small for the aircraft is enlarged to fit it.
ParkPosition* gf_findStandForAc(const LatLon& position, const AircraftIdentity& identity, double maxDistance_nm,
                                bool fallback);

} // namespace kiv
