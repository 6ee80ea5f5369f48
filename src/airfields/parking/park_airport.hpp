#pragma once
// The current park airport as the rest of the program sees it: its code, position and
// elevation, and the user's reserved stand there. The airport side writes these under
// parkAirportMutex when it chooses or leaves a park airport; readers on other threads
// (the RealTraffic readers) take one consistent snapshot.

#include "core/geodesy.hpp"

#include <mutex>
#include <string>

namespace kiv {

struct ParkAirportSnapshot {
    std::string icao;       // empty while no park airport is chosen
    LatLon position;        // zero while none is chosen
    double elevationFt = 0; // zero while none is chosen
    std::string reservedStand;
};

// Guards the four values below; never held while another lock is taken.
extern std::mutex parkAirportMutex;
extern std::string parkAirportIcao;
extern LatLon parkAirportPos;
extern double parkAirportElevation; // ft
extern std::string reservedStand;

// A copy of the values above, taken under parkAirportMutex.
ParkAirportSnapshot gf_parkAirportSnapshot();

// Sets (or, with an empty code, clears) the current park airport's values under the lock.
void gf_setParkAirport(const std::string& icao, LatLon position, double elevationFt);
// The park airport's elevation as its airport file gives it, under the lock.
void gf_setParkAirportElevation(double elevationFt);

// The name of the park airport's stand nearest to the position within 55 m, while the
// user aircraft is on the ground (userOnGround); empty when there is none or no park
// airport's stands are loaded. Safe on any thread: it reads the stands the main loop
// published (stand_index.hpp), and remembers its last answer per thread.
std::string gf_nearestStandName(LatLon position);

inline constexpr double nearestStandRange_nm = 0.029697624190064796; // 55 m

} // namespace kiv
