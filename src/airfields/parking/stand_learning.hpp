#pragma once
// Learning from live traffic which aircraft stand on which stand when. Real learning marks
// the current half-hour in a real occupation of the stand an aircraft arrived at, was
// created at or leaves (filling gaps of up to five half-hours between two sightings); soft
// learning marks a plausible free stand for an aircraft whose ground track ends without a
// known stand. Main loop only.

#include "airfields/parking/park_position.hpp"
#include "core/time_of_week.hpp"
#include "aircraftdata/aircraft_identity.hpp"

#include <cstdint>
#include <vector>

namespace kiv {

struct SoftLearnSlot {
    std::uint32_t hexid = 0;
    std::int32_t slot = 0; // the half-hour of the aircraft's last soft learning
};
extern std::vector<SoftLearnSlot> softLearnSlots;

// Counts one change of the learned stand data and shows the count.
void gf_countStandUpdate();

// Marks d's half-hour in the aircraft's real option of the stand (made when missing);
// with gap filling (leaving the stand) also the half-hours since its last sighting there.
// True when something was learned. Failures are logged and learn nothing.
bool lf_addRealParkPosOption(std::int32_t standId, const AircraftIdentity& aircraft, bool gapFilling, DaySlot d,
                             bool leaving);
// The same for a soft option.
bool lf_addSoftParkPosOption(std::int32_t standId, const AircraftIdentity& aircraft, bool gapFilling, DaySlot d);

// Whether a soft learning for the aircraft may happen now: not within two half-hours of
// its last one unless forced. Records d's half-hour when it may.
bool gf_checkSoftLearnSlot(DaySlot d, std::uint32_t hexid, bool force);
// Records d's half-hour as the aircraft's last soft learning; forgets it.
void gf_setSoftLearnSlot(std::uint32_t hexid, DaySlot d);
void gf_forgetSoftLearnSlot(std::uint32_t hexid);

// A plausible free stand for a soft occupation of the aircraft at d; nullptr when none.
ParkPosition* gf_findSoftStand(DaySlot d, const AircraftIdentity& aircraft, bool retry);

// Gives the aircraft the second callsign (and in `spare` the coupled callsign) of a
// learned option of its airline around now that names its callsign.
void lf_searchForCoupledCsAroundThisTime(DaySlot now, AircraftIdentity& aircraft);

} // namespace kiv
