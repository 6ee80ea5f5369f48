/*
 * Holds the park airport's shared values and copies or changes them under one mutex, so a snapshot
 * does not pair one airport's code with another's position.
 */
#include "airfields/parking/park_airport.hpp"

namespace kiv {

std::mutex parkAirportMutex;
std::string parkAirportIcao;
LatLon parkAirportPos;
double parkAirportElevation = 0;
std::string reservedStand;

ParkAirportSnapshot gf_parkAirportSnapshot()
{
    const std::lock_guard lock(parkAirportMutex);
    return {parkAirportIcao, parkAirportPos, parkAirportElevation, reservedStand};
}

void gf_setParkAirport(const std::string& icao, LatLon position, double elevationFt)
{
    const std::lock_guard lock(parkAirportMutex);
    parkAirportIcao = icao;
    // An empty code zeroes position and elevation whatever was passed; reservedStand is not
    // touched.
    parkAirportPos = icao.empty() ? LatLon{} : position;
    parkAirportElevation = icao.empty() ? 0 : elevationFt;
}

void gf_setParkAirportElevation(double elevationFt)
{
    const std::lock_guard lock(parkAirportMutex);
    parkAirportElevation = elevationFt;
}

} // namespace kiv
