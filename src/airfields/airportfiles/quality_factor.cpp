#include "airfields/airportfiles/quality_factor.hpp"

#include <algorithm>
#include <cmath>
#include <set>

#include <fmt/format.h>

namespace kiv {

namespace {

constexpr double scoreScale = 0.00625; // a mean stand score of 16000 is 100

// Stand radii are a few hundredths of a nautical mile, so in practice every stand weighs
// the same and the factor is the mean stand score.
double standWeight(const ParkPosition& stand) {
    if (stand.radius <= 7.0) return static_cast<double>(0.3f);
    if (stand.radius <= 10.0) return 1.5;
    return 1.0;
}

// The score of one class (real or soft) of a stand's options; 0 when it has none.
double classScore(const std::vector<ParkPosOption>& options, std::int32_t real) {
    std::size_t count = 0;
    std::set<std::int32_t> days;
    std::size_t observations = 0;
    HalfHourSet covered;
    for (const ParkPosOption& option : options) {
        if (option.seq == 0 || option.real != real) continue;
        ++count;
        if (option.day >= 1 && option.day <= 7) days.insert(option.day);
        observations += option.halfHours.count();
        covered |= option.halfHours;
    }
    if (count == 0) return 0;
    return std::min(20.0 * static_cast<double>(count), 4000.0) + 10000.0 + 100.0 * static_cast<double>(days.size()) +
           12.5 * static_cast<double>(covered.count()) + 2.0 * std::min(static_cast<double>(observations), 600.0);
}

std::int32_t scaled(double sum, double weights) {
    if (weights <= 0) return 0;
    return static_cast<std::int32_t>(std::clamp(std::round(sum / weights * scoreScale), 0.0, 100.0));
}

} // namespace

QualityFactor gf_qualityFactor(const std::vector<ParkPosition>& stands) {
    const bool anyOption = std::any_of(stands.begin(), stands.end(),
                                       [](const ParkPosition& stand) { return !stand.options.empty(); });
    if (!anyOption) return noQualityFactor;
    double weights = 0;
    double realSum = 0;
    double softSum = 0;
    for (const ParkPosition& stand : stands) {
        const double weight = standWeight(stand);
        weights += weight;
        realSum += classScore(stand.options, 1) * weight;
        softSum += classScore(stand.options, 0) * weight;
    }
    return gf_packQf(scaled(realSum, weights), scaled(softSum, weights));
}

QualityFactor gf_qualityFactor() { return gf_qualityFactor(parkPositions); }

std::string gf_formatQf(QualityFactor qf) {
    const std::int32_t real = gf_qfReal(qf);
    const std::int32_t soft = gf_qfSoft(qf);
    if (real < 0 && soft < 0) return "  ";
    if (real < 45) return fmt::format("{:2}/{:2}", real, soft);
    return fmt::format("{:2}", real);
}

} // namespace kiv
