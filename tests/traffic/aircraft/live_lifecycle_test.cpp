#include "traffic/aircraft/live_lifecycle.hpp"

#include "aircraftdata/livery_matching.hpp"
#include "core/log.hpp"
#include "core/main_loop_state.hpp"
#include "core/parameters/parameter_table.hpp"
#include "support/live_traffic.hpp"
#include "support/sandbox.hpp"
#include "traffic/aircraft/ai_update.hpp"
#include "traffic/aircraft/live_traffic_state.hpp"
#include "traffic/simlink/sim_ids.hpp"
#include "traffic/simlink/sim_link_state.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace kiv {
namespace {

class LiveLifecycleTest : public ::testing::Test {
protected:
    LiveLifecycleTest() {
        gf_openLogFile();
        test::installLiveTrafficData();
        gf_clearLiveTraffic();
        userOnGround = true;
        mainUserBlock = {};
        mainUserBlock.latitude = 10; // far from every flight here
    }
    ~LiveLifecycleTest() override {
        gf_clearLiveTraffic();
        test::clearLiveTrafficData();
        const std::lock_guard lock(simConnectMutex);
        eventQueue.clear();
        gf_closeLogFile();
    }

    // A buffered aircraft whose samples lie 0.01 degrees apart to the east, due 1000 ticks apart.
    static LiveAircraft& buffered(std::vector<std::pair<bool, double>> airborneAndSpeed, std::string callsign = "DLH1",
                                  std::string registration = "D-AIZZ") {
        AircraftIdentity identity;
        identity.callsign = std::move(callsign);
        identity.registration = std::move(registration);
        identity.type = "A320";
        identity.hexid = 0x400001;
        identity.category = AircraftCategory::large;
        std::deque<PositionSample> samples;
        for (std::size_t i = 0; i < airborneAndSpeed.size(); ++i) {
            PositionSample s;
            s.latitude = 50;
            s.longitude = 8 + 0.01 * static_cast<double>(i);
            s.airborne = airborneAndSpeed[i].first;
            s.groundSpeed = airborneAndSpeed[i].second;
            s.altitude = s.airborne ? 5000 : 364;
            s.dueTick = 1000 * static_cast<std::int32_t>(i + 1);
            samples.push_back(s);
        }
        liveAcList.emplace_back(samples.front(), identity, 1700000000);
        liveAcList.back().samples = samples;
        return liveAcList.back();
    }

    static bool updateAt(std::int32_t tick) {
        mainLoopPassCount = tick;
        return updateLiveAc(liveAcList.back());
    }

