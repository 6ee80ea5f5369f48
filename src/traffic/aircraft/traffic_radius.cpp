#include "traffic/aircraft/traffic_radius.hpp"

#include "core/parameters/parameter_table.hpp"

namespace kiv {

std::atomic<double> trafficRadiusNm{40.0};
std::atomic<std::int32_t> trafficRadiusM{40 * 1852 + 10000};
std::atomic<bool> autoGroundRange{false};

void gf_setTrafficRadius(std::int64_t radiusNm) {
    LATERAL_RANGE.setValueClamped(radiusNm);
    const std::int32_t radius = LATERAL_RANGE.current;
    trafficRadiusNm = radius;
    trafficRadiusM = radius * 1852 + 10000;
}

} // namespace kiv
