#pragma once
// State of the simulator link that other subsystems read. The SimConnect thread writes
// it; the main loop, the session start and the window read it.

#include "platform/simconnect/simconnect.hpp"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace kiv {

// The connection; set by the SimConnect thread when it opens, null while there is none.
extern std::atomic<platform::SIMCONNECT_HANDLE> simConnectHandle;
// Guards every SimConnect call of a thread other than the SimConnect thread and the
// outgoing queues. The SimConnect thread takes it only with a try-lock in the frame flush
// and, blocking, when it releases a newly created object.
extern std::mutex simConnectMutex;
// The simulator major version (5 or 6) this session accepts.
extern std::atomic<std::int32_t> expectedSimVersion;
// Set by the third failed request; while set the frame flush only discards the queues and
// the periodic requests are not sent. Cleared by gf_initSimConnect.
extern std::atomic<bool> simLinkBroken;
// Failed SimConnect requests; back to 0 only at a restart.
extern std::atomic<std::uint32_t> simConnectErrorCount;
// True until the simulator connection has been opened (again after a restart).
extern std::atomic<bool> simNeverConnected;
// A flight runs in the simulator.
extern std::atomic<bool> simRunning;
// The user aircraft's object id, from each user block; 2 before the first.
extern std::atomic<std::uint32_t> userObjectId;
// The frame rate, stored every 30th frame.
extern std::atomic<float> simFrameRate;
// The simulator's once-a-second reply arrived; the main loop consumes it.
extern std::atomic<bool> secondTickPending;

inline constexpr std::uint32_t initialUserObjectId = 2;

} // namespace kiv
