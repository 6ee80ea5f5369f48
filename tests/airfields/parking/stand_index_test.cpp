#include "airfields/parking/stand_index.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

namespace kiv {
namespace {

// The grid's cells are sized at the first stand's latitude; a stand near the asked position
// is found wherever on the globe it is asked from, by both searches. The first stand lies on the equator,
// 20,000 more (so the grid has more cells than any box asked here) far away, and the stand
// looked for 0.9 nm from the asked position, inside the range of 1 nm.
TEST(StandGridTest, AStandWithinTheRangeIsFoundAtEveryLatitude) {
    struct Case {
        double lat;
        double bearing_deg; // from the asked position to the stand
    };
    const Case cases[] = {{0, 90}, {0, 0}, {50, 90}, {70, 90}, {70, 270}, {-70, 90}, {80, 45}, {-85, 270}, {70, 0}};
    constexpr double range_nm = 1.0;
    constexpr double distance_nm = 0.9;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "latitude " << c.lat << ", bearing " << c.bearing_deg);
        std::vector<LatLon> positions{{0, 0}};
        for (int i = 0; i < 20000; ++i) positions.push_back({10 + (i / 200) * 0.002, 20 + (i % 200) * 0.002});
        const LatLon asked{c.lat, 30};
        const double bearing = c.bearing_deg * std::numbers::pi / 180;
        const double dLat = distance_nm / 60 * std::cos(bearing);
        const double dLon = distance_nm / 60 * std::sin(bearing) / std::cos((c.lat + dLat) * std::numbers::pi / 180);
        const LatLon stand{c.lat + dLat, 30 + dLon};
        ASSERT_LT(gf_distanceNm(asked, stand), range_nm);
        positions.push_back(stand);
        const StandGrid grid(positions);
        const auto last = static_cast<std::uint32_t>(positions.size() - 1);
        const std::vector<std::uint32_t> near = grid.near(asked, range_nm);
        EXPECT_TRUE(std::binary_search(near.begin(), near.end(), last));
        EXPECT_LT(near.size(), 100u); // a few cells were searched, not every stand
        const std::vector<std::uint32_t> nearestFirst = grid.nearestFirst(asked, range_nm, 0, 100, 100000);
        EXPECT_TRUE(std::ranges::find(nearestFirst, last) != nearestFirst.end());
    }
}

} // namespace
} // namespace kiv
