#pragma once
// The lists the static parking builds and consumes, all owned by the main loop: the
// positions chosen for static aircraft, and what a renewal keeps, removes and counts.

#include "core/time_of_week.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace kiv {

// A position chosen for a static aircraft.
struct ParkCandidate {
    std::uint32_t ptHexid = 0;   // the parked-traffic record (or PT static) it was made from; 0 for an option
    std::int32_t fromOption = 0; // 1 when made from a learned option
    std::int32_t standId = 0;
    std::int32_t offset = 0;     // half-hours between its observation and now
    std::string airline;
    std::string type;
    std::string callsign;
    std::string coupledCallsign; // the same airframe's next flight; empty for parked traffic
    std::string registration;
    bool stays = true;           // still there in the half-hour after now
};

// A static aircraft that a renewal keeps.
struct KeptStatic {
    std::string callsign;        // its own, ending in '*'
    std::string optionCallsign;  // the callsign it was made from
    std::string coupledCallsign;
    std::string registration;
    std::string airline;
    std::string type;
    DaySlot observed = 0;
    std::int32_t standId = 0;
    bool leaving = false;        // leaves in the next half-hour under its coupled callsign
};

struct StaticRemoval {
    std::string callsign;
    std::int32_t standId = 0;
};

// A parked live aircraft that counts towards the wanted number of parked aircraft.
struct LiveStayer {
    std::string callsign;
    std::int32_t standId = 0;
    std::int32_t minutes = 0;
};

extern std::vector<ParkCandidate> parkCandidates; // placed from its end
extern std::vector<KeptStatic> keptStatics;
extern std::vector<StaticRemoval> staticRemovals;
extern std::vector<LiveStayer> liveStayers;

} // namespace kiv
