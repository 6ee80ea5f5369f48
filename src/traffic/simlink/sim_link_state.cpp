/*
 * Gives storage and starting values to the atomics and the mutex through which the SimConnect
 * thread shares the state of the simulator link with other threads.
 */
#include "traffic/simlink/sim_link_state.hpp"

namespace kiv {

std::atomic<platform::SIMCONNECT_HANDLE> simConnectHandle{nullptr};
std::mutex simConnectMutex;
std::atomic<std::int32_t> expectedSimVersion{5};
std::atomic<bool> simLinkBroken{false};
std::atomic<std::uint32_t> simConnectErrorCount{0};
std::atomic<bool> simNeverConnected{true};
std::atomic<bool> simRunning{false};
std::atomic<std::uint32_t> userObjectId{initialUserObjectId};
std::atomic<float> simFrameRate{0.0f};
std::atomic<bool> secondTickPending{false};

} // namespace kiv
