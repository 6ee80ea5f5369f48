/*
 * Checks how the options of an airport's stands are turned into a real and a soft quality factor,
 * and how the pair is shown as text. The helpers build stands that differ in nothing but their
 * options.
 */
#include "airfields/airportfiles/quality_factor.hpp"

#include <gtest/gtest.h>

namespace kiv {
namespace {

ParkPosOption option(std::int32_t real, std::int32_t day, std::initializer_list<int> halfHours, std::int32_t seq = 1) {
    ParkPosOption made;
    made.real = real;
    made.day = day;
    made.seq = seq;
    for (const int halfHour : halfHours) made.halfHours.set(static_cast<std::size_t>(halfHour));
    return made;
}

std::vector<ParkPosition> stands(std::vector<std::vector<ParkPosOption>> optionsPerStand) {
    std::vector<ParkPosition> made;
    for (auto& options : optionsPerStand)
        made.emplace_back("S", std::move(options), 50, 8, 0, 30, false, false, false);
    return made;
}

TEST(QualityFactor, ScoresTheMeanStand) {
    std::vector<ParkPosOption> many;
    // Days run through 1 to 7 and half-hours wrap at 48, so every day and half-hour is covered.
    // The total of 16500 / 160 would be 103, which shows the cap at 100.
    for (int i = 0; i < 300; ++i) many.push_back(option(1, 1 + i % 7, {i % 48, (i + 1) % 48, (i + 2) % 48}));
    struct Case {
        const char* what;
        std::vector<std::vector<ParkPosOption>> stands;
        std::int32_t real, soft;
    };
    const Case cases[] = {
        {"one option of one half-hour", {{option(1, 1, {5})}}, 63, 0},
        {"one soft option", {{option(0, 1, {5})}}, 0, 63},
        {"options left out", {{option(1, 1, {5}, 0), option(0, 1, {5}, 0)}}, 0, 0},
        {"one stand of ten", {{option(1, 1, {5})}, {}, {}, {}, {}, {}, {}, {}, {}, {}}, 6, 0},
        // 300 options count 4000, 900 observations 1200, 48 half-hours 600, 7 days 700: 16500.
        {"the most a stand scores", {many}, 100, 0},
        {"days outside 1..7 do not count", {{option(1, 0, {5}), option(1, 9, {5})}}, 63, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QualityFactor qf = gf_qualityFactor(stands(c.stands));
        EXPECT_EQ(gf_qfReal(qf), c.real);
        EXPECT_EQ(gf_qfSoft(qf), c.soft);
    }
    // No stands, or stands without a single option, give no factor at all. Options with seq 0 give
    // a factor of 0 instead, as in the case above.
    EXPECT_EQ(gf_qualityFactor(stands({})), noQualityFactor);
    EXPECT_EQ(gf_qualityFactor(stands({{}, {}})), noQualityFactor);
}

TEST(QualityFactor, ShowsBothHalvesWhileTheRealOneIsLow) {
    struct Case {
        std::int32_t real, soft;
        const char* text;
    };
    // The soft half is shown while the real one is below 45: 44 still shows both, 45 stands alone.
    // Single digits are padded to two places.
    const Case cases[] = {{-1, -1, "  "}, {3, 40, " 3/40"}, {-1, 5, "-1/ 5"}, {44, 70, "44/70"}, {45, 70, "45"},
                          {100, -1, "100"}};
    for (const Case& c : cases) EXPECT_EQ(gf_formatQf(gf_packQf(c.real, c.soft)), c.text);
}

} // namespace
} // namespace kiv
