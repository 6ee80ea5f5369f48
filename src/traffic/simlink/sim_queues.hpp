#pragma once
// The hand-over from the main loop to the simulator: the main loop moves, lights, creates
// and removes AI aircraft every pass, but only the SimConnect thread sends commands, once
// per simulator frame. Client events, creations and removals go through queues guarded by
// simConnectMutex, which the frame flush takes only with a try-lock; positions are
// double-buffered so that the main loop never waits for the simulator.

#include "platform/simconnect/simconnect.hpp"
#include "traffic/simlink/user_aircraft.hpp"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kiv {

// One client event for one object.
struct SimEvent {
    std::uint32_t objectId = 0;
    std::uint32_t eventId = 0; // 207 to 223
    std::uint32_t value = 0;   // lights 0 off, 1 on; freezes 1; otherwise the simulator event's value
};

// The seven lights of one aircraft, 0 off and 1 on.
struct LightSet {
    std::uint32_t nav = 0, beacon = 0, landing = 0, taxi = 0, strobes = 0, logo = 0, cabin = 0;
};

// The state of one AI object for one pass. The first eight fields are, byte for byte, the
// block of data definition 402 and are sent as they lie in memory.
struct PositionUpdate {
    double latitude = 0;      // degrees
    double longitude = 0;     // degrees
    double pitch = 0;         // radians
    double bank = 0;          // radians
    double heading = 0;       // true, radians
    double altitude = 0;      // ft
    double verticalSpeed = 0; // ft per second
    double trueAirspeed = 0;  // kt
    std::uint32_t objectId = 0;
};
inline constexpr std::uint32_t positionBlockSize = 64;

// One AI object to be created.
struct CreateRequest {
    platform::SIMCONNECT_DATA_INITPOSITION initialPosition{};
    std::string callsign;         // the tail number; the simulator reports it back as ATC ID
    std::string_view liveryTitle; // a title owned by the livery table
    std::uint32_t hexid = 0;      // above 10000 a live aircraft, up to 10000 a static one
};

// One creation sent and not yet answered (SimConnect thread only).
struct PendingCreation {
    std::uint32_t packetId = 0; // 0 when it could not be read
    std::uint32_t hexid = 0;
    std::string callsign;
};

extern std::vector<PositionUpdate> positionBufferA;
extern std::vector<PositionUpdate> positionBufferB;
extern std::vector<PositionUpdate>* mainPositionBuffer; // filled by the main loop without a lock
extern std::vector<PositionUpdate>* simPositionBuffer;  // under simConnectMutex
extern std::vector<SimEvent> eventQueue;                // under simConnectMutex
extern std::vector<CreateRequest> creationQueue;        // under simConnectMutex
extern std::vector<std::uint32_t> removalQueue;         // under simConnectMutex
extern std::vector<PendingCreation> pendingCreations;   // SimConnect thread only
// The size of pendingCreations, for other threads.
extern std::atomic<std::size_t> pendingCreationCount;

inline constexpr std::size_t reservedQueueEntries = 256;

// --- the main loop and the session start (each takes simConnectMutex itself) ---
// Asks for the user block (unless the link is broken) and gives the block received so far.
UserAircraftBlock gf_requestUserPosition();
// Asks for the user aircraft's title and then its model.
void gf_requestUserTitleAndModel();
// Asks for the user aircraft's on-ground state once a second: the program's second tick.
void gf_requestSecondTick();
// Asks for every aircraft within the radius (request 101).
void gf_requestAircraftAround(std::int32_t radius_m);
// The widest radius of that request: a creation that went out farther than the traffic
// radius (traffic handed over before the radius shrank) is still found and answered.
constexpr std::int32_t widestSearchRadius_m = 200000;
// Asks for the static CG height and pitch of a new AI object (request 102).
void gf_requestStaticCg(std::uint32_t objectId);
void gf_queueAcCreation(const CreateRequest& request);
void gf_queueAcRemoval(std::uint32_t objectId);
void gf_setAcLights(std::uint32_t objectId, const LightSet& lights);
void gf_setNavLights(std::uint32_t objectId, std::uint32_t value);
void gf_setCabinLights(std::uint32_t objectId, std::uint32_t value);
void gf_queueSimEvent(std::uint32_t objectId, std::uint32_t eventId, std::uint32_t value);

// --- the main loop, without a lock ---
// Appends the update to the buffer of this pass.
void gf_updateAircraft(const PositionUpdate& update);
// End of a pass: hands this pass's positions to the next frame. With the flush busy, at
// a frame rate of 50 or less the positions are dropped instead of waiting.
void gf_swapPositionBuffers();

// Reserves the queues for a session and empties them (restart).
void gf_reserveSimQueues();
void gf_resetSimQueues();

} // namespace kiv
