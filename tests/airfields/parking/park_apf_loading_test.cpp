/*
 * Checks how an airport file becomes the numbered stands of the park airport, read from a local
 * path or downloaded first, and how another airport's file is searched for its closest stand. The
 * tests put files into the sandbox or serve them over HTTP, run the load, then compare its
 * returned text with the shared state it leaves (parkPositions, apfInfo, parkingActive) and with
 * the log. An unusable file or a failed transfer comes back as text, whereas a missing altitude or
 * a repeated stand name is thrown as UserErrorException.
 */
#include "airfields/park_airport_fixture.hpp"

#include "airfields/airportfiles/offline_learning.hpp"
#include "core/downloader.hpp"
#include "core/exceptions.hpp"
#include "core/parameters/parameter_table.hpp"
#include "core/transfer_limits.hpp"
#include "platform/files.hpp"
#include "traffic/realtraffic/rt_api_client.hpp"
#include "traffic/simlink/user_aircraft.hpp"
#include "shared/main_window.hpp"

#include <cmath>
#include <future>
#include <thread>

namespace kiv {
namespace {

using test::airportFileXml;
using test::archivedStand;
using test::eddfPosition;

class ParkApfLoadingTest : public test::ParkAirportTest {
protected:
    // userOnGround is shared by the whole program, so the destructor puts it back to false;
    // otherwise a later test would start with the value of this one.
    ParkApfLoadingTest() { userOnGround = true; }
    ~ParkApfLoadingTest() override { userOnGround = false; }
};

// Holds three stands despite its name: A1 with one learned option, A2, and A3, which differs from
// A1 only by 0.0002 degrees of longitude and so becomes its neighbour.
const std::string twoStands =
    archivedStand("A1", 0, "<opt reg=\"D-AIUA\" day=\"1\" hh=\"10,11\" cs=\"DLH1\"/>") + archivedStand("A2", 1) +
    "<parkpos id=\"A3\" latitude=\"50.0333\" longitude=\"8.5708\" radius=\"20\"/>";

// A stand no map has (a broken file, a hand-edited learned file) is reported and left out
// before the stands are numbered and published.
TEST_F(ParkApfLoadingTest, AStandOffTheGlobeIsLeftOut) {
    box_.writeFile("airports\\my_ORBX\\EDDF.xml",
                   airportFileXml({{"altitude", "364"}},
                                  archivedStand("A1", 0) +
                                      "<parkpos id=\"FAR\" latitude=\"50\" longitude=\"1e20\" radius=\"20\"/>"));
    box_.writeFile("airports\\learned\\simaddon\\EDDF.xml",
                   airportFileXml({{"altitude", "364"}},
                                  "<parkpos id=\"M1\" manual=\"true\" latitude=\"-91\" longitude=\"8.5\" "
                                  "radius=\"20\"/><parkpos id=\"M2\" manual=\"true\" latitude=\"50.034\" "
                                  "longitude=\"8.5706\" radius=\"20\"/>"));
    EXPECT_EQ(load("airports\\my_ORBX\\EDDF.xml"), "");
    ASSERT_EQ(parkPositions.size(), 2u);
    EXPECT_EQ(parkPositions[0].name, "A1");
    EXPECT_EQ(parkPositions[1].name, "M2");
    // FAR and M1 are dropped before numbering, so M2, the manual stand from the learned file,
    // follows A1 directly as number 2 with no gap.
    EXPECT_EQ(parkPositions[1].standId, 2);
    EXPECT_EQ(mainWindow.standCount.load(), 2u);
    EXPECT_EQ(gf_nearestStandName({50.0333, 8.5706}), "A1");
    EXPECT_TRUE(logged("===> stand FAR lies off the globe (latitude 50, longitude 1e+20), left out"));
    EXPECT_TRUE(logged("===> stand M1 lies off the globe (latitude -91, longitude 8.5), left out"));
}

TEST_F(ParkApfLoadingTest, ALocalFileBecomesTheNumberedStandsWithNeighbours) {
    box_.writeFile("airports\\my_ORBX\\EDDF.xml",
                   airportFileXml({{"airport_name", "Frankfurt"}, {"publisher", "simaddon"}, {"altitude", "364"},
                                   {"Qf_real", "40"}, {"RT_traffic_week", "21"}},
                                  twoStands));
    // Starts at a value other than the expected 30, so that the check further down proves the load
    // itself sets the percentage.
    parking_percentage.current = 55;
    EXPECT_EQ(load("airports\\my_ORBX\\EDDF.xml"), "");
    ASSERT_EQ(parkPositions.size(), 3u);
    EXPECT_EQ(parkPositions[2].standId, 3);
    EXPECT_EQ(parkPositions[0].adjacentIds, std::vector<std::int32_t>{3}); // A3 lies 14 m east of A1
    EXPECT_TRUE(parkPositions[1].adjacentIds.empty());
    EXPECT_EQ(parkPositions[0].options.at(0).locked, 1);
    EXPECT_EQ(parkPositions[0].options.at(0).airline, "DLH");
    EXPECT_EQ(apfInfo.airport_name, "Frankfurt");
    EXPECT_EQ(apfInfo.altitude, 364);
    EXPECT_EQ(apfInfo.learnedPath, "airports\\learned\\simaddon\\EDDF.xml");
    EXPECT_EQ(rtTrafficWeek.load(), 21);
    EXPECT_EQ(gf_qfReal(qf_), 40);
    // The file gives Qf_real only; the absent soft part reads as -1, which is also what the log
    // prints after the slash in 40/-1.
    EXPECT_EQ(gf_qfSoft(qf_), -1);
    EXPECT_EQ(gf_parkAirportSnapshot().elevationFt, 364.0);
    EXPECT_EQ(trafficReader.parkElevation, 364.0);
    EXPECT_TRUE(parkingActive);
    EXPECT_EQ(mainWindow.standCount.load(), 3u);
    EXPECT_EQ(parking_percentage.current.load(), 30); // no learned file
    for (const char* line : {"Airport file read from \"airports\\my_ORBX\\EDDF.xml\" for Frankfurt",
                             "          parking_percentage      : 30%", "          publisher               : simaddon",
                             "          altitude                : 364 ft", "          num_parkpos             : 3",
                             "          quality factor          : 40/-1", "          RT traffic week         : 21"})
        EXPECT_TRUE(logged(line)) << line;
    // One degree of latitude is 111120 m, so 0.0009 degrees north of A1 is 100 m, right on A2. The
    // next point lies another 0.0006 degrees on, too far for a name, and gives an empty string.
    EXPECT_EQ(gf_nearestStandName({50.0333 + 0.0009, 8.5706}), "A2");
    EXPECT_EQ(gf_nearestStandName({50.0333 + 0.0009 + 0.0006, 8.5706}), ""); // 67 m away
}

TEST_F(ParkApfLoadingTest, AnArchivedFileIsDownloadedFirst) {
    downloads_.serve("P3D/archive/stock/EDDF.xml", airportFileXml({{"altitude", "10"}}, ""));
    // An airport without stands still counts as loaded: the text reports it, yet the local copy
    // exists and parkingActive is set.
    EXPECT_EQ(load("archive/stock/EDDF.xml"), "no stands found");
    EXPECT_TRUE(platform::exists("airports\\park_airport.xml"));
    EXPECT_TRUE(parkingActive);
    EXPECT_EQ(qf_, noQualityFactor);
    EXPECT_TRUE(logged("          quality factor          :   "));

    // The first load left this true. Without the reset, the last check could not tell whether the
    // failed download had activated parking.
    parkingActive = false;
    const std::string failure = load("archive/stock/EGLL.xml");
    EXPECT_EQ(failure, "failed to download: \"" + downloads_.downloadBaseUrl() + "P3D/archive/stock/EGLL.xml\"");
    EXPECT_TRUE(logged(failure));
    EXPECT_FALSE(parkingActive);
}

TEST_F(ParkApfLoadingTest, FilesThatCannotBeUsedGiveTheirText) {
    struct Case {
        std::string content;
        std::string expected;
    };
    // The first file never closes its tag and fails in the XML parser. The second is well-formed
    // but built with false as the last argument, and is refused after parsing.
    const Case cases[] = {
        {"<parameters>", "airports\\my_ORBX\\EDDF.xml could not be loaded: Start-end tags mismatch"},
        {airportFileXml({{"altitude", "1"}}, "", false),
         "airports\\my_ORBX\\EDDF.xml but refused to load, copyright problem"},
    };
    for (const Case& c : cases) {
        box_.writeFile("airports\\my_ORBX\\EDDF.xml", c.content);
        EXPECT_EQ(load("airports\\my_ORBX\\EDDF.xml"), c.expected);
    }
    EXPECT_EQ(load(""), "gf_readApf xml is empty...");
    // The file on disk is still the one refused above, yet the text now names the absent park
    // airport: that check comes before the content is judged.
    gf_setParkAirport("", {}, 0);
    EXPECT_EQ(load("airports\\my_ORBX\\EDDF.xml"), "gf_readApf no park airport set");
    EXPECT_FALSE(parkingActive);
}

TEST_F(ParkApfLoadingTest, AMissingAltitudeAndARepeatedStandNameAreErrors) {
    struct Case {
        std::string content;
        std::string error;
        std::size_t standsRead;
    };
    // The texts are compared in full, including the number in front. In the last case both stands
    // have an empty id, so the second repeats the first, and the name between the two spaces is
    // empty.
    const Case cases[] = {
        {airportFileXml({}, archivedStand("g1", 0)), "65: Parameter altitude not found", 0},
        {airportFileXml({{"altitude", "1"}}, archivedStand("g1", 0) + archivedStand("g2", 1) + archivedStand("g1", 2)),
         "94: Parking position g1 appears more than once?", 2},
        {airportFileXml({{"altitude", "1"}}, "<parkpos/><parkpos/>"), "94: Parking position  appears more than once?",
         1},
    };
    for (const Case& c : cases) {
        box_.writeFile("airports\\my_ORBX\\EDDF.xml", c.content);
        try {
            load("airports\\my_ORBX\\EDDF.xml");
            ADD_FAILURE() << "no error for " << c.error;
        } catch (const UserErrorException& e) {
            EXPECT_EQ(e.what(), c.error);
        }
        // Stands read before the error stay in parkPositions: g1 and g2 are there when the second
        // g1 throws. The last case ends with 1, not 3, so a load starts by clearing what the
        // previous one left.
        EXPECT_EQ(parkPositions.size(), c.standsRead);
        EXPECT_FALSE(parkingActive);
    }
}

// The load downloads with no lock held that the window, the readers or the simulator link
// take: they go on while a transfer hangs.
TEST_F(ParkApfLoadingTest, AHangingDownloadHoldsNoLock) {
    // The server sends the head of the file and then nothing more.
    test::CannedServer stalled("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n<meta>");
    test::ScopedEnvironment base(downloadBaseVariable, stalled.baseUrl() + "downloads/");
    TransferLimits limits;
    // Ends the stalled transfer after about 3 seconds, which lets the final get() return. The lock
    // checks have to finish within that time.
    limits.lowSpeedTime_s = 3;
    gf_setTransferLimits(limits);
    // Needs a thread of its own, because try_lock tells nothing about a mutex held by the calling
    // thread. The future's destructor waits for the load, so the server and the environment
    // declared above outlive it even if the assertion below ends the test early.
    auto loading = std::async(std::launch::async, [this] { return load("archive/stock/EDDF.xml"); });
    // The local file is opened just before the transfer starts.
    while (!platform::exists(parkAirportFile)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The lock checks mean something only while the transfer is still hanging, so this is tested
    // before them and again after them.
    ASSERT_EQ(loading.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    EXPECT_TRUE(parkAirportMutex.try_lock());
    parkAirportMutex.unlock();
    EXPECT_TRUE(mainWindow.textMutex.try_lock());
    mainWindow.textMutex.unlock();
    EXPECT_EQ(gf_parkAirportSnapshot().icao, "EDDF");
    EXPECT_EQ(loading.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    EXPECT_NE(loading.get().find("failed to download"), std::string::npos);
}

// A server that sends an airport file at 20 bytes a second keeps above the low-speed limit:
// each transfer of an airport file ends at the small file's limit instead, as a failed
// transfer with its problem line, far before the limit of large downloads.
TEST_F(ParkApfLoadingTest, EveryAirportFileTransferEndsAtTheSmallFileLimit) {
    // One byte each 50 ms makes 20 a second; the announced 100000 bytes would take 5000 seconds,
    // so only the total limit of 1 second can end the transfer here.
    const test::CannedServer trickle("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n<",
                                     std::chrono::milliseconds(50));
    const test::ScopedEnvironment base(downloadBaseVariable, trickle.baseUrl() + "downloads/");
    TransferLimits limits;
    limits.smallFileTotal_s = 1;
    gf_setTransferLimits(limits);
    AirportInfo eddf;
    eddf.code = "EDDF";
    const std::atomic<bool> stop{false};
    const struct {
        const char* what;
        std::function<bool()> failed;
    } transfers[] = {
        {"the park airport's file read",
         [this] { return load("archive/stock/EDDF.xml").find("failed to download") != std::string::npos; }},
        {"a neighbour's stands measured",
         [&] {
             const NearestStand nearest = gf_readDestApfForClosestStand(eddf, eddfPosition, stop);
             // stockFileFound is also false when the server was never asked, so both flags are
             // needed to show a failed transfer.
             return nearest.stockFileAsked && !nearest.stockFileFound;
         }},
        {"the offline-learning check", [] { return !lf_isSuitableForOfflineLearning("EDDF"); }},
    };
    for (const auto& transfer : transfers) {
        SCOPED_TRACE(transfer.what);
        // All three transfers fetch the same address. Without a fresh mark, the log line of an
        // earlier one would satisfy the check for a later one.
        box_.markLog();
        EXPECT_TRUE(transfer.failed());
        const std::vector<std::string> lines = box_.logLinesSinceMark();
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
            // Compares only the start of the line, since the elapsed time that follows differs
            // from run to run.
            return line.starts_with("===> transfer of " + trickle.baseUrl() +
                                    "downloads/P3D/archive/stock/EDDF.xml failed: Operation timed out after");
        }));
    }
}

TEST_F(ParkApfLoadingTest, TheNearestStandOfAnotherAirportsFile) {
    AirportInfo airport;
    airport.code = "EDDF";
    const std::atomic<bool> stop{false};
    NearestStand nearest = gf_readDestApfForClosestStand(airport, eddfPosition, stop);
    // 100 nm with an empty name is the result for no stand found.
    EXPECT_EQ(nearest.distance_nm, 100.0);
    EXPECT_EQ(nearest.standName, "");
    EXPECT_EQ(nearest.stockFileFound, false); // 404: not on the server
    downloads_.serve("P3D/archive/stock/EDDF.xml",
                     airportFileXml({}, "<parkpos id=\"far\" latitude=\"10\" longitude=\"8\"/>"
                                        "<parkpos id=\"B\" latitude=\"50.0343\" longitude=\"8.5706\"/>"
                                        "<parkpos id=\"C\" latitude=\"50.0343\" longitude=\"8.5706\"/>"));
    nearest = gf_readDestApfForClosestStand(airport, eddfPosition, stop);
    // B lies 0.001 degrees of latitude north of the position: 0.001 * 60 = 0.06 nm. The file has
    // no altitude, which this search accepts although the park airport's load throws for it.
    EXPECT_NEAR(nearest.distance_nm, 0.06, 1e-6);
    EXPECT_EQ(nearest.standName, "B"); // C is as far: the first wins
    EXPECT_EQ(nearest.stockFileFound, true);
    // The copy goes to a different file than the park airport's own airports\park_airport.xml, so
    // measuring a neighbour does not overwrite that one.
    EXPECT_TRUE(platform::exists("airport.xml"));
    // The local copy from the previous call still holds B, so an empty result shows that the file
    // is fetched anew on each of these calls.
    downloads_.serve("P3D/archive/stock/EDDF.xml", airportFileXml({}, "<parkpos id=\"far\" latitude=\"10\"/>"));
    nearest = gf_readDestApfForClosestStand(airport, eddfPosition, stop);
    EXPECT_EQ(nearest.distance_nm, 100.0);
    EXPECT_EQ(nearest.standName, "");
}

} // namespace
} // namespace kiv
