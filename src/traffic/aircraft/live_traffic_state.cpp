/*
 * Gives the AI traffic globals their single definition; the containers start empty, and static
 * initializers elsewhere must not count on them yet.
 */
#include "traffic/aircraft/live_traffic_state.hpp"

namespace kiv {

std::deque<std::uint32_t> acRemovalQueue;
std::deque<CreateRequest> liveCreationQueue;
std::deque<CreateRequest> staticCreationQueue;
std::vector<std::uint32_t> spawnList;
std::vector<std::string> ghostList;
std::deque<std::uint32_t> coupledCallsignList;
std::unordered_map<std::uint32_t, std::string_view> rememberedLiveries;
bool landingFlag = false;
UserAircraftBlock mainUserBlock;

} // namespace kiv
