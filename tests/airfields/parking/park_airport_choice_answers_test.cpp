#include "airfields/parking/park_airport_choice.hpp"

#include "airfields/airportfiles/apf_locations.hpp"
#include "airfields/parking/park_airport_choice_fixture.hpp"
#include "airfields/parking/parking_state.hpp"
#include "core/downloader.hpp"
#include "core/transfer_limits.hpp"
#include "shared/parking_controls.hpp"
#include "support/live_traffic.hpp"
#include "support/motion_fixture.hpp"
#include "traffic/aircraft/ai_update.hpp"
#include "traffic/aircraft/aircraft_records.hpp"
#include "traffic/aircraft/live_lifecycle.hpp"
#include "traffic/aircraft/live_traffic_state.hpp"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>

namespace kiv {
namespace {

using test::ParkAirportChoiceTest;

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

    // Egelsbach is the park-airport list's only airport.
    void listEgelsbach() const {
        box_.writeFile(myParkAirportsFile, "EDFE\r\n");
        lf_readMyParkAirports();
    }

    // In the air 10 nm north of Egelsbach, within its range and height.
    static void tenMilesNorthOfEgelsbach() { userAt({egelsbach.lat + 10.0 / 60.0, egelsbach.lon}, false, 3000); }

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
    listEgelsbach();
    const ServerCase cases[] = {
        {"a server that answers", true, false},
        {"a server that stalls past the next check", true, true},
        {"a server without the file", false, false},
        {"a server that stalls, then says it has no such file", false, true},
    };
    for (const ServerCase& c : cases) {
        SCOPED_TRACE(c.what);
        serveEgelsbach(c.onServer, c.stalls);
        tenMilesNorthOfEgelsbach();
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
        passUntil([this] {
            return parkingActive || logged("User aircraft on the ground at EDFE, no airport file found") != 0;
        });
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

// In the air toward a listed airport whose file is only on a server that sends it at 20
// bytes a second, fast enough for the low-speed limit: the small file's own limit ends the
// probe, which then answers as a failed transfer does, with "not found" once and the
// transfer's problem line.
TEST_F(StockOnlyAirportTest, ATricklingServersFileEndsAtTheSmallFileLimit) {
    listEgelsbach();
    TransferLimits limits;
    limits.smallFileTotal_s = 2;
    gf_setTransferLimits(limits);
    const test::CannedServer trickle("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n<",
                                     std::chrono::milliseconds(50));
    const test::ScopedEnvironment base(downloadBaseVariable, trickle.baseUrl() + "downloads/");
    box_.markLog();
    tenMilesNorthOfEgelsbach();
    checkParkAirport(false);
    ASSERT_TRUE(deferredParkStart);
    waitForTheServersAnswer();
    checkParkAirport(false);
    EXPECT_EQ(logged("lf_readParkedFile EDFE not found"), 1);
    EXPECT_TRUE(currentParkAirport.code.empty());
    EXPECT_FALSE(deferredParkStart);
    const std::vector<std::string> lines = box_.logLinesSinceMark();
    const std::string failed = "===> transfer of " + trickle.baseUrl() + "downloads/" + served + " failed: " +
                               "Operation timed out after";
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [&](const std::string& line) { return line.starts_with(failed); }),
              1);
}

// While the load waits for a server that stalls, the park airport still goes out of sight:
// it is left, its wait and the probe of its file dropped, and the next check ends the
// parking step, giving its controls back.
TEST_F(StockOnlyAirportTest, AnAirportThatGoesOutOfSightWhileItsLoadWaitsIsLeft) {
    listEgelsbach();
    serveEgelsbach(true, true);
    tenMilesNorthOfEgelsbach();
    checkParkAirport(false);
    ASSERT_EQ(currentParkAirport.code, "EDFE");
    ASSERT_TRUE(deferredParkStart);
    ASSERT_TRUE(gf_stockProbeRunning());

    userAt({egelsbach.lat + 1.0, egelsbach.lon}, false, 3000);
    checkParkAirport(false);
    EXPECT_TRUE(currentParkAirport.code.empty());
    EXPECT_FALSE(deferredParkStart);
    EXPECT_FALSE(gf_stockProbeRunning()) << "the probe of the left airport's file is stopped";
    const std::vector<std::string> lines = box_.logLinesSinceMark();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("EDFE is out of sight (60.0 nm)") != std::string::npos;
    }));
    EXPECT_TRUE(parkingRunning);
    checkParkAirport(false);
    EXPECT_FALSE(parkingRunning) << "the step ended with its airport";
    EXPECT_TRUE(currentParkAirport.code.empty());
    downloads_.release(served);
}

