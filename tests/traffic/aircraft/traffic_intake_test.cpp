/*
 * Feeds made-up traffic records to the intake and checks what reaches liveAcList: a new aircraft,
 * one more sample on a known one, or nothing. The first test goes the whole way, from a batch in
 * trafficReader through handOverBatch to lf_handleUdpMessages; the others pass single records
 * straight to lf_processTrafficRecord through take(). The list, the tick count and the parameters
 * are globals, so the fixture resets them around each test, and the table tests clear the list
 * again for each case.
 */
#include "traffic/aircraft/traffic_intake.hpp"

#include "airfields/parking/park_airport_choice.hpp"
#include "core/log.hpp"
#include "core/main_loop_state.hpp"
#include "core/parameters/parameter_table.hpp"
#include "support/live_traffic.hpp"
#include "support/sandbox.hpp"
#include "traffic/aircraft/ai_update.hpp"
#include "traffic/realtraffic/rt_api_client.hpp"
#include "traffic/realtraffic/traffic_handover.hpp"

#include <gtest/gtest.h>

namespace kiv {
namespace {

using test::Report;

constexpr double t0 = 1700000000;

class TrafficIntakeTest : public ::testing::Test {
protected:
    TrafficIntakeTest() {
        gf_openLogFile();
        test::installLiveTrafficData();
        gf_clearLiveTraffic();
        mainLoopPassCount = 1000;
    }
    ~TrafficIntakeTest() override {
        gf_clearLiveTraffic();
        gf_setMainLoopRunning(false);
        // The test of types and categories switches this off; left that way, later tests would get
        // no new helicopters.
        HELICOPTERS.current = true;
        test::clearLiveTrafficData();
        gf_closeLogFile();
    }

    static void take(TrafficRecord record) { lf_processTrafficRecord(record); }

    // As a member, the sandbox is built before the constructor's body runs and destroyed after the
    // destructor's, so the log file is opened and closed while it exists.
    test::Sandbox box_;
};

// A live reply is taken two records a pass, the last first, each due 30 s after the hand-over.
TEST_F(TrafficIntakeTest, ALiveReplyIsTakenTwoRecordsAPass) {
    gf_setMainLoopRunning(true);
    trafficReader.batch = {test::trafficRecord(0x400001, "DLH1", "A320", {50, 8, 5000, 250, 90}, t0),
                           test::trafficRecord(0x400002, "DLH2", "A321", {50, 9, 5000, 250, 90}, t0 + 1),
                           test::trafficRecord(0x400003, "DLH3", "A320", {50, 10, 5000, 250, 90}, t0 + 2)};
    trafficReader.handOverBatch(liveBatchDelay_s);
    lf_handleUdpMessages();
    ASSERT_EQ(liveAcList.size(), 2u);
    EXPECT_EQ(liveAcList[0].identity.callsign, "DLH3");
    EXPECT_EQ(liveAcList[1].identity.callsign, "DLH2");
    // A second is 100 ticks: the pass count 1000, 3000 ticks for the 30 s, and 100 more because
    // this report is one second newer than the middle one. DLH1, one second older, is due at 3900.
    EXPECT_EQ(liveAcList[0].samples.front().dueTick, 1000 + 3000 + 100);
    lf_handleUdpMessages();
    ASSERT_EQ(liveAcList.size(), 3u);
    EXPECT_EQ(liveAcList[2].samples.front().dueTick, 1000 + 3000 - 100);
    // Stored in radians per tick: 7 degrees are 0.12217 rad, divided by the 100 ticks of a second.
    EXPECT_EQ(liveAcList[2].identity.turnRate, 0.0012217304763960306); // a large aircraft's 7 degrees a second
}

// A new flight reported within 120 ft of the park airport's elevation below 10000 ft is not
// taken: a report of an aircraft on the ground with a barometric altitude.
TEST_F(TrafficIntakeTest, ANewFlightAtTheParkAirportsElevationIsLeftOut) {
    struct Case {
        double altitude_ft;
        bool parkAirport;
        bool taken;
    };
    // The limit itself is still refused: with the elevation at 364 ft, 244 and 484 ft are left
    // out, while 243 and 485 ft are taken. Without a park airport even 364 ft is taken.
    const Case cases[] = {{364 + 120, true, false}, {364 + 121, true, true}, {364 - 120, true, false},
                          {364 - 121, true, true},  {364, false, true}};
    std::uint32_t hex = 0x400001;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.altitude_ft);
        currentParkAirport = {};
        if (c.parkAirport) {
            currentParkAirport.code = "EDDF";
            currentParkAirport.alt = 364;
        }
        gf_clearLiveTraffic();
        take(test::trafficRecord(hex++, "DLH1", "A320", {50, 8, c.altitude_ft, 250, 90}, t0));
        EXPECT_EQ(liveAcList.size(), c.taken ? 1u : 0u);
    }
    // The fixture does not reset the park airport, so the test does. The checks above are EXPECTs,
    // which let it get here even after a failure.
    currentParkAirport = {};
}

