// The neighbours of the park airport's stands (the stands each one overlaps): at real
// airports every overlapping pair, as the plain walk over all pairs finds them; where a
// file crowds stands onto one spot or gives them absurd radii, a bounded choice that stays
// symmetric and lists only stands that do overlap.

#include "airfields/airportfiles/apf_locations.hpp"
#include "airfields/parking/park_position.hpp"
#include "airfields/scenery/bgl/bgl_file.hpp"
#include "core/geodesy.hpp"
#include "platform/files.hpp"
#include "support/sandbox.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace kiv {
namespace {

constexpr double degreesPerMetre = 1.0 / (60 * 1852); // of latitude: one nautical mile per arc minute

using Neighbours = std::vector<std::vector<std::int32_t>>;

std::vector<ParkPosition> numbered(std::vector<ParkPosition> stands) {
    for (std::size_t i = 0; i < stands.size(); ++i) stands[i].standId = static_cast<std::int32_t>(i + 1);
    return stands;
}

// Stand `name` at `north_m` and `east_m` metres from (lat, lon).
ParkPosition standAt(const std::string& name, double lat, double lon, double north_m, double east_m, double radius_m) {
    return ParkPosition(name, {}, lat + north_m * degreesPerMetre,
                        lon + east_m * degreesPerMetre / std::cos(lat * degreesToRadians), 0, radius_m, false, false,
                        false);
}

// Among the first `count` stands, every stand B overlapping stand A, walking over all pairs
// in stand order.
Neighbours everyOverlap(const std::vector<ParkPosition>& stands, std::size_t count) {
    const auto first = stands.begin(), end = stands.begin() + static_cast<std::ptrdiff_t>(count);
    Neighbours all(count);
    for (auto a = first; a != end; ++a)
        for (auto b = first; b != end; ++b)
            if (a->standId != b->standId && a->radius + b->radius > 1.1 * gf_distanceNm(a->position(), b->position()))
                all[static_cast<std::size_t>(a->standId - 1)].push_back(b->standId);
    return all;
}

Neighbours found(std::vector<ParkPosition> stands) {
    lf_findOverlappingStands(stands);
    Neighbours all;
    for (const ParkPosition& stand : stands) all.push_back(stand.adjacentIds);
    return all;
}

// The first `count` lists with only the ids up to `count`.
Neighbours amongTheFirst(Neighbours all, std::size_t count) {
    all.resize(count);
    for (std::vector<std::int32_t>& ids : all)
        std::erase_if(ids, [count](std::int32_t id) { return static_cast<std::size_t>(id) > count; });
    return all;
}

// A large airport: piers of gates of 12 to 40 m radius, 30 to 50 m apart, where a large
// gate overlaps the small ones beside it, and on every fourth gate two small stands share
// the large one's place (left and right halves); south of them an apron of 600 small
// aircraft, 14 m apart.
std::vector<ParkPosition> largeAirport(double lat, double lon) {
    std::vector<ParkPosition> stands;
    for (int row = 0; row < 20; ++row)
        for (int column = 0; column < 30; ++column)
            stands.push_back(standAt("GA" + std::to_string(row * 30 + column), lat, lon, -100 - row * 14.0,
                                     column * 14.0, 6 + (row * 3 + column) % 7));
    for (int pier = 0; pier < 20; ++pier) {
        double east_m = 0;
        for (int gate = 0; gate < 40; ++gate) {
            const double radius_m = 12 + (gate * 7 + pier * 3) % 29;
            const double north_m = pier * 180.0 + (gate % 2) * 90.0;
            const std::string name = "P" + std::to_string(pier) + "G" + std::to_string(gate);
            stands.push_back(standAt(name, lat, lon, north_m, east_m, radius_m));
            if (gate % 4 == 0) {
                stands.push_back(standAt(name + "L", lat, lon, north_m, east_m - radius_m / 2, radius_m / 2));
                stands.push_back(standAt(name + "R", lat, lon, north_m, east_m + radius_m / 2, radius_m / 2));
            }
            east_m += 30 + (gate * 11) % 21;
        }
    }
    return stands;
}

void append(std::vector<ParkPosition>& stands, std::vector<ParkPosition> more) {
    std::move(more.begin(), more.end(), std::back_inserter(stands));
}

std::vector<ParkPosition> onOneSpot(std::size_t count, double lat, double lon, double radius_m) {
    std::vector<ParkPosition> stands;
    for (std::size_t i = 0; i < count; ++i)
        stands.push_back(standAt("C" + std::to_string(i), lat, lon, 0, 0, radius_m));
    return stands;
}

// The real stands of an airport (the first `real` of the file) keep exactly the neighbours
// among themselves that the walk over all pairs gives, also when the file adds a crowd of
// stands on one spot or a stand of absurd radius, near or far.
TEST(StandNeighboursTest, TheStandsOfARealAirportKeepEveryOverlap) {
    struct Case {
        const char* what;
        std::vector<ParkPosition> stands;
        std::size_t real;
    };
    const std::size_t airport = largeAirport(0, 0).size();
    std::vector<Case> cases;
    cases.push_back({"a large airport", largeAirport(50.03, 8.55), airport});
    cases.push_back({"a large airport in the far north", largeAirport(78.2, 15.5), airport});
    cases.push_back({"a large airport just east of the date line", largeAirport(-17.7, -179.9), airport});
    std::vector<ParkPosition> pole;
    for (int i = 0; i < 12; ++i) pole.push_back(standAt("S" + std::to_string(i), -89.9995, i * 30.0, 0, 0, 15 + i));
    cases.push_back({"stands around the south pole", pole, pole.size()});
    // Small stands just inside and just outside the reach of the largest one, all around it.
    std::vector<ParkPosition> edge{standAt("BIG", 50.03, 8.55, 0, 0, 40)};
    for (int i = 0; i < 16; ++i) {
        const double angle = i * pi / 8, radius_m = 5 + i, limit_m = (40 + radius_m) / 1.1;
        for (const double distance_m : {limit_m * 0.999, limit_m * 1.001})
            edge.push_back(standAt("E" + std::to_string(edge.size()), 50.03, 8.55, distance_m * std::cos(angle),
                                   distance_m * std::sin(angle), radius_m));
    }
    cases.push_back({"stands at the edge of the largest one's overlap", edge, edge.size()});
    std::vector<ParkPosition> crowdFar = largeAirport(50.03, 8.55);
    append(crowdFar, onOneSpot(2000, 50.06, 8.60, 20));
    cases.push_back({"a crowd on one spot 3 km away", std::move(crowdFar), airport});
    std::vector<ParkPosition> crowdNear = largeAirport(50.03, 8.55);
    append(crowdNear, onOneSpot(2000, 50.03 + 400 * degreesPerMetre, 8.55, 20));
    cases.push_back({"a crowd on one spot among the piers", std::move(crowdNear), airport});
    std::vector<ParkPosition> huge = largeAirport(50.03, 8.55);
    huge.push_back(standAt("HUGE", 50.03, 8.55, 500, 500, 1e7));
    cases.push_back({"a stand of 10,000 km radius", std::move(huge), airport});
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<ParkPosition> stands = numbered(std::move(c.stands));
        ASSERT_EQ(amongTheFirst(found(stands), c.real), everyOverlap(stands, c.real));
    }
}

