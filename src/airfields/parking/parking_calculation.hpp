#pragma once
// The static parking calculation: how many stands of the park airport get a static parked
// aircraft, which stands and which aircraft, from RealTraffic's parked traffic and from the
// occupations learned by weekday and half-hour. Its result is parkCandidates, placed one
// at a time by lf_parkStatic. Main loop only.

#include "core/time_of_week.hpp"

#include <cstdint>

namespace kiv {

// The last sweep offsets the real and the soft search reached (-1: no soft search since
// the last real one); the renewal's fit window.
extern std::int32_t realFit;
extern std::int32_t softFit;

// Starts the calculation; it is completed once the parked traffic has been read.
void lf_calculateStaticParking();
// The calculation from the parked traffic on: candidates, their number, the removals.
void lf_completeStaticParking(DaySlot now);
// The wanted number of parked aircraft (static and live); sets maxParkCount.
std::int64_t gf_wantedParkCount();
// The current time of week, logged.
DaySlot lf_logTimeOfWeek();
// Reserves the user's reserved stand and the stand the user aircraft stands on.
void lf_reserveUserStands();
// Candidates from the parked traffic.
void lf_addPtCandidates();
// The learned search, real options first; `held` positions count without being candidates.
void lf_searchRealThenSoft(DaySlot now, std::int64_t wanted, std::int64_t held);

// The time `offset` half-hours before `now` (stepping back a day per 48, Monday to Sunday).
DaySlot gf_daySlotBefore(DaySlot now, std::int32_t offset);
// How many half-hours lie from `earlier` up to `now` within the week, 0..335: the age of an
// observation made at `earlier`. The younger of two observations is the later one.
std::int32_t gf_observationAge(DaySlot now, DaySlot earlier);

} // namespace kiv
