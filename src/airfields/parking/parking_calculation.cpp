#include "airfields/parking/parking_calculation.hpp"

namespace kiv {

std::int32_t realFit = 0;
std::int32_t softFit = -1;

void lf_calculateStaticParking() {}

} // namespace kiv
