// Stands from the parking entries and helipads of BGL airports: which entries make stands,
// their names, kinds, radii and headings.

#include "airfields/scenery/bgl_fixture.hpp"
#include "airfields/scenery/bgl/bgl_stand_names.hpp"
#include "core/geodesy.hpp"

#include <cmath>
#include <limits>

namespace kiv {
namespace {

using test::BglHelipadSpec;
using test::BglParkingSpec;
using test::bglHelipadSubrecord;
using test::bglParkingList;
using Lines = std::vector<std::string>;

// Checks how parking entries and helipads become stands, using airports built with the specs of
// the BGL builder. The tests pass subrecords to standsOf, which wraps them in one airport EDDF and
// reads it back, and then compare names, flags, radii and headings. Skipped entries show up in the
// shared scan log. takeScanLog empties that log as it returns it, so a test with several cases has
// to take it after each one to keep their messages apart.
class BglStands : public test::BglFixture {};

// The latitude follows from the number, so different numbers lie about 111 m apart and equal
// numbers share one position. The default type 8 makes a stand that is neither ramp nor cargo.
BglParkingSpec spot(std::uint32_t nameCode, std::uint32_t number, float radius_m, std::uint32_t type = 8) {
    BglParkingSpec entry;
    entry.nameCode = nameCode;
    entry.number = number;
    entry.radius_m = radius_m;
    entry.type = type;
    entry.lat = 50.0 + 0.001 * number;
    return entry;
}

TEST_F(BglStands, RadiusAndTypeDecideWhichEntriesMakeStands) {
    // Radii of exactly 1 and 200 m are already outside the range, and NaN is refused as well;
    // these leave a message. Types 0, 12 and 15 are left out silently, so a null logLine means
    // that the log must stay empty, not that it goes unchecked.
    const struct {
        float radius_m;
        std::uint32_t type;
        bool stand;
        const char* logLine;
    } cases[] = {
        {1.0f, 8, false, "skipped position with radius 1.0 meters, in D:\\Scenery\\test.bgl"},
        {200.0f, 8, false, "skipped position with radius 200.0 meters, in D:\\Scenery\\test.bgl"},
        {std::numeric_limits<float>::quiet_NaN(), 8, false, "skipped position with radius NAN meters, in D:\\Scenery\\test.bgl"},
        {1.5f, 8, true, nullptr},
        {199.9f, 8, true, nullptr},
        {20.0f, 0, false, nullptr},
        {20.0f, 12, false, nullptr},
        {20.0f, 15, false, nullptr},
        {20.0f, 1, true, nullptr},
        {20.0f, 11, true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.radius_m << " m, type " << c.type);
        const std::vector<BglStand> stands = standsOf({bglParkingList({spot(10, 3, c.radius_m, c.type)}, false)});
        EXPECT_EQ(stands.size(), c.stand ? 1u : 0u);
        EXPECT_EQ(takeScanLog(), c.logLine ? Lines{c.logLine} : Lines{});
    }
}

TEST_F(BglStands, KindsRadiiAndHeadings) {
    // Type 5 is cargo and ramp at once, type 7 only ramp, type 8 neither. A heading of 0 comes
    // back as a full turn, while -45 stays negative and is not turned into 315.
    BglParkingSpec cargo = spot(1, 1, 40.5f, 5);
    cargo.heading_deg = 0;
    BglParkingSpec gate = spot(10, 2, 25, 8);
    gate.heading_deg = 90;
    gate.airlineCodes = {"DLH", "CLH", "A320"};
    BglParkingSpec ramp = spot(1, 3, 12, 7);
    ramp.heading_deg = -45;
    for (const bool v5Form : {false, true}) {
        SCOPED_TRACE(v5Form);
        // The form is passed to both the list and the record, since a record reads only a list of
        // its own form. Both forms must give the same stands.
        const std::vector<BglStand> stands = standsOf({bglParkingList({cargo, gate, ramp}, v5Form)}, v5Form);
        ASSERT_EQ(stands.size(), 3u);
        EXPECT_EQ(names(stands), (Lines{"r1", "g2", "r3"}));
        EXPECT_TRUE(stands[0].cargo && stands[0].ramp);
        EXPECT_TRUE(!stands[1].cargo && !stands[1].ramp && !stands[1].heli);
        EXPECT_TRUE(!stands[2].cargo && stands[2].ramp);
        EXPECT_DOUBLE_EQ(stands[0].heading_rad, twoPi);
        EXPECT_DOUBLE_EQ(stands[1].heading_rad, pi / 2);
        EXPECT_DOUBLE_EQ(stands[2].heading_rad, -45 * degreesToRadians);
        EXPECT_DOUBLE_EQ(stands[0].radius_m, 40.5);
        EXPECT_EQ(stands[1].airlineCodes, (Lines{"DLH", "CLH", "A320"}));
        EXPECT_NEAR(stands[2].lat, ramp.lat, 1e-6);
        EXPECT_NEAR(stands[2].lon, ramp.lon, 1e-6);
    }
}

TEST_F(BglStands, NamePrefixes) {
    // Codes 0 and 11 add no prefix. From 12 on the prefix is the character with code + 53: 12
    // gives A, 37 gives Z, and the row simply continues past the letters, so 38 gives [ and 63
    // gives t.
    const struct {
        std::uint32_t code;
        const char* name;
    } cases[] = {{0, "5"}, {1, "r5"}, {2, "p5"}, {3, "np5"}, {4, "ep5"}, {5, "sep5"}, {6, "sp5"}, {7, "swp5"},
                 {8, "wp5"}, {9, "nwp5"}, {10, "g5"}, {11, "5"}, {12, "A5"}, {37, "Z5"}, {38, "[5"}, {63, "t5"}};
    for (const auto& c : cases) {
        EXPECT_EQ(lf_parkingNamePrefix(c.code) + "5", c.name);
        EXPECT_EQ(names(standsOf({bglParkingList({spot(c.code, 5, 20)}, false)})), Lines{c.name});
    }
}

// Names the scenery gives twice get letters by radius, largest first; equal radii keep
// list order; an eighth entry of one name is dropped with a warning.
TEST_F(BglStands, RepeatedNamesAreLetteredBySize) {
    // The stands keep their list order; only the letters follow the size. Of the two p12 the 30 m
    // one keeps the plain name although it comes second, and of the equal g7 the first does.
    EXPECT_EQ(names(standsOf({bglParkingList({spot(2, 12, 20), spot(10, 7, 25), spot(2, 12, 30), spot(10, 7, 25)},
                                             false)})),
              (Lines{"p12a", "g7", "p12", "g7a"}));

    // The entry dropped is the eighth in the list, here the one of 50 m, and not the smallest. The
    // other seven are then lettered by size: 80 is r4, 70 r4a, 60 r4b, 40 r4c, 30 r4d, 20 r4e and
    // 10 r4f. All eight share one position, which is no reason to drop a parking entry.
    std::vector<BglParkingSpec> eight;
    for (const float radius : {10.0f, 80.0f, 20.0f, 70.0f, 30.0f, 60.0f, 40.0f, 50.0f})
        eight.push_back(spot(1, 4, radius));
    eight.insert(eight.begin() + 3, spot(10, 4, 15));  // another name in between keeps its own
    const std::vector<BglStand> stands = standsOf({bglParkingList(eight, false)});
    EXPECT_EQ(names(stands), (Lines{"r4f", "r4", "r4e", "g4", "r4a", "r4d", "r4b", "r4c"}));
    for (const BglStand& stand : stands) EXPECT_FALSE(stand.duplicateName) << stand.name;
    EXPECT_EQ(takeScanLog(), Lines{"===> Warning more then 6 the same ids r4, in D:\\Scenery\\test.bgl"});
}

TEST_F(BglStands, HelipadsAreNumberedStands) {
    BglHelipadSpec first{51.0, 7.0, 30, 0};
    BglHelipadSpec second{51.001, 7.0, 20, 90};
    // The repeated helipad and the one near 0,0 are skipped and use up no number, so the fourth
    // subrecord becomes helipad2.
    const std::vector<BglStand> stands = standsOf(
        {test::bglNameSubrecord("Field"), bglHelipadSubrecord(first), bglHelipadSubrecord(first),
         bglHelipadSubrecord(second), bglHelipadSubrecord({0.0005, 0.01, 20, 0}),
         bglParkingList({spot(10, 1, 20)}, false)});
    EXPECT_EQ(names(stands), (Lines{"helipad1", "helipad2", "g1"}));
    EXPECT_TRUE(stands[0].heli && !stands[0].ramp && !stands[0].cargo);
    // The spec gives the full size of 30 m, the stand half of it.
    EXPECT_DOUBLE_EQ(stands[0].radius_m, 15);
    EXPECT_NEAR(stands[0].radius_m / 1852, 0.0081, 0.00001);
    EXPECT_DOUBLE_EQ(stands[0].heading_rad, twoPi);
    EXPECT_DOUBLE_EQ(stands[1].heading_rad, pi / 2);
    EXPECT_EQ(takeScanLog(), (Lines{"double helipad Field (skipped) 51.000000,7.000000",
                                    "lat/lon helipad incorrect (skipped): 0.000500,0.010000"}));
}

TEST_F(BglStands, PositionsOffTheGlobeOrNeverSetAreSkipped) {
    // An entry is skipped only when latitude and longitude are both close to zero. Latitude 0.001
    // or longitude 0.06 is already far enough, and so is a slightly negative latitude.
    const struct {
        double lat;
        double lon;
        bool stand;
    } cases[] = {{0.0005, 0.01, false}, {0.0, 0.0, false}, {0.001, 0.01, true}, {-0.0005, 0.01, true},
                 {0.0005, 0.06, true}, {-89.9, -179.9, true}};
    for (const auto& c : cases) {
        BglParkingSpec entry = spot(10, 1, 20);
        entry.lat = c.lat;
        entry.lon = c.lon;
        SCOPED_TRACE(testing::Message() << c.lat << "," << c.lon);
        EXPECT_EQ(standsOf({bglParkingList({entry}, false)}).size(), c.stand ? 1u : 0u);
        const Lines log = takeScanLog();
        EXPECT_EQ(log.size(), c.stand ? 0u : 1u);
        if (!c.stand) {
            EXPECT_TRUE(log[0].starts_with("lat/lon: ")) << log[0];
        }
    }
    // The loop checks only how the message begins; this checks its full text once. The stands
    // themselves are not needed here.
    BglParkingSpec unset = spot(10, 1, 20);
    unset.lat = 0.0005;
    unset.lon = 0.01;
    standsOf({bglParkingList({unset}, false)});
    EXPECT_EQ(takeScanLog(), Lines{"lat/lon: 0.000500,0.010000, incorrect (skipped) "});
}

} // namespace
} // namespace kiv
