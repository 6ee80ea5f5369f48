#include "traffic/aircraft/airport_seam.hpp"

#include "airfields/parking/park_position.hpp"

namespace kiv {

ParkAirportView gf_parkAirportView() { return {}; }

ParkPosition* gf_findStandForAc(LatLon, const LiveAircraft&, double, bool) { return nullptr; }

bool gf_isUserStand(const ParkPosition&) { return false; }

bool gf_standKeptByOthers(const ParkPosition&, const LiveAircraft&) { return false; }

void gf_clearStandOfStatics(const ParkPosition&, const LiveAircraft&) {}

void gf_setStandOccupied(std::int32_t standId, bool occupied) {
    if (standId == 0) return;
    for (ParkPosition& stand : parkPositions)
        if (stand.standId == standId) {
            stand.occupied = occupied;
            return;
        }
}

void gf_learnStandOccupation(LiveAircraft&, bool) {}

void learnCargoStand(LiveAircraft&) {}

void lf_checkMaxPark(int) {}

void gf_dropParkCandidatesForStand(std::int32_t) {}

bool gf_hasParkCandidates() { return false; }

void lf_parkStatic() {}

} // namespace kiv
