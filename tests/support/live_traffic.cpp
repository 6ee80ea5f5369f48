#include "support/live_traffic.hpp"

#include "aircraftdata/aircraft_identity.hpp"
#include "aircraftdata/dbase.hpp"
#include "aircraftdata/livery_data.hpp"
#include "aircraftdata/livery_index.hpp"
#include "aircraftdata/livery_matching.hpp"
#include "app/main_loop.hpp"
#include "core/main_loop_state.hpp"
#include "core/parameters/parameter_table.hpp"
#include "traffic/aircraft/ai_update.hpp"
#include "traffic/aircraft/live_traffic_state.hpp"
#include "traffic/aircraft/traffic_radius.hpp"
#include "traffic/realtraffic/rt_api_client.hpp"
#include "traffic/realtraffic/traffic_handover.hpp"
#include "traffic/simlink/flight_plans.hpp"
#include "traffic/simlink/sim_queues.hpp"

#include <gtest/gtest.h>

#include <tuple>

namespace kiv::test {

LiveTrafficFixture::LiveTrafficFixture() {
    installLiveTrafficData();
    gf_clearLiveTraffic();
    gf_reserveAcContainers();
    mainLoopPassCount = 0;
    trafficRadiusM = 100000;
    gf_createFlightPlanFolder();
    gf_setMainLoopRunning(true);
}

LiveTrafficFixture::~LiveTrafficFixture() {
    gf_setMainLoopRunning(false);
    gf_clearLiveTraffic();
    clearLiveTrafficData();
    // Back to the default, so that a limit changed by one test does not reach the next.
    MAX_LIVE.current = MAX_LIVE.defaultValue;
}

void LiveTrafficFixture::start(const platform::sim::Scenario& scenario) {
    connect(scenario);
    userBlock();
}

void LiveTrafficFixture::handOver(std::vector<TrafficRecord> batch) {
    // The batch must be in the reader first: handOverBatch is given only the delay.
    trafficReader.batch = std::move(batch);
    trafficReader.handOverBatch(liveBatchDelay_s);
}

void LiveTrafficFixture::passes(int count) {
    for (int i = 0; i < count; ++i) {
        gf_updateAI();
        // A failed ASSERT_TRUE leaves only this method; the calling test runs on unless it checks
        // for the failure.
        ASSERT_TRUE(world().tick());
    }
}

void LiveTrafficFixture::passUntil(std::int32_t tick) {
    while (mainLoopPassCount.load() < tick) {
        gf_updateAI();
        ASSERT_TRUE(world().tick());
    }
}

// Appending lets several flights share a reply: with firstTick 500 the third report joins whatever
// is already set for tick 2500.
void LiveTrafficFixture::schedule(const std::vector<TrafficRecord>& reports, std::int32_t firstTick) {
    for (std::size_t i = 0; i < reports.size(); ++i)
        replies_[firstTick + static_cast<std::int32_t>(1000 * i)].push_back(reports[i]);
}

void LiveTrafficFixture::handOverDueReply() {
    // Only an entry for exactly the current tick is found; one scheduled for a tick already passed
    // stays in the map.
    const auto reply = replies_.find(mainLoopPassCount.load());
    if (reply == replies_.end()) return;
    handOver(reply->second);
    replies_.erase(reply);
}

void LiveTrafficFixture::flyUntil(std::int32_t tick, bool quiet) {
    while (mainLoopPassCount.load() < tick) {
        handOverDueReply();
        gf_updateAI();
        if (!quiet) {
            ASSERT_TRUE(world().tick());
        }
    }
    if (quiet) {
        ASSERT_TRUE(world().settle());
    }
}

// Scheduled replies are not handed over here, so one due before the end of the stretch is missed.
void LiveTrafficFixture::quietUntil(std::int32_t tick) {
    while (mainLoopPassCount.load() < tick) gf_updateAI();
    ASSERT_TRUE(world().settle());
}

void LiveTrafficFixture::flyMainLoopUntil(std::int32_t tick) {
    if (!secondTicksAsked_) {
        gf_requestSecondTick();
        secondTicksAsked_ = true;
    }
    while (mainLoopPassCount.load() < tick) {
        handOverDueReply();
        ASSERT_TRUE(lf_workSKVN());
        ASSERT_TRUE(world().tick());
    }
}

StaticAircraft& LiveTrafficFixture::queueStatic(const FlightInfo& info, LatLon position) {
    AircraftIdentity identity = gf_makeAircraftIdentity(info);
    // Raised before use, so the first static aircraft gets hexid 9001.
    identity.hexid = ++staticSerial_;
    identity.liveryTitle = info.airline + " " + info.type;
    StaticAircraft& parked = staticAcList.emplace_back(identity, 0, position, 0.0, false);
    parked.lifeState = LifeState::creationQueued;
    CreateRequest request;
    request.initialPosition = {position.lat, position.lon, 0, 0, 0, 0, 1, 0};
    request.callsign = identity.callsign;
    request.liveryTitle = identity.liveryTitle;
    request.hexid = identity.hexid;
    staticCreationQueue.push_back(request);
    return parked;
}

} // namespace kiv::test
