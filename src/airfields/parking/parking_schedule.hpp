#pragma once
// The parking work the main loop's schedule runs, gathered so that the loop calls one
// function per step. Main loop only.

namespace kiv {

// Once a simulator second: the collision checks around the user aircraft and between
// taxiing live aircraft and the statics.
void gf_parkingEverySecond();
// Every 15 seconds: the reserved stand is kept free.
void gf_parkingEvery15Seconds();
// Every 61 seconds: statics that stand for a live flight on the ground go.
void gf_parkingEvery61Seconds();
// The user's "Flush static" request.
void gf_flushStatics();

} // namespace kiv
