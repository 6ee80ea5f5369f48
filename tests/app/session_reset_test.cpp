/*
 * Checks that the state a session leaves in global variables does not reach the next one. The
 * first two tests fill the parking side and the traffic side with values unlike the fresh ones,
 * call gf_resetSessionState and compare each with its starting value. The last test covers the
 * handover of seen callsigns and hex ids from the traffic reader to the parking code.
 */
#include "app/session_reset.hpp"

#include "airfields/airportfiles/apf_info.hpp"
#include "airfields/parking/park_airport.hpp"
#include "airfields/parking/park_position.hpp"
#include "airfields/parking/parking_state.hpp"
#include "airfields/parking/seen_live_traffic.hpp"
#include "aircraftdata/livery_matching.hpp"
#include "shared/parking_controls.hpp"
#include "support/program_sandbox.hpp"
#include "traffic/realtraffic/traffic_handover.hpp"
#include "traffic/simlink/sim_notice.hpp"
#include "traffic/realtraffic/rt_api_client.hpp"
#include "ui/commands.hpp"
#include "shared/main_window.hpp"

#include <cmath>

#include <gtest/gtest.h>

namespace kiv {
namespace {

TEST(SessionReset, TheParkAirportsStateGoesBackToAFreshStart) {
    test::ProgramSandbox box;
    gf_setParkAirport("EDDF", {50, 8}, 364);
    trafficReader.parkElevation = 364;
    parkPositions.emplace_back("A1", std::vector<ParkPosOption>{}, 50, 8, 0, 20, false, false, false);
    apfInfo.airport_name = "Frankfurt";
    apfInfo.publisher = "stock";
    apfInfo.learnedPath = "airports\\learned\\stock\\EDDF.xml";
    standUpdateCount = 4;
    parkingRunning = true;
    mainWindow.liveCount = 3;
    mainWindow.parkedStaticCount = 2;
    gf_resetSessionState();
    const ParkAirportSnapshot airport = gf_parkAirportSnapshot();
    EXPECT_EQ(airport.icao, "");
    EXPECT_EQ(airport.position.lat, 0);
    EXPECT_EQ(airport.elevationFt, 0);
    EXPECT_FALSE(trafficReader.parkElevation.has_value());
    EXPECT_TRUE(parkPositions.empty());
    EXPECT_EQ(apfInfo.airport_name, "");
    EXPECT_EQ(apfInfo.publisher, "");
    EXPECT_EQ(apfInfo.learnedPath, "");
    // Not set above: the fresh value is -1, not 0, so a reset that merely zeroed the record would
    // fail here.
    EXPECT_EQ(apfInfo.altitude, -1);
    EXPECT_EQ(standUpdateCount.load(), 0u);
    EXPECT_FALSE(parkingRunning);
    EXPECT_EQ(mainWindow.liveCount.load(), 0u);
    EXPECT_EQ(mainWindow.parkedStaticCount.load(), 0u);
}

// The traffic side: without this a restart would hand stale records and notices to the
// next session's main loop.
TEST(SessionReset, TheTrafficQueuesGoBackToAFreshStart) {
    test::ProgramSandbox box;
    {
        // The lock ends with this block, before the reset runs, so the reset is free to take the
        // mutex itself.
        const std::lock_guard lock(trafficHandOverMutex);
        trafficSlot.resize(3);
        mainLoopRunning = true;
        mainLoopStarted = true;
    }
    gf_postSimNotice(SimNotice{});
    qnhForMotion = 1003;
    gf_addUnmatchedFlight("DLH4AB A320");
    gf_resetSessionState();
    {
        const std::lock_guard lock(trafficHandOverMutex);
        EXPECT_TRUE(trafficSlot.empty());
        EXPECT_FALSE(mainLoopRunning);
        EXPECT_FALSE(mainLoopStarted);
    }
    {
        const std::lock_guard lock(noticeMutex);
        EXPECT_TRUE(noticeQueue.empty());
    }
    // The fresh value is 1013, not zero.
    EXPECT_EQ(qnhForMotion.load(), 1013);
    EXPECT_FALSE(gf_isUnmatchedFlight("DLH4AB A320"));
}

TEST(SeenLiveTraffic, TheReadersNotesReplaceTheParkingCodesSets) {
    // Old entries that the reader has not noted again, to show that the sets are replaced and not
    // merged.
    seenLiveCallsigns = {"OLD1"};
    seenLiveHexids = {1};
    trafficReader.collectSeen = true;
    trafficReader.seenCallsigns = {"DLH2", "KLM1"};
    trafficReader.seenHexIds = {0x3C0000, 0x484000};
    lf_refreshSeenLiveTraffic();
    // The refresh itself turns the flag off.
    EXPECT_FALSE(trafficReader.collectSeen);
    EXPECT_EQ(seenLiveCallsigns, (std::set<std::string>{"DLH2", "KLM1"}));
    EXPECT_EQ(seenLiveHexids, (std::set<std::uint32_t>{0x3C0000, 0x484000}));
    // Nothing was noted since the first call, so the second one leaves both sets empty: notes are
    // handed over once and not kept for later.
    lf_refreshSeenLiveTraffic();
    EXPECT_TRUE(seenLiveCallsigns.empty());
    EXPECT_TRUE(seenLiveHexids.empty());
}

} // namespace
} // namespace kiv
