#pragma once
// What the rows of one live-traffic reply are read against, and the Traffic Reader's
// services to the main loop: the query box and the seen traffic.

#include "airfields/parking/park_airport.hpp"
#include "traffic/realtraffic/traffic_records.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kiv {

struct RowContext {
    LatLon referencePos;                  // centre of the range filter
    double radiusNm = 0;                  // traffic radius
    std::int32_t qnh = 1013;              // hPa
    std::optional<double> parkElevation;  // ft, while the park airport's stands are loaded
    ParkAirportSnapshot park;             // the current park airport
    bool parkingActive = false;
    bool autoGroundRange = false;
    std::string blockCallsign;            // BLOCK_CALLSIGN
};

// False for what is no usable aircraft: ground vehicles, gliders, balloons, ships and the
// like, by emitter category or type, and a row without a type of at most 4 characters.
bool isAircraft(std::string_view type, std::string_view emitterCategory);

// Recomputes the live query box around the user aircraft for the traffic radius, unless
// neither has changed.
void gf_updateQueryBox();

// Hands the callsigns and hexids seen since collecting began to the parking code
// (seenLiveCallsigns, seenLiveHexids) and stops collecting.
void gf_takeSeenLiveTraffic();

} // namespace kiv
