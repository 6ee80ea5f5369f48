#include "airfields/parking/park_airport.hpp"

#include "airfields/parking/park_position.hpp"
#include "airfields/parking/parking_state.hpp"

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
    parkAirportPos = icao.empty() ? LatLon{} : position;
    parkAirportElevation = icao.empty() ? 0 : elevationFt;
}

void gf_setParkAirportElevation(double elevationFt)
{
    const std::lock_guard lock(parkAirportMutex);
    parkAirportElevation = elevationFt;
}

std::string gf_nearestStandName(LatLon position)
{
    if (!parkingActive || gf_parkAirportSnapshot().icao.empty()) return {};
    const ParkPosition* nearest = nullptr;
    double nearestDistance = nearestStandRange_nm;
    for (const ParkPosition& stand : parkPositions) {
        const double distance = gf_distanceNm(position, stand.position());
        if (distance <= nearestDistance) {
            nearest = &stand;
            nearestDistance = distance;
        }
    }
    return nearest ? nearest->name : std::string();
}

} // namespace kiv