// Stands crowded onto one spot, or given radii that reach across the airport, overlap
// each other all: each keeps a bounded choice of them, the same both ways (a stand lists
// the stands that list it), each listed stand overlaps it, and a crowded stand still keeps
// some, so that taking one blocks those beside it.
TEST(StandNeighboursTest, CrowdedStandsKeepABoundedSymmetricChoice) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        std::vector<ParkPosition> stands;
        std::size_t fewest; // neighbours each stand keeps at least
    };
    const auto spread = [](double radius_m) {
        std::vector<ParkPosition> stands;
        for (int i = 0; i < 2000; ++i)
            stands.push_back(standAt("S" + std::to_string(i), 50.03, 8.55, (i / 50) * 15.0, (i % 50) * 15.0, radius_m));
        return stands;
    };
    std::vector<Case> cases;
    cases.push_back({"2,000 stands on one spot", onOneSpot(2000, 50.03, 8.55, 20), 16});
    cases.push_back({"2,000 stands of no radius on one spot", onOneSpot(2000, 50.03, 8.55, 0), 0});
    cases.push_back({"2,000 stands 15 m apart, each of 10,000 km radius", spread(1e7), 8});
    cases.push_back({"2,000 stands 15 m apart, each of infinite radius", spread(infinity), 8});
    cases.push_back({"2,000 stands 15 m apart, each of no number as radius", spread(nan), 0});
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<ParkPosition> stands = numbered(std::move(c.stands));
        const Neighbours lists = found(stands);
        for (std::size_t a = 0; a < lists.size(); ++a) {
            SCOPED_TRACE("stand " + std::to_string(a + 1));
            ASSERT_GE(lists[a].size(), c.fewest);
            ASSERT_LE(lists[a].size(), 32u);
            ASSERT_TRUE(std::ranges::is_sorted(lists[a]));
            for (const std::int32_t id : lists[a]) {
                const ParkPosition& b = stands.at(static_cast<std::size_t>(id - 1));
                ASSERT_NE(b.standId, stands[a].standId);
                ASSERT_GT(stands[a].radius + b.radius, 1.1 * gf_distanceNm(stands[a].position(), b.position()));
                ASSERT_TRUE(std::ranges::binary_search(lists[b.standId - 1], stands[a].standId)) << "stand " << id;
            }
        }
    }
}

// The airports of the real BGL files (a test airport and an add-on airport with its
// general-aviation field): the neighbours of their stands are every overlapping pair.
TEST(StandNeighboursTest, TheRealSceneryAirportsKeepEveryOverlap) {
    SKYVANE_REQUIRE_REALDATA();
    const std::filesystem::path bgl = test::realDataFolder() / "bgl";
    for (const char* file : {"bglreader_ktst/KTST_TestAirport_v5.BGL",
                             "lear_argamasilla_p3d/LEAR_ARV187/scenery/LEAR_ADEX_ARV187.bgl",
                             "lear_argamasilla_p3d/LEAR_ARV187GA/scenery/LEAR_ADEX_ARV187_GA.bgl"}) {
        SCOPED_TRACE(file);
        std::vector<ParkPosition> stands;
        BglAirportHandlers handlers;
        handlers.read = [&stands](BglAirport& airport) {
            for (const BglStand& s : airport.stands)
                stands.emplace_back(s.name, std::vector<ParkPosOption>{}, s.lat, s.lon, s.heading_rad, s.radius_m,
                                    s.cargo, s.ramp, s.heli);
        };
        lf_toParkingPositions(platform::windowsPath(bgl / file), handlers);
        ASSERT_FALSE(stands.empty());
        stands = numbered(std::move(stands));
        EXPECT_EQ(found(stands), everyOverlap(stands, stands.size()));
    }
}

} // namespace
} // namespace kiv
