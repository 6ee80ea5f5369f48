#pragma once
// What reading the park airport's file and its learned file gives: plain records, built off
// the main loop, and the effects (log lines, status texts, the learned settings) that the
// main loop carries out, in file order, when it takes them over.

#include "airfields/airportfiles/apf_info.hpp"
#include "airfields/airportfiles/quality_factor.hpp"
#include "airfields/parking/park_position.hpp"
#include "core/deferred_effects.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace kiv {

struct ApfReading {
    ApfInfo info;                              // header values; the learned file's path and state
    std::vector<ParkPosition> stands;          // the file's stands, merged with or replaced by the learned ones
    bool handmade = false;                     // a handmade learned file replaced the file's stands
    std::optional<std::int32_t> rtTrafficWeek; // once read
    bool altitudeRead = false;                 // info.altitude is the file's
    std::optional<QualityFactor> qf;           // once read or computed
    DeferredEffects effects;
};

} // namespace kiv
