#pragma once
// The renewal of the static parking every 20 minutes and after parking settings changed:
// statics whose flight went live, whose occupation no longer covers the recent past, or
// that a newer observation replaces are removed; the others stay; new candidates fill the
// gaps, cut to the wanted number together with the kept statics and the parked live
// aircraft. Main loop only.

#include "airfields/parking/parking_lists.hpp"
#include "core/time_of_week.hpp"

#include <cstdint>

namespace kiv {

struct StaticAircraft;

// Starts the renewal; it is completed once the parked traffic has been read.
void lf_adjustParking(bool removeOptionStatics);
// The renewal from the parked traffic on (`replyRead`: the parked traffic was read anew).
void lf_completeAdjustment(DaySlot now, std::int64_t wanted, bool removeOptionStatics, bool replyRead);
void lf_reviewStaticAgainstPt(bool removeOptionStatics, StaticAircraft& parked);
void lf_reviewStatic(DaySlot now, StaticAircraft& parked);
void lf_markLeavingKeptStatics(DaySlot now);
// Removes the statics of staticRemovals; placing goes on while candidates wait.
void lf_executeRemovals();

} // namespace kiv