// Between two airports whose files are only on a server that stalls, the choice measures
// both neighbours' stands, whose transfers fail; the one chosen takes its failed transfer
// for the server's answer: the server is asked about each file once, not again by the probe
// and a second measurement after it. The failure is not remembered: alone at the airport,
// the next choice asks the server again; and an answer the server gave holds against a
// later failed transfer.
TEST_F(StockOnlyAirportTest, BetweenTwoStockOnlyNeighboursOneChoiceAsksForEachFileOnce) {
    platform::remove("airports\\my_ORBX\\EDDF.xml");
    TransferLimits limits;
    limits.lowSpeedTime_s = 1;
    gf_setTransferLimits(limits);
    test::StalledServer stalled;
    std::optional<test::ScopedEnvironment> stalling;
    stalling.emplace(downloadBaseVariable, stalled.baseUrl() + "downloads/");
    const LatLon between{49.9930, 8.6140}; // 2.2 nm from EDFE, 2.9 nm from EDDF
    const std::string noFile = "User aircraft on the ground at EDFE, no airport file found";
    const std::string chosen = "User aircraft on the ground at EDFE";
    // A check's choice; the first check's goes on on the pass that has its answer, a later
    // check's at the check after the answer.
    const auto choose = [](bool firstCheck) {
        gf_checkForParkAirportUpdates(firstCheck);
        passUntil([] { return !gf_neighbourComparisonRunning() && !gf_stockProbeRunning(); });
        if (firstCheck)
            gf_takeParkAirportAnswers();
        else
            gf_checkForParkAirportUpdates(false);
    };
    box_.markLog();
    userAt(between, true);
    for (const long choice : {1, 2}) {
        SCOPED_TRACE(choice);
        choose(choice == 1);
        EXPECT_EQ(logged(noFile), choice);
        EXPECT_EQ(logged("Airport EDFE is closest, neighbour is EDDF"), choice);
        EXPECT_EQ(stalled.takeConnections(), 2);
    }

    stalling.reset();
    downloads_.serve(served, test::airportFileXml({{"airport_name", "Egelsbach"}, {"altitude", "386"}},
                                                  "<parkpos id=\"E1\" latitude=\"49.9614\" "
                                                  "longitude=\"8.6436\"/>"));
    userAt(egelsbach, true); // 5.2 nm from Frankfurt
    choose(false);
    EXPECT_EQ(logged(chosen), 1) << "alone at the airport, the server is asked again";
    gf_resetParkedAircraft();

    stalling.emplace(downloadBaseVariable, stalled.baseUrl() + "downloads/");
    userAt(between, true);
    choose(false);
    EXPECT_EQ(stalled.takeConnections(), 2);
    EXPECT_EQ(logged(chosen), 2) << "the server's answer holds against the failed transfer";
    EXPECT_EQ(logged(noFile), 2);
    EXPECT_EQ(currentParkAirport.code, "EDFE");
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
        for (LiveAircraft& aircraft : liveAcList)
            if (aircraft.lifeState == LifeState::buffered) updateLiveAc(aircraft);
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

// A flight standing at its gate waits for the stands a few seconds of the main loop at most:
// while the server stalls, it is created when its wait has lasted 500 passes, taxiing as a
// flight at an airport without stands does.
TEST_F(StandsComingTest, AFlightStandingAtItsGateWaitsNoLongerThanItsLimit) {
    serveEgelsbach(true, true);
    userAt({egelsbach.lat - 0.0030, egelsbach.lon}, true);
    gf_checkForParkAirportUpdates(true);
    report(0x400001, egelsbach, false, 0);
    const std::int32_t first = gf_tick();
    for (const std::int32_t passes : {0, 1, 250, 499}) {
        mainLoopPassCount = first + passes;
        trafficPass();
        EXPECT_TRUE(waits(liveAcList.front())) << "after " << passes << " passes";
    }
    mainLoopPassCount = first + 500;
    trafficPass();
    const LiveAircraft& flight = liveAcList.front();
    EXPECT_EQ(flight.lifeState, LifeState::creationQueued);
    EXPECT_EQ(flight.motionState, MotionState::taxi);
    EXPECT_EQ(flight.standId, 0);
    EXPECT_TRUE(gf_parkAirportStandsComing()) << "the server still stalls";
    downloads_.release(served);
}

// At the live limit a flight waiting for the stands clears no room: the live aircraft stay,
// and a farther flight finds none. Once the stands are in and it is created, it takes the
// room of the farthest.
TEST_F(StandsComingTest, AtTheLiveLimitAWaitingFlightClearsNoRoom) {
    const LatLon user{egelsbach.lat - 0.0030, egelsbach.lon};
    const int maxLiveBefore = MAX_LIVE.current;
    MAX_LIVE.current = 2;
    mainUserBlock.latitude = user.lat;
    mainUserBlock.longitude = user.lon;
    const auto inSimWest = [&](std::uint32_t hexid, double distance_nm) {
        AircraftIdentity identity;
        identity.hexid = hexid;
        identity.callsign = "DLH" + std::to_string(hexid);
        LiveAircraft& aircraft = liveAcList.emplace_back(PositionSample{}, identity, 0);
        const LatLon at = test::offsetPos(user, 270, distance_nm * 1852);
        aircraft.latitude = at.lat;
        aircraft.longitude = at.lon;
        aircraft.lifeState = LifeState::inSim;
        aircraft.objectId = hexid;
    };
    serveEgelsbach(true, true);
    userAt(user, true);
    gf_checkForParkAirportUpdates(true);
    inSimWest(0x400030, 30);
    inSimWest(0x400020, 20);
    report(0x400001, egelsbach, false, 0); // standing at stand E1
    trafficPass();
    trafficPass();
    ASSERT_TRUE(waits(liveAcList[2]));
    EXPECT_EQ(liveAcList[0].lifeState, LifeState::inSim) << "the one at 30 nm stays";
    EXPECT_EQ(liveAcList[1].lifeState, LifeState::inSim);

    report(0x400050, test::offsetPos(user, 270, 50 * 1852.0), true, 250);
    trafficPass();
    EXPECT_TRUE(liveAcList[3].eraseAtEndOfTick) << "the one at 50 nm finds no room";
    EXPECT_EQ(liveAcList[0].lifeState, LifeState::inSim);

    passUntilTheStandsAreIn();
    expectParkedOnE1(liveAcList[2]);
    EXPECT_EQ(liveAcList[0].lifeState, LifeState::removing) << "the farthest gives way";
    EXPECT_EQ(liveAcList[1].lifeState, LifeState::inSim);
    MAX_LIVE.current = maxLiveBefore;
}

// In the air, 10 nm from Egelsbach, the listed airport chosen at one check and loaded at the
// next: a flight standing at its gate while the file is read waits for its stands too.
TEST_F(StandsComingTest, AFlightStandingAtTheAirportChosenInTheAirWaitsWhileItsFileIsRead) {
    listEgelsbach();
    serveEgelsbach(true, false);
    tenMilesNorthOfEgelsbach();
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

} // namespace
} // namespace kiv