// Whether a second report of a flight becomes a sample: too soon, a speed jump, or a
// straight steady track thinned to 450 m in the air and 20 m on the ground.
TEST_F(TrafficIntakeTest, ReportsTooSoonOrOnASteadyTrackAreThinned) {
    struct Case {
        const char* what;
        Report first, second;
        double dt;
        bool taken;
    };
    const Report air{50, 8, 5000, 240, 90, true};
    const Report ground{50, 8, 364, 10, 90, false};
    const auto moved = [](Report r, double dLon, double speed, double track) {
        r.lon += dLon;
        r.groundSpeed_kt = speed;
        r.track_deg = track;
        return r;
    };
    // The distance that counts is speed times time, not the gap between the positions, which is
    // about 715 m in the air rows. At 240 kt 3 s make 370 m and 4 s make 494 m, on either side of
    // 450 m; at 10 kt they make 15.4 m and 20.6 m, on either side of 20 m. A standing aircraft
    // covers nothing, so time alone lets its report in, somewhere between 14 and 16 s.
    const Case cases[] = {
        {"1 s later", air, moved(air, 0.01, 240, 95), 1.0, false},
        {"1.1 s later", air, moved(air, 0.01, 240, 95), 1.1, true},
        {"air, steady, 3 s", air, moved(air, 0.01, 240, 90.5), 3, false},
        {"air, steady, 4 s", air, moved(air, 0.01, 240, 90.5), 4, true},
        {"air, turning, 3 s", air, moved(air, 0.01, 240, 92), 3, true},
        {"speed jump", moved(ground, 0, 20, 90), moved(ground, 0.01, 250, 90), 10, false},
        {"ground, steady, 3 s", ground, moved(ground, 0.001, 10, 91), 3, false},
        {"ground, steady, 4 s", ground, moved(ground, 0.001, 10, 91), 4, true},
        {"ground, fast, 3 s", moved(ground, 0, 35, 90), moved(ground, 0.001, 35, 90), 3, true},
        {"standing, 14 s", moved(ground, 0, 0, 90), moved(ground, 0.001, 0, 90), 14, false},
        {"standing, 16 s", moved(ground, 0, 0, 90), moved(ground, 0.001, 0, 90), 16, true},
    };
    for (const Case& c : cases) {
        gf_clearLiveTraffic();
        take(test::trafficRecord(0x400001, "DLH1", "A320", c.first, t0));
        take(test::trafficRecord(0x400001, "DLH1", "A320", c.second, t0 + c.dt));
        ASSERT_EQ(liveAcList.size(), 1u) << c.what;
        EXPECT_EQ(liveAcList[0].samples.size(), c.taken ? 2u : 1u) << c.what;
    }
}

TEST_F(TrafficIntakeTest, TypesAreCompletedFromTheRegistrationAndCategoriesFiltered) {
    TrafficRecord noType = test::trafficRecord(0x400001, "DLH1", "", {50, 8, 5000, 250, 90}, t0);
    noType.registration = "X-UNKNOWN";
    take(noType);
    EXPECT_TRUE(liveAcList.empty());

    TrafficRecord unknownType = test::trafficRecord(0x400002, "DLH2", "A32N", {50, 8, 5000, 250, 90}, t0);
    unknownType.registration = "D-AIZZ";
    take(unknownType);
    ASSERT_EQ(liveAcList.size(), 1u);
    EXPECT_EQ(liveAcList[0].identity.type, "A320");
    EXPECT_EQ(liveAcList[0].identity.secondCallsign, "DLH2");

    // The same flight under another hexid is ignored.
    take(test::trafficRecord(0x400003, "DLH2", "A320", {50, 8.1, 5000, 250, 90}, t0 + 10));
    EXPECT_EQ(liveAcList.size(), 1u);

    // No new helicopters, but one known already goes on taking reports.
    take(test::trafficRecord(0x400004, "HELI1", "R44", {50, 9, 1000, 90, 90}, t0));
    HELICOPTERS.current = false;
    take(test::trafficRecord(0x400004, "HELI1", "R44", {50, 9.01, 1000, 90, 90}, t0 + 10));
    take(test::trafficRecord(0x400005, "HELI2", "R44", {50, 9, 1000, 90, 90}, t0));
    // The two are DLH2 and HELI1; HELI2 was refused. New aircraft go to the end, so index 1 is
    // HELI1.
    ASSERT_EQ(liveAcList.size(), 2u);
    EXPECT_EQ(liveAcList[1].samples.size(), 2u);
}

// A buffered aircraft takes the names and route of newer reports; a report beyond 201 samples removes it.
TEST_F(TrafficIntakeTest, ABufferedAircraftTakesNewNamesAndEndsAtTwoHundredSamples) {
    Report at{50, 8, 5000, 250, 90, true};
    take(test::trafficRecord(0x400001, "DLH1", "A320", at, t0));
    TrafficRecord renamed = test::trafficRecord(0x400001, "DLH1X", "A320", test::reportAlong(at, 0.7), t0 + 10);
    renamed.origin = "EDDF";
    renamed.destination = "KJFK";
    take(renamed);
    ASSERT_EQ(liveAcList.size(), 1u);
    EXPECT_EQ(liveAcList[0].identity.callsign, "DLH1X");
    EXPECT_EQ(liveAcList[0].identity.routeText(), "EDDF->KJFK");
    // Reports 0 and 1 are already in, so the 199 of this loop bring the count to 201, the most an
    // aircraft may hold.
    for (int i = 2; i <= 200; ++i)
        take(test::trafficRecord(0x400001, "DLH1X", "A320", test::reportAlong(at, 0.7 * i), t0 + 10 * i));
    EXPECT_EQ(liveAcList[0].samples.size(), 201u);
    EXPECT_FALSE(liveAcList[0].eraseAtEndOfTick);
    take(test::trafficRecord(0x400001, "DLH1X", "A320", test::reportAlong(at, 0.7 * 201), t0 + 2010));
    // Going over the limit only sets a flag: the aircraft is still in the list when this line
    // reads it.
    EXPECT_TRUE(liveAcList[0].eraseAtEndOfTick);
}

} // namespace
} // namespace kiv
