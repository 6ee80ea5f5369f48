#include "traffic/aircraft/ai_update.hpp"

#include "airfields/parking/park_position.hpp"
#include "airfields/parking/parking_lists.hpp"
#include "core/log.hpp"
#include "core/main_loop_state.hpp"
#include "support/live_traffic.hpp"
#include "support/sandbox.hpp"
#include "traffic/aircraft/aircraft_records.hpp"
#include "traffic/aircraft/live_traffic_state.hpp"
#include "traffic/simlink/sim_link_state.hpp"
#include "traffic/simlink/sim_queues.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace kiv {
namespace {

// The pacing of one pass, without a simulator: what the pass hands to the simulator link.
class AiUpdatePacing : public ::testing::Test {
protected:
    AiUpdatePacing() {
        gf_openLogFile();
        test::installLiveTrafficData();
        gf_clearLiveTraffic();
        simLinkBroken = true;
        gf_resetSimQueues();
        mainLoopPassCount = 0;
    }
    ~AiUpdatePacing() override {
        gf_clearLiveTraffic();
        gf_resetSimQueues();
        simLinkBroken = false;
        test::clearLiveTrafficData();
        gf_closeLogFile();
    }

    // "tick callsign" of every creation handed to the link during the passes up to `tick`.
    std::vector<std::string> releasedUntil(std::int32_t tick) {
        std::vector<std::string> released;
        while (mainLoopPassCount.load() < tick) {
            const std::int32_t now = mainLoopPassCount.load();
            gf_updateAI();
            const std::lock_guard lock(simConnectMutex);
            for (const CreateRequest& request : creationQueue) released.push_back(fmt::format("{} {}", now, request.callsign));
            creationQueue.clear();
        }
        return released;
    }

    static CreateRequest request(const std::string& callsign, std::uint32_t hexid) {
        CreateRequest result;
        result.callsign = callsign;
        result.hexid = hexid;
        return result;
    }

    test::Sandbox box_;
};

TEST_F(AiUpdatePacing, LiveCreationsGoFirstOnePerFiftyTicks) {
    liveCreationQueue = {request("L1", 20001), request("L2", 20002)};
    staticCreationQueue = {request("S1", 1), request("S2", 2), request("S3", 3)};
    EXPECT_EQ(releasedUntil(260),
              (std::vector<std::string>{"0 L1", "50 L2", "100 S1", "150 S2", "200 S3"}));
}

// Three aircraft spawned in one pass become requests in that pass and the two after it,
// the last spawned first; an aircraft gone meanwhile gets none.
TEST_F(AiUpdatePacing, SpawnedAircraftBecomeRequestsOnePerPass) {
    for (std::uint32_t i = 1; i <= 4; ++i) {
        AircraftIdentity identity;
        identity.callsign = fmt::format("DLH{}", i);
        identity.hexid = 20000 + i;
        liveAcList.emplace_back(PositionSample{}, identity, 0);
        liveAcList.back().lifeState = LifeState::creationQueued;
        spawnList.push_back(20000 + i);
    }
    liveAcList.erase(liveAcList.begin()); // DLH1 went before its request was made
    mainLoopPassCount = 1;
    gf_updateAI();
    EXPECT_EQ(liveCreationQueue.size(), 1u);
    gf_updateAI();
    gf_updateAI();
    gf_updateAI();
    ASSERT_EQ(liveCreationQueue.size(), 3u);
    EXPECT_EQ(liveCreationQueue[0].callsign, "DLH4");
    EXPECT_EQ(liveCreationQueue[1].callsign, "DLH3");
    EXPECT_EQ(liveCreationQueue[2].callsign, "DLH2");
    EXPECT_TRUE(spawnList.empty());
}

// The lists of the traffic and the parking have room for a busy airport from the start, so
// that the first passes do not reallocate them.
TEST(AiContainers, RoomIsReservedForABusyAirport) {
    gf_reserveAcContainers();
    const std::pair<std::size_t, std::size_t> capacities[] = {
        {liveAcList.capacity(), 512},    {staticAcList.capacity(), 256},   {parkPositions.capacity(), 512},
        {parkCandidates.capacity(), 512}, {keptStatics.capacity(), 256},  {staticRemovals.capacity(), 256},
        {liveStayers.capacity(), 64},
    };
    for (std::size_t i = 0; i < std::size(capacities); ++i)
        EXPECT_GE(capacities[i].first, capacities[i].second) << "list " << i;
}

} // namespace
} // namespace kiv