    test::Sandbox box_;
};

// Airborne and standing flights are considered 100 ticks before their first report is due,
// moving ones on the ground 300 ticks before.
TEST_F(LiveLifecycleTest, ASpawnWaitsUntilTheFirstReportIsNearlyDue) {
    struct Case {
        const char* what;
        bool airborne;
        double speed;
        std::int32_t firstTick;
    };
    const Case cases[] = {{"airborne", true, 250, 900}, {"taxiing", false, 15, 700}, {"standing", false, 0, 900}};
    for (const Case& c : cases) {
        gf_clearLiveTraffic();
        buffered({{c.airborne, c.speed}, {c.airborne, c.speed}});
        updateAt(c.firstTick - 1);
        EXPECT_EQ(liveAcList.back().lifeState, LifeState::buffered) << c.what;
        updateAt(c.firstTick);
        EXPECT_EQ(liveAcList.back().lifeState, LifeState::creationQueued) << c.what;
        EXPECT_EQ(liveAcList.back().identity.liveryTitle, "DLH A320") << c.what;
        EXPECT_EQ(liveAcList.back().motionState, c.airborne ? MotionState::airborne : MotionState::taxi) << c.what;
    }
    EXPECT_EQ(spawnList.size(), 1u);
}

TEST_F(LiveLifecycleTest, BufferedAircraftThatCannotBeSpawned) {
    buffered({{true, 250}});
    EXPECT_TRUE(updateAt(900)); // a single sample

    gf_clearLiveTraffic();
    buffered({{false, 150}, {true, 160}, {true, 170}}); // taking off: its ground sample goes
    EXPECT_FALSE(updateAt(700));
    EXPECT_EQ(liveAcList.back().samples.size(), 2u);
    EXPECT_EQ(liveAcList.back().lifeState, LifeState::buffered);
    updateAt(1900);
    EXPECT_EQ(liveAcList.back().lifeState, LifeState::creationQueued);

    gf_clearLiveTraffic();
    buffered({{true, 250}, {true, 250}}, "", "");
    EXPECT_TRUE(updateAt(900)); // neither callsign nor registration

    gf_clearLiveTraffic();
    buffered({{true, 250}, {true, 250}}, "", "D-AIZZ");
    updateAt(900);
    EXPECT_EQ(liveAcList.back().identity.callsign, "D-AIZZ");
    EXPECT_EQ(liveAcList.back().identity.airline, "DLH");
    EXPECT_EQ(liveAcList.back().lifeState, LifeState::creationQueued);

    gf_clearLiveTraffic();
    buffered({{true, 250}, {true, 250}}, "XYZ1", ""); // no registration: a private flight without livery
    EXPECT_TRUE(updateAt(900));
    EXPECT_TRUE(gf_isUnmatchedFlight("PVT A320 "));
}

// With eleven creations waiting, a new aircraft waits; one created before does not.
TEST_F(LiveLifecycleTest, ALongCreationQueueHoldsBackNewAircraftOnly) {
    liveCreationQueue.resize(11);
    buffered({{true, 250}, {true, 250}, {true, 250}});
    updateAt(900);
    EXPECT_EQ(liveAcList.back().lifeState, LifeState::buffered);
    EXPECT_EQ(liveAcList.back().samples.size(), 2u);
    liveAcList.back().motionState = MotionState::airborne;
    updateAt(1900);
    EXPECT_EQ(liveAcList.back().lifeState, LifeState::creationQueued);
}

TEST_F(LiveLifecycleTest, TheStartStateComesFromTheFrontSample) {
    LiveAircraft& aircraft = buffered({{true, 250}, {true, 250}});
    aircraft.samples.front().verticalRate = 1200;
    aircraft.samples.front().bank = 0.1;
    updateAt(900);
    const LiveAircraft& spawned = liveAcList.back();
    EXPECT_NEAR(spawned.pitch, (-3 - 1200.0 / 600 * 2.2) * degreesToRadians, 1e-12);
    EXPECT_NEAR(spawned.heading, pi / 2, 0.01); // toward the second sample, east
    EXPECT_EQ(spawned.bank, 0.1);
    EXPECT_EQ(spawned.verticalSpeed, 20);
    EXPECT_EQ(spawned.headingStep, 0);
}

std::vector<std::string> takeEvents() {
    const std::lock_guard lock(simConnectMutex);
    std::vector<std::string> events;
    for (const SimEvent& event : eventQueue) events.push_back(fmt::format("{} {}", event.eventId, event.value));
    eventQueue.clear();
    return events;
}

TEST_F(LiveLifecycleTest, TheSetUpOnTheGroundDependsOnTheStart) {
    NAV_LIGHTS_WHILE_PARKED.current = false;
    LiveAircraft& parked = buffered({{false, 0}, {false, 0}});
    parked.motionState = MotionState::parked;
    parked.objectId = 10;
    afterSpawn(parked);
    const std::vector<std::string> parkedEvents = {
        fmt::format("{} 0", simid::spoilers),     fmt::format("{} 0", simid::engineAutoShutdown),
        fmt::format("{} 0", simid::navLights),    fmt::format("{} 0", simid::beaconLights),
        fmt::format("{} 0", simid::landingLights), fmt::format("{} 0", simid::taxiLights),
        fmt::format("{} 0", simid::strobes),      fmt::format("{} 1", simid::logoLights),
        fmt::format("{} 1", simid::cabinLights),  fmt::format("{} 0", simid::throttle),
        fmt::format("{} 0", simid::flaps)};
    EXPECT_EQ(takeEvents(), parkedEvents);
    EXPECT_EQ(parked.lifeState, LifeState::inSim);

    LiveAircraft& taxiing = buffered({{false, 15}, {false, 15}});
    taxiing.motionState = MotionState::taxi;
    afterSpawn(taxiing);
    const auto events = takeEvents();
    EXPECT_EQ(events[1], fmt::format("{} 0", simid::engineAutoStart));
    EXPECT_EQ(events[3], fmt::format("{} 1", simid::beaconLights));
    EXPECT_EQ(events[5], fmt::format("{} 1", simid::taxiLights));
    EXPECT_EQ(events.back(), fmt::format("{} 3072", simid::flaps));
    NAV_LIGHTS_WHILE_PARKED.current = NAV_LIGHTS_WHILE_PARKED.defaultValue;
}

} // namespace
} // namespace kiv
