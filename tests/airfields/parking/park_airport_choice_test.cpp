#include "airfields/parking/park_airport_choice.hpp"

#include "airfields/park_airport_fixture.hpp"
#include "airfields/parking/park_airport_list.hpp"
#include "airfields/parking/parking_lists.hpp"
#include "airfields/parking/pt_request.hpp"
#include "airfields/parking/static_placing.hpp"
#include "app/main_loop.hpp"
#include "app/startup.hpp"
#include "core/downloader.hpp"
#include "core/main_loop_state.hpp"
#include "core/parameters/parameter_table.hpp"
#include "platform/clock.hpp"
#include "platform/files.hpp"
#include "platform/window/inspect.hpp"
#include "support/live_traffic.hpp"
#include "support/motion_fixture.hpp"
#include "support/program_window.hpp"
#include "support/rt_standin.hpp"
#include "traffic/aircraft/ai_update.hpp"
#include "traffic/aircraft/aircraft_records.hpp"
#include "traffic/aircraft/live_lifecycle.hpp"
#include "traffic/aircraft/live_traffic_state.hpp"
#include "traffic/aircraft/sample_checks.hpp"
#include "shared/parking_controls.hpp"
#include "traffic/realtraffic/rt_api_client.hpp"
#include "traffic/realtraffic/rt_credential.hpp"
#include "traffic/simlink/user_aircraft.hpp"
#include "ui/commands.hpp"
#include "ui/time_shift.hpp"
#include "shared/main_window.hpp"
#include "shared/status_line.hpp"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>

namespace kiv {
namespace {

// Wednesday 10:14 UTC: the options made for "now" stay in the half-hour the code reads.
const std::chrono::system_clock::time_point wednesday_1014{std::chrono::seconds(1736331240)};

class ParkAirportChoiceTest : public test::ParkAirportTest {
protected:
    ParkAirportChoiceTest() {
        platform::setClock(&clock_);
        box_.writeFile(airportsTableFile, test::airportTableXml({{"EDDF", "FRA", 50.0333, 8.5706, 364},
                                                                 {"EDFE", "", 49.9614, 8.6436, 386}}));
        gf_readAirportTable();
        gf_setParkAirport("", {}, 0);
        const DaySlot now = gf_nowDaySlot();
        const std::string option = "<opt reg=\"D-AIUA\" airl=\"DLH\" type=\"A320\" day=\"" +
                                   std::to_string(daySlotDay(now)) + "\" hh=\"" + std::to_string(daySlotSlot(now)) +
                                   "\" cs=\"DLH1\"/>";
        box_.writeFile("airports\\my_ORBX\\EDDF.xml",
                       test::airportFileXml({{"airport_name", "Frankfurt"}, {"altitude", "364"}},
                                            test::archivedStand("A1", 0, option) + test::archivedStand("A2", 1) +
                                                test::archivedStand("A3", 2)));
        lf_readMyParkAirports();
        AIRPORT_RANGE.current = 20;
        AIRPORT_HEIGHT.current = 18000;
    }
    ~ParkAirportChoiceTest() override {
        liveAcList.clear();
        platform::setClock(nullptr);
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

    platform::ManualClock clock_{wednesday_1014};
};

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
        for (int i = 0; i < 4000 && !parkingActive; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            gf_takeParkAirportAnswers();
        }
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

// Egelsbach's file lies only on the download server, as most airports' files do.
class StockOnlyAirportTest : public ParkAirportChoiceTest {
protected:
    static constexpr const char* served = "P3D/archive/stock/EDFE.xml";
    static inline const LatLon egelsbach{49.9614, 8.6436};

    struct ServerCase {
        const char* what;
        bool onServer; // else the server answers 404
        bool stalls;   // the answer is held until the test releases it
    };

    // What the download server does for the next case; nothing is known of its file yet.
    void serveEgelsbach(bool onServer, bool stalls) {
        gf_forgetStockProbe();
        if (onServer)
            downloads_.serve(served, test::airportFileXml({{"airport_name", "Egelsbach"}, {"altitude", "386"}},
                                                          "<parkpos id=\"E1\" latitude=\"49.9614\" longitude=\"8.6436\" "
                                                          "radius=\"20\"/><parkpos id=\"E2\" latitude=\"49.9620\" "
                                                          "longitude=\"8.6436\" radius=\"20\"/>"));
        else
            downloads_.withdraw(served);
        if (stalls) downloads_.hold(served);
        box_.markLog();
    }

