#pragma once
// Taking AI aircraft out of the simulator: gf_removeAc is where every removal rule ends;
// the simulator's confirmation then erases the record (live_notices). Also the cancelling
// of queued creations, ghosts, static duplicates of live flights and the live limit.

#include "traffic/aircraft/aircraft_records.hpp"

#include <string>
#include <string_view>

namespace kiv {

// Buffered: erased at the end of the pass. Queued or in the simulator: the stand is freed,
// life state 4, and the object id queued for removal (a creation not yet answered is
// cancelled instead). Respawning: only life state 4. Already being removed: nothing.
void gf_removeAc(StaticAircraft& aircraft);

// Cancel the queued creations with that callsign and erase their aircraft; true when one was found.
bool gf_unqueueLiveAc(std::string_view callsign);
bool gf_unqueueStaticAc(std::string_view callsign);

// A flight with this plain callsign is live: its ghost (callsign + '_') goes.
void removeGhost(std::string_view callsign);
// Some live aircraft not being removed has the callsign without its last character.
bool lf_hasNonGhost(std::string_view callsign);

// True when the static aircraft (in the simulator) duplicates the live flight and must go.
bool gf_removeDuplicates(const StaticAircraft& parked, const LiveAircraft& live, std::string_view trimmedCallsign,
                         bool onGround);

// The live aircraft in the simulator farthest from the user beyond distance_nm + 0.1 nm
// (in 0.1 nm steps); nullptr when there is none.
LiveAircraft* gf_farthestLiveBeyond(double distance_nm);
// Removes that aircraft; true when there was none, so nothing was removed.
bool gf_removeFarthestLive(double distance_nm);

// Brings the live aircraft in the simulator down to MAX_LIVE, the farthest first.
void gf_applyMaxLive();

} // namespace kiv
