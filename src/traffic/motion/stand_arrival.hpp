#pragma once
// A taxiing live aircraft that claimed a stand drives onto it, parks there and teaches the
// stand its occupation; a cargo flight on a passenger stand makes it a cargo stand; a
// ground track that ends near the park airport without a stand teaches a soft occupation.
// Main loop only.

#include "core/geodesy.hpp"

namespace kiv {

struct LiveAircraft;

// Appends the drive onto the stand (at the pushback speed, at least 100 ticks) and the stop.
void addStandSample(LiveAircraft& aircraft, const LatLon& stand, double heading);
// The track has ended in the parking state: parked within 2 m of the stand, else taxiing.
void arriveAtStand(LiveAircraft& aircraft);
// A cargo flight on a passenger stand makes it a cargo stand.
void learnCargoStand(LiveAircraft& aircraft);
// A soft occupation for an aircraft whose ground track ended without a stand.
void learnSoftParkPos(LiveAircraft& aircraft, bool notAirborne);

} // namespace kiv
