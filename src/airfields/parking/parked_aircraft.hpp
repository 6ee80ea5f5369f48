#pragma once
// The parked aircraft at the park airport as the parking code handles them: the end of
// placing, the removal of what stands on the ground when the airport is left, and the
// user's reserved stand. Main loop only.

namespace kiv {

// Placing has ended: the parked aircraft are counted with their average parked times.
void gf_endOfPlacing();
// Removes the static aircraft and the live aircraft parked or moving on the ground.
void gf_removeParkedAircraftOnLeaving();
// Frees the user's reserved stand of a static, else of a parked live aircraft.
void gf_clearReservedStand();

} // namespace kiv
