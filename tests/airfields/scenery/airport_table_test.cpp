#include "airfields/scenery/airport_table.hpp"

#include "airfields/parking/park_apf_loading.hpp"
#include "core/downloader.hpp"
#include "core/exceptions.hpp"
#include "core/program_folders.hpp"
#include "core/transfer_limits.hpp"
#include "platform/files.hpp"
#include "support/airport_files.hpp"
#include "support/program_sandbox.hpp"
#include "support/standin_server.hpp"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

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

    // The code of the search's answer, asked again (as the 16-second checks do) while two
    // neighbours' stands are measured off the caller's thread; "<none>" for no airport.
    static std::string closestCode(const LatLon& position) {
        for (int i = 0; i < 4000; ++i) {
            const ClosestAirport closest = gf_findClosestAirport(position);
            if (closest.answered) return closest.airport ? closest.airport->code : "<none>";
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return "<never answered>";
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
    EXPECT_EQ(closestCode({52.3, 4.76}), "<none>");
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
    const ClosestAirport closest = gf_findClosestAirport(north(0));
    EXPECT_TRUE(closest.answered);
    EXPECT_EQ(closest.airport->code, "AAAA");
    // Up to 5 nm counts, farther does not.
    EXPECT_EQ(gf_findClosestAirport(north(9.999)).airport->code, "CCCC");
    EXPECT_FALSE(gf_findClosestAirport(north(-10.012)).airport);
    EXPECT_EQ(gf_findClosestAirport(north(-10.008)).airport->code, "DDDD");
}

// A stand 0.0001 degrees north of the position (11 m away), and one a degree away.
std::string standsAt(const std::string& nearName) {
    return "<parkpos id=\"far\" latitude=\"51\" longitude=\"8\"/><parkpos id=\"" + nearName +
           "\" latitude=\"50.0001\" longitude=\"8.0\"/>";
}

// A is at 3 nm and B at 2 nm: B is best and A its neighbour, and the airport whose file has
// the stand nearer to the position wins, wherever its file is: local, or only on the
// download server, which is asked off the caller's thread.
TEST_F(AirportTableTest, ANeighbourBeforeTheBestIsDecidedByTheNearestStand) {
    test::ServedDownloads downloads(box_.root());
    readTable({{"AAAA", "", north(3).lat, 8.0, 0}, {"BBBB", "", north(-2).lat, 8.0, 0}});
    const std::string nearStand = test::airportFileXml({{"altitude", "0"}}, standsAt("G7"));
    const std::string farStand = test::airportFileXml({{"altitude", "0"}}, "<parkpos id=\"F1\" latitude=\"50.01\" "
                                                                         "longitude=\"8.0\"/>");
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> localFiles;  // Windows path, content
        std::vector<std::pair<std::string, std::string>> servedFiles; // below the download folder
        const char* chosen;
    };
    const Case cases[] = {
        {"neither has a file (100 nm each): the best", {}, {}, "BBBB"},
        {"the neighbour's local file", {{"airports\\my_ORBX\\AAAA.xml", nearStand}}, {}, "AAAA"},
        {"the neighbour's file only on the server, the best's local",
         {{"airports\\my_ORBX\\BBBB.xml", farStand}}, {{"P3D/archive/stock/AAAA.xml", nearStand}}, "AAAA"},
        {"the best's file only on the server, the neighbour's local",
         {{"airports\\my_ORBX\\AAAA.xml", farStand}}, {{"P3D/archive/stock/BBBB.xml", nearStand}}, "BBBB"},
        {"the neighbour's file named by a link, on the server",
         {{"airports\\my_thirdparty\\AAAA.txt", "archive/thirdparty/Some%20Pub/AAAA.xml\r\n"},
          {"airports\\my_ORBX\\BBBB.xml", farStand}},
         {{"P3D/archive/thirdparty/Some Pub/AAAA.xml", nearStand}}, "AAAA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::removeAll("airports");
        std::filesystem::remove_all(downloads.folder() / "P3D");
        for (const auto& [path, content] : c.localFiles) box_.writeFile(path, content);
        for (const auto& [path, content] : c.servedFiles) downloads.serve(path, content);
        box_.markLog();
        // The first look starts the measurement and does not wait for it.
        EXPECT_FALSE(gf_findClosestAirport(north(0)).answered);
        EXPECT_EQ(closestCode(north(0)), c.chosen);
        // One decision, logged once, however often the search was asked meanwhile.
        const std::vector<std::string> lines = box_.logLinesSinceMark();
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "Airport BBBB is closest, neighbour is AAAA"), 1);
        const bool neighbourLogged =
            std::count(lines.begin(), lines.end(),
                       "Airport BBBB is closest, but stand G7 at neighbouring airport AAAA is closest at 11 meters ...");
        EXPECT_EQ(neighbourLogged, std::string_view(c.chosen) == "AAAA");
    }
}

// A file that cannot be had counts as none, and the search goes on without waiting for its
// transfer: a server that fails, and one that stalls in the middle of the file until the
// low-speed limit ends the transfer. No downloaded copy stays of either.
TEST_F(AirportTableTest, ANeighboursFileThatCannotBeHadCountsAsNone) {
    readTable({{"AAAA", "", north(3).lat, 8.0, 0}, {"BBBB", "", north(-2).lat, 8.0, 0}});
    box_.writeFile("airports\\my_ORBX\\BBBB.xml",
                   test::airportFileXml({{"altitude", "0"}}, "<parkpos id=\"F1\" latitude=\"50.01\" longitude=\"8\"/>"));
    TransferLimits limits;
    limits.lowSpeedTime_s = 1;
    gf_setTransferLimits(limits);
    struct Case {
        const char* what;
        const char* reply;
        bool stalls;
    };
    const Case cases[] = {
        {"a failing server", "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\n\r\n", false},
        {"a stalling server", "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n<?xml version=\"1.0\"?><meta", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const test::CannedServer server(c.reply);
        const test::ScopedEnvironment base(downloadBaseVariable, server.baseUrl() + "downloads/");
        box_.markLog();
        EXPECT_FALSE(gf_findClosestAirport(north(0)).answered);
        if (c.stalls) {
            // The transfer is under way (its file is open) and the search is not held by it.
            for (int i = 0; i < 2000 && !platform::exists(destinationAirportFile); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ASSERT_TRUE(platform::exists(destinationAirportFile));
            EXPECT_FALSE(gf_findClosestAirport(north(0)).answered);
        }
        EXPECT_EQ(closestCode(north(0)), "BBBB");
        EXPECT_FALSE(platform::exists(destinationAirportFile));
        const std::vector<std::string> lines = box_.logLinesSinceMark();
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
            return line.starts_with("===> transfer of ") && line.find("/P3D/archive/stock/AAAA.xml failed") != std::string::npos;
        }));
    }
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
