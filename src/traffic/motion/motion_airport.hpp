#pragma once
// What the motion of a live aircraft asks of the airport and parking side: the park
// airport, the claim of a stand at the final stop, the arrival at the stand, soft learning
// and the stands' radius and name. Every call runs on the main-loop thread. The calls go
// through one table so that the parking side (and a test's airport) can answer them; the
// table's first form answers from the airport seam: no park airport, no stands.

#include "traffic/aircraft/airport_seam.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace kiv {

struct LiveAircraft;

struct MotionAirportCalls {
    // The park airport (set: one is chosen, with its position and elevation).
    ParkAirportView (*parkAirport)();
    // Live aircraft may claim stands at the park airport.
    bool (*parkingActive)();
    // Claims a stand near the aircraft's final stop (wide: search farther, for a towed one).
    void (*claimStand)(LiveAircraft& aircraft, bool wideSearch);
    // The aircraft's track ends while it drives onto its claimed stand.
    void (*arriveAtStand)(LiveAircraft& aircraft);
    // The aircraft's ground track ends, or it takes off: learn a plausible stand softly.
    void (*learnSoftParkPos)(LiveAircraft& aircraft, bool notAirborne);
    // The radius of the stand with that id, none when there is no such stand.
    std::optional<double> (*standRadiusNm)(std::int32_t standId);
    // The stand's name for log lines.
    std::string (*standName)(std::int32_t standId);
};

extern MotionAirportCalls motionAirportCalls;
// The table's first form.
MotionAirportCalls gf_defaultMotionAirportCalls();

} // namespace kiv
