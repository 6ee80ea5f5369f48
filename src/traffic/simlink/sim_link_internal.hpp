#pragma once
// The parts of the simulator link that run on the SimConnect thread, called by its
// dispatcher. Not for other subsystems.

#include "platform/simconnect/simconnect.hpp"

#include <cstddef>
#include <cstdint>

namespace kiv {

// The registration right after the open: system events, data definitions, client events
// and the notification group. No result is looked at.
void lf_setupSimConnect();
// Clears the data definitions and unsubscribes the system events before the close.
void lf_unregisterSimConnect();

// The frame handler: sends everything queued, in order (positions, events, creations,
// removals); a busy simConnectMutex leaves it all for the next frame.
void lf_flushSimQueues();
// Releases a newly created object from the simulator's AI and freezes it, so that only the
// program's position updates move it. Takes simConnectMutex.
void lf_releaseAndFreezeAc(std::uint32_t objectId);

void lf_onSimOpen(const platform::SIMCONNECT_RECV_OPEN& message);
void lf_onSimException(const platform::SIMCONNECT_RECV_EXCEPTION& message);
void lf_onSimEvent(const platform::SIMCONNECT_RECV_EVENT& message);
void lf_onSimObjectData(const platform::SIMCONNECT_RECV_SIMOBJECT_DATA& message, std::size_t size);
void lf_onSimObjectDataByType(const platform::SIMCONNECT_RECV_SIMOBJECT_DATA& message, std::size_t size);
// ObjectAdded and ObjectRemoved of an aircraft.
void lf_onAircraftAdded(std::uint32_t objectId);
void lf_onAircraftRemoved(std::uint32_t objectId);
// Aircraft announced by ObjectAdded and not yet seen in a reply of request 101.
std::size_t gf_justAddedCount();
void gf_reserveSimMessages();
void gf_resetSimMessages();

} // namespace kiv
