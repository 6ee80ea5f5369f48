#include "airfields/parking/park_airport_choice.hpp"

#include "airfields/park_airport_fixture.hpp"
#include "airfields/parking/park_airport_list.hpp"
#include "airfields/parking/parking_lists.hpp"
#include "core/main_loop_state.hpp"
#include "core/parameters/parameter_table.hpp"
#include "shared/parking_controls.hpp"
#include "traffic/simlink/user_aircraft.hpp"
#include "ui/commands.hpp"
#include "shared/main_window.hpp"

namespace kiv {
namespace {

class ParkAirportChoiceTest : public test::ParkAirportTest {
protected:
    ParkAirportChoiceTest() {
        box_.writeFile(airportsTableFile, test::airportTableXml({{"EDDF", "FRA", 50.0333, 8.5706, 364},
                                                                 {"EDFE", "", 49.9614, 8.6436, 386}}));
        gf_readAirportTable();
        gf_setParkAirport("", {}, 0);
        const DaySlot now = gf_nowDaySlot();
        const std::string option = "<opt reg=\"D-AIUA\" day=\"" + std::to_string(daySlotDay(now)) + "\" hh=\"" +
                                   std::to_string(daySlotSlot(now)) + "\" cs=\"DLH1\"/>";
        box_.writeFile("airports\\my_ORBX\\EDDF.xml",
                       test::airportFileXml({{"airport_name", "Frankfurt"}, {"altitude", "364"}},
                                            test::archivedStand("A1", 0, option) + test::archivedStand("A2", 1) +
                                                test::archivedStand("A3", 2)));
        lf_readMyParkAirports();
        AIRPORT_RANGE.current = 20;
        AIRPORT_HEIGHT.current = 18000;
    }

    static void userAt(LatLon position, bool onGround, double heightFt = 0) {
        gf_setUserAircraftPosition({position, heightFt});
        UserAircraftBlock block;
        block.latitude = position.lat;
        block.longitude = position.lon;
        block.altitudeAboveGround = heightFt;
        gf_storeSimUserAircraft(block);
        userOnGround = onGround;
        userOnGroundKnown = true;
    }
};

TEST_F(ParkAirportChoiceTest, OnTheGroundTheAirportIsLoadedAtOnceAndJoinsTheList) {
    userAt({50.0333 + 0.0018 + 0.0002, 8.5706}, true); // 22 m from stand A3
    gf_checkForParkAirportUpdates(true);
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
    gf_checkForParkAirportUpdates(false);
    EXPECT_TRUE(currentParkAirport.code.empty());
    EXPECT_TRUE(parkPositions.empty());
    EXPECT_FALSE(parkingActive);
    EXPECT_TRUE(gf_parkAirportSnapshot().icao.empty());
    EXPECT_EQ(gf_nearestStandName({50.0333, 8.5706}), "");
}

TEST_F(ParkAirportChoiceTest, InTheAirTheListsFirstAirportIsChosenInRangeAndLoadedAtTheNextCheck) {
    box_.writeFile(myParkAirportsFile, "EDDF,A2\r\n");
    lf_readMyParkAirports();
    // 20 nm north at exactly AIRPORT_HEIGHT: in sight.
    userAt({50.0333 + 20.0 / 60.0 - 0.0001, 8.5706}, false, 18000);
    gf_checkForParkAirportUpdates(false);
    EXPECT_EQ(currentParkAirport.code, "EDDF");
    EXPECT_TRUE(deferredParkStart);
    EXPECT_TRUE(parkPositions.empty());
    EXPECT_TRUE(logged("EDDF in sight at 20.0 nm"));
    gf_checkForParkAirportUpdates(false);
    EXPECT_EQ(parkPositions.size(), 3u);
    EXPECT_EQ(gf_parkAirportSnapshot().reservedStand, "A2");
    EXPECT_TRUE(mainWindow.reservedStandFound);

    // Above AIRPORT_HEIGHT over the airport: out of sight.
    userAt({50.0333, 8.5706}, false, 18001);
    gf_checkForParkAirportUpdates(false);
    EXPECT_TRUE(currentParkAirport.code.empty());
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
    gf_checkForParkAirportUpdates(true);
    EXPECT_EQ(box_.readFile(myParkAirportsFile), "EDDF,B3\r\nEDFE\r\n");
    std::string message;
    EXPECT_TRUE(gf_checkParkAirportsFile(true, message));
    EXPECT_EQ(message, "park airports and stands are okay");
}

} // namespace
} // namespace kiv
