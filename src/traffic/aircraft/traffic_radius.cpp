#include "traffic/aircraft/traffic_radius.hpp"

namespace kiv {

std::atomic<double> trafficRadiusNm{40.0};
std::atomic<std::int32_t> trafficRadiusM{40 * 1852 + 10000};

} // namespace kiv
