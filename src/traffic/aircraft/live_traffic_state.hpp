#pragma once
// The main loop's AI traffic state beside the two aircraft lists: the queues between the
// life cycle and the simulator link, the ghost and coupled-callsign lists, the remembered
// liveries and the main loop's copy of the user aircraft. All of it belongs to the
// main-loop thread and takes no lock. The tick counter is mainLoopPassCount
// (core/main_loop_state.hpp): gf_updateAI advances it as the last step of every pass.

#include "core/main_loop_state.hpp"
#include "traffic/simlink/sim_queues.hpp"
#include "traffic/simlink/user_aircraft.hpp"

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kiv {

// Object ids to remove; one is released to the simulator link every 10 ticks.
extern std::deque<std::uint32_t> acRemovalQueue;
// Creations waiting for the simulator link; one is released every 50 ticks, live first.
extern std::deque<CreateRequest> liveCreationQueue;
extern std::deque<CreateRequest> staticCreationQueue;
// Hexids of aircraft just spawned; one becomes a creation request per tick, last first.
extern std::vector<std::uint32_t> spawnList;
// Callsigns (with their trailing '_') of ghosts removed; such a flight is not spawned again.
extern std::vector<std::string> ghostList;
// Hexids of aircraft just spawned, touched down, on approach or arrived at a stand; the
// once-a-second work takes the first entry.
extern std::deque<std::uint32_t> coupledCallsignList;
// The livery chosen for a hexid, kept for when the aircraft is created again.
extern std::unordered_map<std::uint32_t, std::string_view> rememberedLiveries;
// A live aircraft is in its landing flare: the AI ground data are asked for more often.
extern bool landingFlag;
// The main loop's copy of the user aircraft, refreshed every 100 ticks by gf_updateAI.
extern UserAircraftBlock mainUserBlock;

// The tick counter.
inline std::int32_t gf_tick() { return mainLoopPassCount.load(std::memory_order_relaxed); }

} // namespace kiv
