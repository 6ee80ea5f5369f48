#pragma once
// The main loop's handling of the notices that the simulator link and the Traffic Reader
// post, and the post-spawn list that counts the 200 ticks between the simulator's report of
// a new object and the start of its motion.

#include "traffic/aircraft/aircraft_records.hpp"
#include "traffic/simlink/sim_notice.hpp"

#include <vector>

namespace kiv {

// Copies of kind-0 and kind-1 notices; the counter counts ticks to 200, -1 marks an entry done.
extern std::vector<SimNotice> postSpawnList;

// Takes the queued notices under the notice mutex, then handles each with no lock held: a
// standard exception is logged and that notice dropped; a UserErrorException is raised
// again once every notice and post-spawn step of the pass was handled.
void gf_SimCommands();
void lf_handleSimNotice(const SimNotice& notice);
void lf_postSpawnStep(SimNotice& entry);
void lf_staticParked(SimNotice& entry, StaticAircraft& aircraft);
void lf_onLiveObjectRemoved(std::uint32_t objectId);
// The exit, once the main loop has ended: the post-spawn steps would never finish, so every
// aircraft still in them is removed now (a static one by the object id of its entry, which
// its record learns only at its set-up), and the list is emptied.
void gf_removePostSpawnAircraft();
// True when the aircraft has the hexid (it is then taken out while its callsign is blocked).
bool lf_removeWhileBlocked(std::uint32_t hexid, LiveAircraft& aircraft);

} // namespace kiv
