/*
 * Holds the one definition of each parking list, empty at start-up.
 */
#include "airfields/parking/parking_lists.hpp"

namespace kiv {

std::vector<ParkCandidate> parkCandidates;
std::vector<KeptStatic> keptStatics;
std::vector<StaticRemoval> staticRemovals;
std::vector<LiveStayer> liveStayers;

} // namespace kiv
