#include "airfields/parking/parked_aircraft.hpp"

namespace kiv {

void gf_endOfPlacing() {}
void gf_removeParkedAircraftOnLeaving() {}
void gf_clearReservedStand() {}

} // namespace kiv
