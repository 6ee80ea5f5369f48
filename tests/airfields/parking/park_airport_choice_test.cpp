#include "airfields/parking/park_airport_choice.hpp"

#include "airfields/parking/park_airport_choice_fixture.hpp"
#include "airfields/parking/park_airport_list.hpp"
#include "airfields/parking/parking_lists.hpp"
#include "airfields/parking/parking_state.hpp"
#include "core/downloader.hpp"
#include "core/parameters/parameter_table.hpp"
#include "platform/files.hpp"
#include "shared/main_window.hpp"
#include "shared/parking_controls.hpp"
#include "traffic/aircraft/aircraft_records.hpp"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>

namespace kiv {
namespace {

using test::ParkAirportChoiceTest;

TEST_F(ParkAirportChoiceTest, OnTheGroundTheAirportIsLoadedAtOnceAndJoinsTheList) {
    userAt({50.0333 + 0.0018 + 0.0002, 8.5706}, true); // 22 m from stand A3
    checkParkAirport(true);
    finishParkedTrafficRequest();
    EXPECT_EQ(currentParkAirport.code, "EDDF");
    EXPECT_TRUE(parkingActive);
    EXPECT_EQ(parkPositions.size(), 3u);
    EXPECT_TRUE(logged("User aircraft on the ground at EDDF"));
    EXPECT_TRUE(logged("The park airport is EDDF (FRA)"));
    EXPECT_EQ(box_.readFile(myParkAirportsFile), "EDDF,A3\r\n");
    EXPECT_EQ(gf_parkAirportSnapshot().reservedStand, "A3");
    // The learned occupation of now becomes the one wanted position (30 % of 3 stands).
    ASSERT_EQ(parkCandidates.size(), 1u);
    EXPECT_EQ(parkCandidates[0].callsign, "DLH1");
    EXPECT_TRUE(parkingRunning);

    // Taking off and climbing out of range leaves the airport.
    userAt({50.0333 + 0.5, 8.5706}, false, 3000);
    checkParkAirport(false);
    EXPECT_TRUE(currentParkAirport.code.empty());
    EXPECT_TRUE(parkPositions.empty());
    EXPECT_FALSE(parkingActive);
    EXPECT_TRUE(gf_parkAirportSnapshot().icao.empty());
    EXPECT_EQ(gf_nearestStandName({50.0333, 8.5706}), "");
    EXPECT_TRUE(softLearningAllowed); // few stands: soft learning was allowed at EDDF

    // The run-time reset: no soft learning until the next airport's load decides.
    gf_resetParkAirportChoice();
    EXPECT_FALSE(softLearningAllowed);
}

TEST_F(ParkAirportChoiceTest, InTheAirTheListsFirstAirportIsChosenInRangeAndLoadedAtTheNextCheck) {
    box_.writeFile(myParkAirportsFile, "EDDF,A2\r\n");
    lf_readMyParkAirports();
    // 20 nm north at exactly AIRPORT_HEIGHT: in sight.
    userAt({50.0333 + 20.0 / 60.0 - 0.0001, 8.5706}, false, 18000);
    checkParkAirport(false);
    EXPECT_EQ(currentParkAirport.code, "EDDF");
    EXPECT_TRUE(deferredParkStart);
    EXPECT_TRUE(parkPositions.empty());
    EXPECT_TRUE(logged("EDDF in sight at 20.0 nm"));
    checkParkAirport(false);
    EXPECT_EQ(parkPositions.size(), 3u);
    EXPECT_EQ(gf_parkAirportSnapshot().reservedStand, "A2");
    EXPECT_TRUE(mainWindow.reservedStandFound);

    // Above AIRPORT_HEIGHT over the airport: out of sight.
    userAt({50.0333, 8.5706}, false, 18001);
    checkParkAirport(false);
    EXPECT_TRUE(currentParkAirport.code.empty());
}

// A learned file's live limit holds at its airport only: leaving restores the user's own
// limit, "no limit" (-1) too, and the aircraft beyond it are removed.
TEST_F(ParkAirportChoiceTest, LeavingTheAirportRestoresTheUsersLiveLimit) {
    for (const std::int32_t userLimit : {1, -1}) {
        SCOPED_TRACE(userLimit);
        configuredMaxLive = userLimit;
        MAX_LIVE.current = userLimit;
        box_.writeFile("airports\\learned\\simaddon\\EDDF.xml",
                       test::airportFileXml({{"altitude", "364"}, {"MAX_LIVE", "5"}}, ""));
        userAt({50.0333 + 0.0100, 8.5706}, true);
        checkParkAirport(true);
        ASSERT_EQ(currentParkAirport.code, "EDDF");
        EXPECT_EQ(MAX_LIVE.current.load(), 5);
        liveAcList.clear();
        for (int i = 0; i < 3; ++i) {
            PositionSample sample;
            AircraftIdentity identity;
            identity.callsign = "DLH" + std::to_string(i);
            identity.hexid = 30000 + static_cast<std::uint32_t>(i);
            liveAcList.emplace_back(sample, identity, 0.0);
            LiveAircraft& live = liveAcList.back();
            live.lifeState = LifeState::inSim;
            live.motionState = MotionState::airborne;
            live.objectId = 300 + static_cast<std::uint32_t>(i);
            live.latitude = 50.0333 + 0.5 - 0.1 * (i + 1);
            live.longitude = 8.5706;
        }
        userAt({50.0333 + 0.5, 8.5706}, false, 3000);
        checkParkAirport(false);
        ASSERT_TRUE(currentParkAirport.code.empty());
        EXPECT_EQ(MAX_LIVE.current.load(), userLimit);
        const auto removing = std::count_if(liveAcList.begin(), liveAcList.end(),
                                            [](const LiveAircraft& ac) { return ac.lifeState == LifeState::removing; });
        EXPECT_EQ(removing, userLimit < 0 ? 0 : 2);
    }
}

// A large airport (1,000 stands, a learned file with 20,000 options) is read off the main
// loop: the check that starts the load comes back at once, the passes go on while the file
// is read, a check in between leaves the loading airport alone, and the pass that takes the
// file over logs its lines in the order of the files.
TEST_F(ParkAirportChoiceTest, WhileALargeAirportIsReadTheMainLoopKeepsPassing) {
    std::string archived;
    std::string learned;
    for (int i = 0; i < 1000; ++i) {
        const std::string name = "S" + std::to_string(i);
        archived += "<parkpos id=\"" + name + "\" latitude=\"" + std::to_string(50.0333 + (i / 50) * 0.0009) +
                    "\" longitude=\"" + std::to_string(8.5706 + (i % 50) * 0.0013) + "\" radius=\"20\"/>";
        std::string options;
        for (int r = 0; r < 20; ++r)
            options += "<opt reg=\"D-A" + std::to_string(r) + "\" airl=\"DLH\" type=\"A320\" day=\"" +
                       std::to_string(r % 7 + 1) + "\" hh=\"" + std::to_string(r) + "\" cs=\"DLH" + std::to_string(r) +
                       "\"/>";
        learned += "<parkpos id=\"" + name + "\">" + options + "</parkpos>";
    }
    box_.writeFile("airports\\my_ORBX\\EDDF.xml",
                   test::airportFileXml({{"airport_name", "Frankfurt"}, {"altitude", "364"}}, archived));
    box_.writeFile("airports\\learned\\simaddon\\EDDF.xml",
                   test::airportFileXml({{"airport_name", "Frankfurt"}, {"altitude", "364"}, {"MAX_LIVE", "40"}},
                                        learned));
    userAt({50.0333 - 0.0100, 8.5706}, true);
    gf_checkForParkAirportUpdates(true);
    EXPECT_TRUE(gf_readingApf());
    EXPECT_FALSE(parkingActive);
    EXPECT_TRUE(parkPositions.empty());
    EXPECT_FALSE(logged("Read from learned airport file: \"airports\\learned\\simaddon\\EDDF.xml\""));

    userAt({50.0333 + 0.5, 8.5706}, false, 3000); // out of sight: left only once loaded
    gf_checkForParkAirportUpdates(false);
    EXPECT_EQ(currentParkAirport.code, "EDDF");

    int passes = 0;
    for (; gf_readingApf(); ++passes) {
        gf_takeParkAirportAnswers();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_GT(passes, 1);
    EXPECT_TRUE(parkingActive);
    ASSERT_EQ(parkPositions.size(), 1000u);
    EXPECT_EQ(parkPositions[999].options.size(), 20u);
    EXPECT_EQ(MAX_LIVE.current.load(), 40);
    const std::vector<std::string> lines = box_.logLines();
    const auto at = [&lines](std::string_view line) { return std::find(lines.begin(), lines.end(), line) - lines.begin(); };
    const auto learnedRead = at("Read from learned airport file: \"airports\\learned\\simaddon\\EDDF.xml\"");
    const auto maxLive = at("          MAX_LIVE                : 40");
    const auto fileRead = at("Airport file read from \"airports\\my_ORBX\\EDDF.xml\" for Frankfurt");
    EXPECT_LT(learnedRead, maxLive);
    EXPECT_LT(maxLive, fileRead);
    EXPECT_LT(fileRead, static_cast<std::ptrdiff_t>(lines.size()));

    checkParkAirport(false);
    EXPECT_TRUE(currentParkAirport.code.empty());
}

// The user aircraft stands between Frankfurt and Egelsbach, nearer Egelsbach (the best in
// table order, Frankfurt its neighbour), at a stand of one of them, at the main loop's
// first check. Whichever of the two has its file only on the download server, the airport
// of that stand becomes the park airport, loaded on the pass that has both measurements,
// and the stand the user's reserved stand.
TEST_F(ParkAirportChoiceTest, OnTheGroundBetweenTwoAirportsTheOneWhoseStandTheUserIsAtIsChosen) {
    const LatLon between{49.9938, 8.6108}; // 2.8 nm from EDDF, 2.3 nm from EDFE
    const auto standAtUser = [&](const std::string& name) {
        return "<parkpos id=\"" + name + "\" latitude=\"" + std::to_string(between.lat + 0.0001) +
               "\" longitude=\"" + std::to_string(between.lon) + "\" radius=\"20\"/>";
    };
    const std::string egelsbachStands = "<parkpos id=\"E1\" latitude=\"49.9614\" longitude=\"8.6436\" radius=\"20\"/>";
    struct Case {
        const char* what;
        bool frankfurtServed; // else Egelsbach's file is the one on the server
        const char* chosen;
        const char* line;
    };
    const Case cases[] = {
        {"the neighbour's file only on the server", true, "EDDF",
         "Airport EDFE is closest, but stand F9 at neighbouring airport EDDF is closest at 11 meters ..."},
        {"the best's file only on the server", false, "EDFE", "Airport EDFE is closest, neighbour is EDDF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string frankfurt = test::airportFileXml(
            {{"altitude", "364"}},
            (c.frankfurtServed ? standAtUser("F9") : "") + test::archivedStand("A1", 0) + test::archivedStand("A2", 1));
        const std::string egelsbach =
            test::airportFileXml({{"altitude", "386"}}, (c.frankfurtServed ? "" : standAtUser("E9")) + egelsbachStands);
        platform::removeAll("airports\\my_ORBX");
        platform::createDirectories("airports\\my_ORBX");
        platform::remove(myParkAirportsFile);
        lf_readMyParkAirports();
        std::filesystem::remove_all(downloads_.folder() / "P3D");
        box_.writeFile(c.frankfurtServed ? "airports\\my_ORBX\\EDFE.xml" : "airports\\my_ORBX\\EDDF.xml",
                       c.frankfurtServed ? egelsbach : frankfurt);
        downloads_.serve(c.frankfurtServed ? "P3D/archive/stock/EDDF.xml" : "P3D/archive/stock/EDFE.xml",
                         c.frankfurtServed ? frankfurt : egelsbach);
        box_.markLog();
        userAt(between, true);
        checkParkAirport(true);
        EXPECT_TRUE(currentParkAirport.code.empty()) << "chosen before both airports were measured";
        // The first check's choice loads at once: on the pass that has the measurement.
        passUntil([] { return parkingActive.load(); });
        ASSERT_EQ(currentParkAirport.code, c.chosen);
        finishParkedTrafficRequest();
        EXPECT_TRUE(parkingActive);
        EXPECT_EQ(parkPositions.size(), c.frankfurtServed ? 3u : 2u);
        EXPECT_EQ(gf_parkAirportSnapshot().reservedStand, c.frankfurtServed ? "F9" : "E9");
        const std::vector<std::string> lines = box_.logLinesSinceMark();
        EXPECT_EQ(std::count(lines.begin(), lines.end(), c.line), 1);
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "Airport EDFE is closest, neighbour is EDDF"), 1);
        gf_resetParkedAircraft();
    }
}

// A stock file that could not be had while two neighbours were compared tells nothing about
// the file: when the user later stands at that airport alone, the server is asked again,
// and its "no such file" is what the user reads, not a download error of a file taken for
// there.
TEST_F(ParkAirportChoiceTest, ANeighboursFailedTransferIsNotTakenForItsFile) {
    const LatLon between{49.9938, 8.6108}; // 2.8 nm from EDDF, 2.3 nm from EDFE (the best)
    platform::remove("airports\\my_ORBX\\EDDF.xml");
    box_.writeFile("airports\\my_ORBX\\EDFE.xml",
                   test::airportFileXml({{"altitude", "386"}}, "<parkpos id=\"E1\" latitude=\"49.9614\" "
                                                              "longitude=\"8.6436\" radius=\"20\"/>"));
    {
        const test::CannedServer failing("HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\n\r\n");
        const test::ScopedEnvironment base(downloadBaseVariable, failing.baseUrl() + "downloads/");
        userAt(between, true);
        checkParkAirport(true);
        passUntil([] { return parkingActive.load(); });
        ASSERT_EQ(currentParkAirport.code, "EDFE");
        finishParkedTrafficRequest();
        gf_resetParkedAircraft();
    }
    // At Frankfurt, over 5 nm from Egelsbach; the download server has no file for it.
    box_.markLog();
    userAt(test::eddfPosition, true);
    checkParkAirport(true);
    passUntil([this] {
        return !currentParkAirport.code.empty() || logged("User aircraft on the ground at EDDF, no airport file found");
    });
    EXPECT_TRUE(currentParkAirport.code.empty());
    const std::vector<std::string> lines = box_.logLinesSinceMark();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "User aircraft on the ground at EDDF, no airport file found"), 1);
    EXPECT_FALSE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("failed to download") != std::string::npos;
    }));
}

