#pragma once
// The records the RealTraffic readers build from the service's rows: one live target
// (TrafficRecord) and one parked target (ParkedTrafficRecord), and the area of a request.

#include "core/flight_info.hpp"
#include "traffic/aircraft/position_sample.hpp"

#include <cstdint>
#include <string>

namespace kiv {

// One live target as the Traffic Reader read it. The FlightInfo head holds type, route,
// callsign and registration; `sample` is the position block that the live aircraft takes
// over as it is.
struct TrafficRecord : FlightInfo {
    PositionSample sample;
    double reportTime = 0;     // seconds since 1970; 0 when the row had no readable time
    std::uint32_t hexId = 0;   // always above 10000
};

// One parked target of the parked-traffic reply.
struct ParkedTrafficRecord : FlightInfo {
    double latitude = 0;     // degrees
    double longitude = 0;    // degrees
    std::uint32_t hexId = 0; // above 10000
    std::int32_t age = 0;    // half-hours since it was reported, 0..47
    std::int64_t reportTime = 0; // seconds since 1970
    std::string stand;       // the stand name as the service reports it
};

// The area of a traffic request, in degrees; the names are the request's form keys.
struct QueryBox {
    double top = 0;
    double bottom = 0;
    double left = 0;
    double right = 0;
};

} // namespace kiv
