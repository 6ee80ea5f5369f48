#pragma once
// One reported point of a live aircraft's track. The Traffic Reader builds one inside
// every TrafficRecord; a live aircraft keeps the points still ahead of it in a deque.

#include <cstdint>
#include <optional>

namespace kiv {

struct PositionSample {
    double latitude = 0;           // degrees
    double longitude = 0;          // degrees
    std::optional<double> bank;    // radians, when the feed has one
    std::optional<double> heading; // radians, true heading, when the feed has one
    double altitude = 0;           // feet, already corrected for the QNH by the reader
    double groundSpeed = 0;        // knots
    double track = 0;              // degrees
    double verticalRate = 0;       // feet per minute
    double airspeed = 0;           // knots, reported or the reader's estimate by altitude
    std::int32_t dueTick = 0;      // main-loop tick at which the aircraft is to be at this point
    bool airborne = false;
    bool stopped = false;          // repeats the position of the point before it
    bool adsbHeading = false;      // heading is the ADS-B true heading

    friend bool operator==(const PositionSample&, const PositionSample&) = default;
};

} // namespace kiv