TEST_F(ParkAirportChoiceTest, ADestinationGoesFirstAndKeepsItsStand) {
    box_.writeFile(myParkAirportsFile, "EDFE\r\nEDDF,B3\r\n");
    lf_readMyParkAirports();
    gf_putParkAirportFirst("EDDF", {50.0333, 8.5706});
    {
        const std::lock_guard lock(parkAirportMutex);
        ASSERT_EQ(parkAirports.front().icao, "EDDF");
        EXPECT_EQ(parkAirports.front().stand, "B3");
        EXPECT_EQ(parkAirports.size(), 2u);
    }
    // The airport chosen on the ground while another one heads the list keeps its stand in the file.
    gf_putParkAirportFirst("EDFE", {49.9614, 8.6436});
    DESTINATION.setCurrent("EDFE"); // the list keeps its order
    userAt({50.0333 + 0.0100, 8.5706}, true); // on the airport, away from every stand
    checkParkAirport(true);
    finishParkedTrafficRequest();
    EXPECT_EQ(box_.readFile(myParkAirportsFile), "EDDF,B3\r\nEDFE\r\n");
    std::string message;
    EXPECT_TRUE(gf_checkParkAirportsFile(true, message));
    EXPECT_EQ(message, "park airports and stands are okay");
}


} // namespace
} // namespace kiv
