#pragma once
// Inside the livery matching: the step counters it raises.

#include "aircraftdata/livery_matching.hpp"

namespace kiv {

// Raises the counter of the step (1..6).
void lf_countMatch(MatchStep step);

} // namespace kiv
