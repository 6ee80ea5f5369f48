#pragma once
// The user aircraft as the simulator link sees it: the last user block, the on-ground
// flags of the second tick, the title and model, and the hand-over of the block to the main
// loop, which alone works out the user's stand (the park airport's stands are its own).

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

namespace kiv {

// The reply block of the user aircraft's position request: 96 bytes, laid out as the
// simulator fills data definition 403.
struct UserAircraftBlock {
    double latitude = 0;       // degrees
    double longitude = 0;      // degrees
    double pitch = 0;          // radians
    double bank = 0;           // radians
    double heading = 0;        // true, radians
    double altitude = 0;       // ft; a negative value is stored as 0
    double altitudeAboveGround = 0; // ft
    double groundSpeed = 0;    // kt
    std::int64_t utcTimeOfDay = 0; // seconds
    std::int64_t utcDayOfYear = 0;
    std::int64_t utcYear = 0;
    std::int64_t lightStates = 0;  // bit mask
};
static_assert(sizeof(UserAircraftBlock) == 96);

// The user aircraft is on the ground, from the once-a-second reply.
extern std::atomic<bool> userOnGround;
// A once-a-second reply arrived while the user position was set.
extern std::atomic<bool> userOnGroundKnown;
// The simulator's date and time (UTC epoch seconds), from the once-a-second reply.
extern std::atomic<std::int64_t> simEpochSeconds;

// A copy of the last user block received (all zero before the first).
UserAircraftBlock gf_simUserAircraft();
// Stores a newly received block for the main loop (SimConnect thread).
void gf_storeSimUserAircraft(const UserAircraftBlock& block);

// The user aircraft's half wing span in nm, once its model was handled.
std::optional<double> gf_userHalfSpan();
void gf_setUserHalfSpan(std::optional<double> halfSpan_nm);

// Asks the main loop to update the user's reserved stand (a flight was loaded).
void gf_requestUserStandUpdate();

// The main loop's work on the user's stand, every pass: for a newly handed-over user block
// it shows the nearest stand's name (or clears it), and when an update was requested it
// reserves that stand at the park airport.
void gf_handleUserStand();

// The stand update that follows the end of the simulator link; made by the exit once the
// SimConnect thread has stopped.
void gf_updateUserStandAfterLink();

// Back to the state of a fresh start (the restart's reset).
void gf_resetUserAircraft();

} // namespace kiv
