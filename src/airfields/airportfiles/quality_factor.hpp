#pragma once
// The quality factor of an airport's stands: how well their occupations are known, 0
// (nothing learned) to 100, separately for real and soft occupations. One 64-bit value:
// the real factor in the low 32 bits, the soft one in the high 32 bits, each -1 when a
// file gives none; all ones means the airport has none.

#include "airfields/parking/park_position.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace kiv {

using QualityFactor = std::uint64_t;

inline constexpr QualityFactor noQualityFactor = ~QualityFactor{0};

constexpr QualityFactor gf_packQf(std::int32_t real, std::int32_t soft) {
    return (static_cast<QualityFactor>(static_cast<std::uint32_t>(soft)) << 32) | static_cast<std::uint32_t>(real);
}
constexpr std::int32_t gf_qfReal(QualityFactor qf) { return static_cast<std::int32_t>(qf & 0xFFFFFFFFu); }
constexpr std::int32_t gf_qfSoft(QualityFactor qf) { return static_cast<std::int32_t>(qf >> 32); }

// The quality factor of the stands (parkPositions when none are given).
QualityFactor gf_qualityFactor(const std::vector<ParkPosition>& stands);
QualityFactor gf_qualityFactor();

// "  " without factor; "{:2}/{:2}" (real/soft) while real is below 45; else "{:2}" of real.
std::string gf_formatQf(QualityFactor qf);

} // namespace kiv