    // The answer of the server's probe is in.
    static void waitForTheServersAnswer() {
        for (int i = 0; i < 4000 && gf_stockProbeRunning(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_FALSE(gf_stockProbeRunning());
    }

    long logged(std::string_view line) const {
        const std::vector<std::string> lines = box_.logLinesSinceMark();
        return std::count(lines.begin(), lines.end(), line);
    }
};

// In the air toward a listed airport whose file is only on the server: the server is asked
// when the airport is chosen, and the load waits for its answer, the step running, however
// many checks that takes; it loads at the check after the answer, or, when the server said
// it has no such file, shows "not found" once and leaves the airport.
TEST_F(StockOnlyAirportTest, InTheAirTheLoadWaitsForTheServersAnswer) {
    box_.writeFile(myParkAirportsFile, "EDFE\r\n");
    lf_readMyParkAirports();
    const ServerCase cases[] = {
        {"a server that answers", true, false},
        {"a server that stalls past the next check", true, true},
        {"a server without the file", false, false},
        {"a server that stalls, then says it has no such file", false, true},
    };
    for (const ServerCase& c : cases) {
        SCOPED_TRACE(c.what);
        serveEgelsbach(c.onServer, c.stalls);
        userAt({egelsbach.lat + 10.0 / 60.0, egelsbach.lon}, false, 3000);
        checkParkAirport(false);
        ASSERT_EQ(currentParkAirport.code, "EDFE");
        ASSERT_TRUE(deferredParkStart);
        EXPECT_EQ(logged("EDFE in sight at 10.0 nm"), 1);
        if (c.stalls) {
            checkParkAirport(false);
            EXPECT_EQ(currentParkAirport.code, "EDFE");
            EXPECT_TRUE(deferredParkStart) << "the step waits for the server";
            EXPECT_TRUE(parkingRunning) << "its controls stay locked";
            EXPECT_TRUE(parkPositions.empty());
            downloads_.release(served);
        }
        waitForTheServersAnswer();
        checkParkAirport(false);
        EXPECT_EQ(logged("The park airport is EDFE"), 1);
        EXPECT_EQ(logged("lf_readParkedFile EDFE not found"), c.onServer ? 0 : 1);
        EXPECT_FALSE(deferredParkStart);
        if (c.onServer) {
            EXPECT_EQ(currentParkAirport.code, "EDFE");
            EXPECT_TRUE(parkingActive);
            EXPECT_EQ(parkPositions.size(), 2u);
        } else {
            EXPECT_TRUE(currentParkAirport.code.empty());
        }
        // The server's "no such file" is an answer, not a problem.
        const std::vector<std::string> lines = box_.logLinesSinceMark();
        EXPECT_FALSE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) { return line.starts_with("===> "); }));
        userAt({egelsbach.lat + 1.0, egelsbach.lon}, false, 3000); // out of sight
        checkParkAirport(false);
        ASSERT_TRUE(currentParkAirport.code.empty());
    }
}

// The first check of the main loop on the ground loads at once. At an airport whose file is
// only on the server, or between two neighbours, it cannot answer at once: the pass that
// has the answer loads, without waiting for the next 16-second check, and a check while the
// server stalls does not defer the load either.
TEST_F(StockOnlyAirportTest, OnTheGroundTheFirstCheckLoadsOnThePassThatHasTheAnswer) {
    const ServerCase cases[] = {
        {"a server that answers", true, false},
        {"a server that stalls past a check", true, true},
        {"a server without the file", false, false},
    };
    for (const ServerCase& c : cases) {
        SCOPED_TRACE(c.what);
        serveEgelsbach(c.onServer, c.stalls);
        userAt({egelsbach.lat + 0.0010, egelsbach.lon}, true); // on the airport, away from its stands
        gf_checkForParkAirportUpdates(true);
        EXPECT_TRUE(currentParkAirport.code.empty()) << "chosen before the server answered";
        if (c.stalls) {
            gf_checkForParkAirportUpdates(false); // a 16-second check meanwhile
            EXPECT_TRUE(currentParkAirport.code.empty());
            downloads_.release(served);
        }
        // Only the main loop's passes from here.
        for (int i = 0; i < 4000 && !parkingActive && logged("User aircraft on the ground at EDFE, no airport file found") == 0; ++i) {
            gf_takeParkAirportAnswers();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (c.onServer) {
            EXPECT_EQ(currentParkAirport.code, "EDFE");
            EXPECT_TRUE(parkingActive);
            EXPECT_EQ(parkPositions.size(), 2u);
            EXPECT_EQ(logged("User aircraft on the ground at EDFE"), 1);
        } else {
            EXPECT_TRUE(currentParkAirport.code.empty());
            EXPECT_EQ(logged("User aircraft on the ground at EDFE, no airport file found"), 1);
        }
        finishParkedTrafficRequest();
        gf_resetParkedAircraft();
    }
}

// Flights reported at Egelsbach, whose file is only on the download server, taken through
// the traffic's part of the main loop's passes while its stands are on their way.
class StandsComingTest : public StockOnlyAirportTest {
protected:
    StandsComingTest() { test::installLiveTrafficData(); }
    ~StandsComingTest() override {
        gf_resetParkedAircraft();
        gf_clearLiveTraffic();
        test::clearLiveTrafficData();
    }

    // A flight of three reports due from now, 1000 ticks apart: at `at`, standing there, or
    // moving east at `speed_kt`.
    static void report(std::uint32_t hexid, LatLon at, bool airborne, double speed_kt) {
        AircraftIdentity identity;
        identity.callsign = "DLH" + std::to_string(hexid);
        identity.registration = "D-AIZZ";
        identity.type = "A320";
        identity.hexid = hexid;
        identity.category = AircraftCategory::large;
        std::vector<PositionSample> samples(3);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            PositionSample& s = samples[i];
            s.latitude = at.lat;
            s.longitude = at.lon + (speed_kt > 0 ? 0.0005 * static_cast<double>(i) : 0);
            s.airborne = airborne;
            s.groundSpeed = s.airspeed = speed_kt;
            s.stopped = speed_kt == 0;
            s.altitude = airborne ? 1500 : 386;
            s.dueTick = gf_tick() + 1000 * static_cast<std::int32_t>(i);
        }
        liveAcList.emplace_back(samples.front(), identity, 1700000000);
        liveAcList.back().samples.assign(samples.begin(), samples.end());
    }

    // The traffic's part of a main-loop pass for the flights in the buffer.
    static void trafficPass() {
        for (LiveAircraft& aircraft : liveAcList) updateLiveAc(aircraft);
    }

    // A flight not created yet, all its reports kept.
    static bool waits(const LiveAircraft& aircraft) {
        return aircraft.lifeState == LifeState::buffered && aircraft.samples.size() == 3;
    }

    // The file's download, held while it is read, goes on: main-loop passes until its stands
    // are in, then the traffic's part of the next pass.
    void passUntilTheStandsAreIn() {
        downloads_.release(served);
        for (int i = 0; i < 4000 && !parkingActive; ++i) {
            trafficPass();
            gf_takeParkAirportAnswers();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(parkingActive);
        trafficPass();
    }

    void expectParkedOnE1(const LiveAircraft& aircraft) const {
        EXPECT_EQ(aircraft.lifeState, LifeState::creationQueued);
        EXPECT_EQ(aircraft.motionState, MotionState::parked);
        EXPECT_EQ(aircraft.standId, standNamed("E1").standId);
        EXPECT_TRUE(standNamed("E1").occupied);
    }
};

// Until the airport's stands are in (while the server is asked for its file, then while the
// file is read), a flight standing within 5 nm of it (of the user until it is chosen) waits
// in the buffer: created now, it would start taxiing, its stand left to a static aircraft.
// Once the stands are in, the one at its gate starts parked on its stand. Moving, airborne
// and farther flights start at once.
TEST_F(StandsComingTest, AFlightStandingAtItsGateWaitsForTheStandsAndStartsOnIt) {
    constexpr double nm_m = 1852;
    const LatLon user{egelsbach.lat - 0.0030, egelsbach.lon}; // 330 m south of stand E1
    struct Flight {
        const char* what;
        LatLon at;
        bool airborne;
        double speed_kt;
        bool waits;
    };
    const Flight flights[] = {
        {"standing at stand E1", egelsbach, false, 0, true},
        {"standing 4.9 nm east of the user", test::offsetPos(user, 90, 4.9 * nm_m), false, 0, true},
        {"standing 5.1 nm east of the user", test::offsetPos(user, 90, 5.1 * nm_m), false, 0, false},
        {"taxiing at stand E1", egelsbach, false, 12, false},
        {"airborne over the airport", egelsbach, true, 140, false},
    };
    serveEgelsbach(true, true);
    userAt(user, true);
    gf_checkForParkAirportUpdates(true);
    for (std::uint32_t i = 0; i < std::size(flights); ++i)
        report(0x400001 + i, flights[i].at, flights[i].airborne, flights[i].speed_kt);
    const auto expectWaiting = [&](const char* when) {
        for (std::size_t i = 0; i < std::size(flights); ++i)
            EXPECT_EQ(waits(liveAcList[i]), flights[i].waits) << when << ": " << flights[i].what;
    };
    trafficPass();
    ASSERT_TRUE(currentParkAirport.code.empty());
    expectWaiting("the server is asked");

    // The answer is in; the file's own download is held, so that it is still being read.
    downloads_.release(served);
    waitForTheServersAnswer();
    downloads_.hold(served);
    gf_takeParkAirportAnswers();
    ASSERT_EQ(currentParkAirport.code, "EDFE");
    ASSERT_TRUE(gf_readingApf());
    trafficPass();
    expectWaiting("the file is read");

    passUntilTheStandsAreIn();
    expectParkedOnE1(liveAcList.front());
}

// In the air, 10 nm from Egelsbach, the listed airport chosen at one check and loaded at the
// next: a flight standing at its gate while the file is read waits for its stands too.
TEST_F(StandsComingTest, AFlightStandingAtTheAirportChosenInTheAirWaitsWhileItsFileIsRead) {
    box_.writeFile(myParkAirportsFile, "EDFE\r\n");
    lf_readMyParkAirports();
    serveEgelsbach(true, false);
    userAt({egelsbach.lat + 10.0 / 60.0, egelsbach.lon}, false, 3000);
    checkParkAirport(false);
    ASSERT_EQ(currentParkAirport.code, "EDFE");
    waitForTheServersAnswer();
    downloads_.hold(served);
    gf_checkForParkAirportUpdates(false);
    ASSERT_TRUE(gf_readingApf());
    report(0x400001, egelsbach, false, 0);
    trafficPass();
    EXPECT_TRUE(waits(liveAcList.front()));

    passUntilTheStandsAreIn();
    expectParkedOnE1(liveAcList.front());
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
        for (int i = 0; i < 4000 && !parkingActive; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            gf_takeParkAirportAnswers();
        }
        ASSERT_EQ(currentParkAirport.code, "EDFE");
        finishParkedTrafficRequest();
        gf_resetParkedAircraft();
    }
    // At Frankfurt, over 5 nm from Egelsbach; the download server has no file for it.
    box_.markLog();
    userAt(test::eddfPosition, true);
    checkParkAirport(true);
    for (int i = 0; i < 4000 && currentParkAirport.code.empty() && !logged("User aircraft on the ground at EDDF, no airport file found"); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        gf_takeParkAirportAnswers();
    }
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

// The parking steps at the park airport as the user sees them in the program's window,
// with one parked-traffic request stalled at the RealTraffic stand-in (the stand-in's
// transfer limit ends it as failed after about 1.5 seconds).
class ParkingStepTest : public ParkAirportChoiceTest {
protected:
    ParkingStepTest() {
        test::createMainWindow();
        standIn_.emplace();
        test::installLiveTrafficData();
        INITIAL_LOAD_ONLY.current = false;
        RT_PARKTRAFFIC_ONLY.current = false;
        CUSTOM_PARKING_PERCENTAGE.current = -1;
        CUSTOM_MAX_PARK.current = -1;
        parking_percentage.current = 30;
    }
    ~ParkingStepTest() override {
        trafficReader.resetClient();
        staticAcList.clear();
        staticCreationQueue.clear();
        acRemovalQueue.clear();
        test::clearLiveTrafficData();
    }

    // Serves `parked` as the parked traffic, `count` parked-traffic requests from the
    // `number`th on stalling; the session is authenticated.
    void stallParkedRequest(int number, const nlohmann::json& parked = nlohmann::json::array(), int count = 1) {
        nlohmann::json scenario = test::rtScenario();
        scenario["parked"] = parked;
        scenario["faults"] = nlohmann::json::array(
            {{{"request", "parked"}, {"number", number}, {"count", count}, {"stall_s", 2}}});
        box_.writeFile("RealTraffic.lic", nlohmann::json{{"License", test::rtTestKey}}.dump() + "\n");
        gf_loadRtCredential();
        rt_ = std::make_unique<test::RealTrafficStandin>(scenario, box_.root());
        gf_authenticateRt();
        ASSERT_FALSE(trafficReader.guid.empty());
    }

    static bool enabled(const ParameterControl& control) {
        return platform::windowSnapshot(control.window.load())->enabled;
    }

    // The parking controls the user could change, "Flush static" among them: each enabled
    // as `expected` says, and the status line showing `status`.
    static void expectParkingControls(bool expected, const std::string& status) {
        const ParameterControl* const controls[] = {&flushStaticButton, &rereadButton,       &parking_percentage,
                                                    &CUSTOM_MAX_PARK,   &RT_PARKTRAFFIC_ONLY, &WEEK};
        for (const ParameterControl* control : controls) EXPECT_EQ(enabled(*control), expected) << control->controlId;
        EXPECT_EQ(test::infoText(), status);
    }

    // Places every candidate that waits, as the main loop does one after the other.
    static void placeAll() {
        while (!parkCandidates.empty()) lf_parkStatic();
    }

    std::optional<test::MainWindowStandIn> standIn_;
    std::unique_ptr<test::RealTrafficStandin> rt_;
};

// The first calculation at the airport the user stands at: its controls are locked and its
// text shown from its start; a 16-second check while the parked traffic is still awaited
// leaves both, and so does a check while a candidate waits to be placed; the first check
// after the placing gives the controls back and clears the text.
TEST_F(ParkingStepTest, TheFirstCalculationKeepsItsControlsLockedUntilItsPlacingEnds) {
    const std::string calculating =
        "Making changes to airport parking parameters is disabled while static parking takes place ...";
    stallParkedRequest(1);
    userAt({50.0333 + 0.0100, 8.5706}, true); // on the airport, away from every stand
    checkParkAirport(true);
    ASSERT_TRUE(parkingActive);
    gf_finishParkedTrafficRequest(); // a pass: the reply is not in
    expectParkingControls(false, calculating);

    gf_checkForParkAirportUpdates(false); // the 16-second check
    expectParkingControls(false, calculating);

    finishParkedTrafficRequest(); // the failed reply: the learned occupation of now is placed
    ASSERT_EQ(parkCandidates.size(), 1u);
    gf_checkForParkAirportUpdates(false);
    expectParkingControls(false, calculating);

    placeAll();
    ASSERT_EQ(staticAcList.size(), 1u);
    gf_checkForParkAirportUpdates(false);
    expectParkingControls(true, "");
}

// A load that fails ends the step it started: the error is shown and the controls are
// given back, but "Flush static" and the percentage stay off without a park airport.
TEST_F(ParkingStepTest, AFailedLoadGivesTheControlsBack) {
    box_.writeFile("airports\\my_ORBX\\EDDF.xml",
                   test::airportFileXml({{"airport_name", "Frankfurt"}, {"altitude", "364"}}, ""));
    userAt({50.0333 + 0.0100, 8.5706}, true);
    checkParkAirport(true);
    EXPECT_TRUE(currentParkAirport.code.empty());
    EXPECT_EQ(test::infoText(), "no stands found");
    const ParameterControl* const givenBack[] = {&rereadButton, &CUSTOM_MAX_PARK, &RT_PARKTRAFFIC_ONLY, &WEEK};
    for (const ParameterControl* control : givenBack) EXPECT_TRUE(enabled(*control)) << control->controlId;
    EXPECT_FALSE(enabled(flushStaticButton));
    EXPECT_FALSE(enabled(parking_percentage));
}

// An airport chosen in the air is loaded at the next check; a re-evaluation asked for
// meanwhile (here by a new time shift) finds no loaded airport to adjust, and leaves the
// controls to the chosen airport's step.
TEST_F(ParkingStepTest, AReevaluationBeforeTheChosenAirportIsLoadedKeepsItsControlsLocked) {
    box_.writeFile(myParkAirportsFile, "EDDF,A2\r\n");
    lf_readMyParkAirports();
    userAt({50.0333 + 0.2, 8.5706}, false, 3000);
    checkParkAirport(false);
    ASSERT_TRUE(deferredParkStart);
    expectParkingControls(false, "");

    gf_setTimeShift(60, false);
    for (const int c : {1215, 1230}) { // its two phases
        secondCounter = c;
        lf_every15Seconds();
    }
    expectParkingControls(false, "");
}

// The 20-minute renewal: locked from its first phase; its text (here: more parked live
// aircraft than wanted) stays and the controls stay locked through the 16-second check
// at c = 1232 while its parked traffic is awaited; the check after it has ended gives them
// back.
TEST_F(ParkingStepTest, TheRenewalKeepsItsControlsLockedWhileItsParkedTrafficIsAwaited) {
    stallParkedRequest(2);
    userAt({50.0333 + 0.0100, 8.5706}, true);
    checkParkAirport(true);
    finishParkedTrafficRequest();
    placeAll();
    gf_checkForParkAirportUpdates(false);
    expectParkingControls(true, "");

    // Two live aircraft parked at the other stands, where one is wanted.
    for (int i = 0; i < 2; ++i) {
        AircraftIdentity identity;
        identity.callsign = "BAW" + std::to_string(i);
        identity.hexid = 40000 + static_cast<std::uint32_t>(i);
        LiveAircraft& live = liveAcList.emplace_back(PositionSample{}, identity, 0.0);
        live.lifeState = LifeState::inSim;
        live.motionState = MotionState::parked;
        live.objectId = 400 + static_cast<std::uint32_t>(i);
        live.standId = 2 + i;
        live.parkedAt = gf_nowFileTime() - (10 + i) * 60 * 10000000LL; // file time counts 100 ns
    }
    for (const int c : {1200, 1215, 1230}) { // the request, then its two phases
        secondCounter = c;
        lf_every15Seconds();
    }
    const std::string excess = "Parking adjustments: 1 more live ac than wanted";
    gf_finishParkedTrafficRequest(); // a pass: the reply is not in
    expectParkingControls(false, excess);

    secondCounter = 1232;
    gf_checkForParkAirportUpdates(false);
    expectParkingControls(false, excess);

    finishParkedTrafficRequest();
    placeAll();
    gf_checkForParkAirportUpdates(false);
    expectParkingControls(true, "");
}

// The steps that drop a parked-traffic request while its reply stalls, as the user meets
// them: the park airport going out of sight, and a re-evaluation (here by a new time shift)
// whose own request replaces the waiting one. The pass that drops the request does not wait
// for its transfer to end; the dropped request's late end is never taken (its failure is
// not reported), and a new request is answered once the dropped one has ended.
TEST_F(ParkingStepTest, ADroppedParkedTrafficRequestIsNeverTaken) {
    const auto parkedOnA2 = nlohmann::json::array({{{"hex", "3c0101"}, {"lat", 50.0333 + 0.0009}, {"lon", 8.5706},
                                                     {"stand", "A2"}, {"type", "A320"}, {"registration", "D-AIUB"},
                                                     {"callsign", "DLH7"}, {"age_s", 600}}});
    stallParkedRequest(1, parkedOnA2, 2); // the first calculation's request of each case
    for (const bool outOfSight : {true, false}) {
        SCOPED_TRACE(outOfSight ? "out of sight" : "a re-evaluation's new request");
        userAt({50.0333 + 0.0100, 8.5706}, true);
        checkParkAirport(true);
        ASSERT_TRUE(gf_parkedTrafficRequestWaiting());
        box_.markLog();
        if (outOfSight) {
            userAt({50.0333 + 0.5, 8.5706}, false, 3000);
            gf_checkForParkAirportUpdates(false);
            EXPECT_TRUE(currentParkAirport.code.empty());
            EXPECT_FALSE(gf_parkedTrafficRequestWaiting());
        } else {
            gf_setTimeShift(60, false);
            for (const int c : {1215, 1230}) { // its two phases
                secondCounter = c;
                lf_every15Seconds();
            }
            EXPECT_TRUE(gf_parkedTrafficRequestWaiting()) << "the re-evaluation's own request";
            finishParkedTrafficRequest();
            placeAll();
            const auto onA2 = std::find_if(staticAcList.begin(), staticAcList.end(), [](const StaticAircraft& parked) {
                return parked.identity.registration == "D-AIUB";
            });
            ASSERT_NE(onA2, staticAcList.end()) << "the new request's parked traffic is placed";
        }
        gf_stopParkedTrafficAndWait(); // the dropped request has surely ended now
        gf_finishParkedTrafficRequest();
        const std::vector<std::string> lines = box_.logLinesSinceMark();
        EXPECT_FALSE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
            return line.find("curl parkedtraffic") != std::string::npos;
        })) << "the dropped request's failure is taken";
        gf_resetParkedAircraft();
    }
}

} // namespace
} // namespace kiv
