#include "airfields/scenery/airport_table.hpp"

#include "core/exceptions.hpp"
#include "core/program_folders.hpp"
#include "support/airport_files.hpp"
#include "support/program_sandbox.hpp"
#include "support/standin_server.hpp"

#include <algorithm>
#include <random>

#include <gtest/gtest.h>

namespace kiv {
namespace {

using test::AirportRow;

// Each test is a process of its own, so every test reads its own table once.
class AirportTableTest : public ::testing::Test {
protected:
    void writeTable(std::string_view xml) const { box_.writeFile(airportsTableFile, xml); }
    void readTable(const std::vector<AirportRow>& rows) const {
        writeTable(test::airportTableXml(rows));
        gf_readAirportTable();
    }
    std::string errorOf(std::string_view xml) const {
        writeTable(xml);
        try {
            gf_readAirportTable();
        } catch (const UserErrorException& e) {
            return e.what();
        }
        return "<no error>";
    }

    test::ProgramSandbox box_;
};

TEST_F(AirportTableTest, ReadsSortsAndFindsRowsByCodeOnce) {
    writeTable("<?xml version=\"1.0\"?><airports><airport code=\"EHAM\" iata=\"AMS\" lat=\"52.3\" lon=\"4.76\" "
               "alt=\"-11\"/><other code=\"XXXX\" lat=\"1\" lon=\"1\" alt=\"1\"/>"
               "<airport lat=\"1\" lon=\"2\" alt=\"12ft\"/><airport code=\"EDDF\" lat=\"50.03\" lon=\"8.57\" "
               "alt=\"364.5\"/></airports><airports><airport code=\"LATE\" lat=\"0\" lon=\"0\" alt=\"0\"/></airports>");
    EXPECT_TRUE(gf_readAirportTable());
    ASSERT_EQ(airportTable.size(), 3u);
    EXPECT_EQ(airportTable[0].code, "");
    EXPECT_EQ(airportTable[0].alt, 12.0);
    EXPECT_EQ(airportTable[0].displayName(), "?");
    EXPECT_EQ(airportTable[1].code, "EDDF");
    EXPECT_EQ(airportTable[1].displayName(), "EDDF");
    EXPECT_EQ(airportTable[2].displayName(), "EHAM (AMS)");
    const auto eham = gf_findAirport("EHAM");
    ASSERT_TRUE(eham);
    EXPECT_EQ(eham->lat, 52.3);
    EXPECT_EQ(eham->alt, -11.0);
    EXPECT_FALSE(gf_findAirport("eham"));
    EXPECT_FALSE(gf_findAirport("LATE"));
    EXPECT_TRUE(box_.readFile("Log.txt").find("3 airports read from \"input\\airports_p3d.xml\"") != std::string::npos);
    // A second call does not read the file again.
    writeTable("<airports/>");
    EXPECT_TRUE(gf_readAirportTable());
    EXPECT_EQ(airportTable.size(), 3u);
}

TEST_F(AirportTableTest, AnEmptyTableAnswersNothing) {
    writeTable("<airports><runway/></airports>");
    EXPECT_FALSE(gf_readAirportTable());
    EXPECT_FALSE(gf_findAirport(""));
    EXPECT_FALSE(gf_findClosestAirport({52.3, 4.76}));
    writeTable("<airports><airport code=\"EHAM\" lat=\"1\" lon=\"1\" alt=\"1\"/></airports>");
    EXPECT_FALSE(gf_readAirportTable()); // read once: the flag is set
}

TEST_F(AirportTableTest, AFileThatCannotBeReadIsError88) {
    struct Case {
        const char* xml;
        const char* error;
    };
    const Case cases[] = {
        {"<airportz/>", "88: input\\airports_p3d.xml not found"},
        {"<airports><airport code=\"A\" lat=\"1\" lon=\"1\"/></airports>", "88: invalid stof argument"},
        {"<airports><airport code=\"A\" lon=\"1\" alt=\"1\"/></airports>", "88: invalid stod argument"},
        {"<airports><airport code=\"A\" lat=\"1e999\" lon=\"1\" alt=\"1\"/></airports>",
         "88: stod argument out of range"},
        {"<airports><airport code=\"A\" lat=\"1\" lon=\"1\" alt=\"1e99\"/></airports>", "88: stof argument out of range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        EXPECT_EQ(errorOf(c.xml), c.error);
    }
    EXPECT_EQ(errorOf("<airports><airport code=\"B\" lat=\"1\" lon=\"1\" alt=\"1\"/><airport code=\"A\"/></airports>"),
              "88: invalid stof argument");
    EXPECT_FALSE(airportTable.empty()); // the row before the failure stays
}

TEST_F(AirportTableTest, AMissingFileIsError88WithTheLibrarysText) {
    try {
        gf_readAirportTable();
        FAIL() << "no error";
    } catch (const UserErrorException& e) {
        EXPECT_STREQ(e.what(), "88: input\\airports_p3d.xml not loaded File was not found");
    }
}

// Positions 0.05 degrees of latitude apart are 3 nm apart.
LatLon north(double nm) { return {50.0 + nm / 60.0, 8.0}; }

TEST_F(AirportTableTest, TheClosestAirportWithin5nmWithoutANeighbour) {
    readTable({{"AAAA", "", north(2).lat, 8.0, 0}, {"BBBB", "", north(3).lat, 8.0, 0},
               {"CCCC", "", north(5).lat, 8.0, 0}, {"DDDD", "", north(-5.01).lat, 8.0, 0}});
    // A at 2 nm comes first in table order: B never becomes best, so no file is asked for.
    EXPECT_EQ(gf_findClosestAirport(north(0))->code, "AAAA");
    // Up to 5 nm counts, farther does not.
    EXPECT_EQ(gf_findClosestAirport(north(9.999))->code, "CCCC");
    EXPECT_FALSE(gf_findClosestAirport(north(-10.012)));
    EXPECT_EQ(gf_findClosestAirport(north(-10.008))->code, "DDDD");
}

TEST_F(AirportTableTest, ANeighbourBeforeTheBestIsDecidedByTheNearestStand) {
    test::ServedDownloads downloads(box_.root());
    // A is at 3 nm and B at 2 nm: B is best and A its neighbour. Neither has a file
    // (100 nm each), so B stays; then A gets a stand next to the position and wins.
    readTable({{"AAAA", "", north(3).lat, 8.0, 0}, {"BBBB", "", north(-2).lat, 8.0, 0}});
    EXPECT_EQ(gf_findClosestAirport(north(0))->code, "BBBB");
    box_.writeFile("airports\\my_ORBX\\AAAA.xml",
                   test::airportFileXml({{"altitude", "0"}},
                                        "<parkpos id=\"far\" latitude=\"51\" longitude=\"8\"/>"
                                        "<parkpos id=\"G7\" latitude=\"50.0001\" longitude=\"8.0\"/>"));
    EXPECT_EQ(gf_findClosestAirport(north(0))->code, "AAAA");
    const std::string log = box_.readFile("Log.txt");
    EXPECT_NE(log.find("Airport BBBB is closest, neighbour is AAAA"), std::string::npos);
    EXPECT_NE(log.find("Airport BBBB is closest, but stand G7 at neighbouring airport AAAA is closest at 11 meters ..."),
              std::string::npos);
}

// The grid of the position lookup gives what a walk over the whole table gives, over the
// real airports, near the date line and the poles too.
TEST_F(AirportTableTest, ThePositionLookupFindsWhatAFullWalkFinds) {
    SKYVANE_REQUIRE_REALDATA();
    std::vector<AirportRow> rows = test::openflightsAirports();
    ASSERT_GT(rows.size(), 5000u);
    rows.push_back({"DATE", "", 10.0, 179.99, 0});
    rows.push_back({"LINE", "", 10.0, -179.99, 0});
    rows.push_back({"POLE", "", 89.99, 0, 0});
    rows.push_back({"NEAR", "", 89.99, 120, 0});
    readTable(rows);
    std::vector<LatLon> probes = {{10.0, 180.0}, {10.0, -180.0}, {89.995, 60}, {90, 0}, {-90, 0}};
    std::mt19937 random(7);
    for (int i = 0; i < 300; ++i) {
        const AirportInfo& airport = airportTable[random() % airportTable.size()];
        std::uniform_real_distribution<double> offset(-0.1, 0.1);
        probes.push_back({airport.lat + offset(random), airport.lon + offset(random)});
    }
    for (const LatLon& probe : probes) {
        std::vector<std::size_t> walked;
        for (std::size_t row = 0; row < airportTable.size(); ++row)
            if (gf_distanceNm(probe, airportTable[row].position()) <= 5.0) walked.push_back(row);
        SCOPED_TRACE(gf_latLonText(probe));
        EXPECT_EQ(lf_airportsNear(probe, 5.0), walked);
    }
    EXPECT_EQ(gf_findAirport("EDDF")->iata, "FRA");
}

} // namespace
} // namespace kiv
