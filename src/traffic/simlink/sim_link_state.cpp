#include "traffic/simlink/sim_link_state.hpp"

namespace kiv {

std::atomic<bool> firstSimConnectPending{true};

} // namespace kiv
