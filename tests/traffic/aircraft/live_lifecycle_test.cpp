/*
 * Follows live flights from the buffer to their set-up in the simulator: when a buffered flight
 * may spawn, what makes it wait or be given up, and which state it starts in. Most tests put a
 * flight with evenly spaced samples in the global live list, set the pass counter, run one update
 * and read the life state, the remaining samples and the start values. Ticks count relative to the
 * due tick of the front sample. The last test skips the update and calls the set-up after a spawn
 * directly, reading the events it queues.
 */
#include "traffic/aircraft/live_lifecycle.hpp"

#include "aircraftdata/livery_matching.hpp"
#include "airfields/parking/park_airport_choice.hpp"
#include "airfields/parking/park_position.hpp"
#include "airfields/parking/parking_state.hpp"
#include "core/log.hpp"
#include "core/main_loop_state.hpp"
#include "core/parameters/parameter_table.hpp"
#include "support/live_traffic.hpp"
#include "support/motion_fixture.hpp"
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
        // The event queue is shared under this mutex, so it is emptied only with the lock held.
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
            // Sample i lies at 8 + 0.01 i degrees and is due at 1000 (i + 1): the third at 8.02,
            // due at tick 3000.
            s.longitude = 8 + 0.01 * static_cast<double>(i);
            s.airborne = airborneAndSpeed[i].first;
            s.groundSpeed = airborneAndSpeed[i].second;
            s.altitude = s.airborne ? 5000 : 364;
            s.dueTick = 1000 * static_cast<std::int32_t>(i + 1);
            samples.push_back(s);
        }
        liveAcList.emplace_back(samples.front(), identity, 1700000000);
        // A new record holds only the first sample, so the whole series is put in afterwards.
        liveAcList.back().samples = samples;
        return liveAcList.back();
    }

    // Runs one update of the last aircraft as if the main loop had reached `tick`. In the tests
    // below the result is true for a flight that cannot be spawned.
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
    // The first sample is due at tick 1000, so 900 is 100 ticks before it and 700 is 300 before.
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
    // With the ground sample gone the front one is due at 2000, so the flight spawns 100 ticks
    // before that.
    updateAt(1900);
    EXPECT_EQ(liveAcList.back().lifeState, LifeState::creationQueued);

    gf_clearLiveTraffic();
    buffered({{true, 250}, {true, 250}}, "", "");
    EXPECT_TRUE(updateAt(900)); // neither callsign nor registration

    gf_clearLiveTraffic();
    // The registration takes the place of the missing callsign, and the airline is filled in
    // although the flight gave none.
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
    // Waiting costs the front report: the sample due at 1000 is gone, and the flight is considered
    // again shortly before the one due at 2000.
    EXPECT_EQ(liveAcList.back().samples.size(), 2u);
    // A motion state other than newAc stands for a flight created before, and the same eleven
    // requests no longer hold it back.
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
    // 1200 / 600 * 2.2 is 4.4, so the pitch is -7.4 degrees, held in radians.
    EXPECT_NEAR(spawned.pitch, (-3 - 1200.0 / 600 * 2.2) * degreesToRadians, 1e-12);
    EXPECT_NEAR(spawned.heading, pi / 2, 0.01); // toward the second sample, east
    EXPECT_EQ(spawned.bank, 0.1);
    EXPECT_EQ(spawned.verticalSpeed, 20);
    EXPECT_EQ(spawned.headingStep, 0);
}

// A standing or airborne flight whose first report lies near the user waits while it would
// appear in the user's way: its first report is dropped and it stays in the buffer.
TEST_F(LiveLifecycleTest, AFlightNearTheUserWaitsOutOfItsWay) {
    constexpr double nm_m = 1852;
    struct Case {
        const char* what;
        bool userOnGround;
        bool collisionGround, collisionAir;
        bool hold;            // userProximityHold already set
        bool airborneFlight;
        double behind_m;      // the user stands this far behind the flight on the user's heading line
        double aside_m;       // and this far beside that line
        double userSpeed_kt, userHeight_ft;
        bool waits;
    };
    // The pairs bracket the limits. With the user on the ground a flight waits at 149 m but not at
    // 151 m; once held, it waits at 499 m but not at 501 m, and even at 2000 m while the user
    // taxis at 9 kt. With the user in the air below 1000 ft it waits within 1.5 nm, ahead or
    // behind, and within 500 ft of the heading line: 149.4 m is about 490 ft, 155.4 m about 510
    // ft. An earlier hold keeps it waiting at 5 nm.
    const Case cases[] = {
        {"ground: 149 m", true, true, true, false, false, 149, 0, 0, 0, true},
        {"ground: 151 m", true, true, true, false, false, 151, 0, 0, 0, false},
        {"ground: 100 m, check off", true, false, true, false, false, 100, 0, 0, 0, false},
        {"ground: held, the user taxis at 9 kt", true, true, true, true, false, 2000, 0, 9, 0, true},
        {"ground: held, the user at 8 kt, 501 m", true, true, true, true, false, 501, 0, 8, 0, false},
        {"ground: held, the user stands, 499 m", true, true, true, true, false, 499, 0, 0, 0, true},
        {"ground: held, airborne flight", true, true, true, true, true, 300, 0, 0, 0, false},
        {"air: 1.49 nm ahead", false, true, true, false, false, 1.49 * nm_m, 0, 140, 900, true},
        {"air: 1.51 nm ahead", false, true, true, false, false, 1.51 * nm_m, 0, 140, 900, false},
        {"air: 1000 ft above the ground", false, true, true, false, false, nm_m, 0, 140, 1000, false},
        {"air: 490 ft off the line", false, true, true, false, false, nm_m, 149.4, 140, 900, true},
        {"air: 510 ft off the line", false, true, true, false, false, nm_m, 155.4, 140, 900, false},
        {"air: behind the user", false, true, true, false, false, -nm_m, 0, 140, 900, true},
        {"air: check off", false, true, false, false, false, nm_m, 0, 140, 900, false},
        {"air: held, far away", false, true, true, true, false, 5 * nm_m, 0, 140, 900, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gf_clearLiveTraffic();
        userOnGround = c.userOnGround;
        COLLISION_USER_GND.current = c.collisionGround;
        COLLISION_USER_AIR.current = c.collisionAir;
        // Three samples, so that two are left after one is dropped; a flight with a single sample
        // is given up.
        LiveAircraft& aircraft = buffered({{c.airborneFlight, 0}, {c.airborneFlight, 0}, {c.airborneFlight, 0}});
        aircraft.userProximityHold = c.hold;
        const LatLon flight{aircraft.samples.front().latitude, aircraft.samples.front().longitude};
        // The user heads north, so a user south of the flight has it ahead. A negative `behind_m`
        // puts the user north of it, with the flight behind; `aside_m` then moves the user east of
        // the line.
        const LatLon user = test::offsetPos(test::offsetPos(flight, 180, c.behind_m), 90, c.aside_m);
        mainUserBlock.latitude = user.lat;
        mainUserBlock.longitude = user.lon;
        mainUserBlock.heading = 0;
        mainUserBlock.groundSpeed = c.userSpeed_kt;
        mainUserBlock.altitudeAboveGround = c.userHeight_ft;
        updateAt(900);
        const LiveAircraft& after = liveAcList.back();
        EXPECT_EQ(after.lifeState, c.waits ? LifeState::buffered : LifeState::creationQueued);
        EXPECT_EQ(after.samples.size(), c.waits ? 2u : 3u);
        // The hold is compared only in the cases with the user in the air; there a flight that
        // waits is held and one that may spawn is not.
        if (!c.userOnGround && !c.airborneFlight) {
            EXPECT_EQ(after.userProximityHold, c.waits);
        }
    }
    // The fixture does not restore parameters, so a changed value would reach the tests that
    // follow.
    COLLISION_USER_GND.current = COLLISION_USER_GND.defaultValue;
    COLLISION_USER_AIR.current = COLLISION_USER_AIR.defaultValue;
}

// A flight standing on a stand is created parked on it only when it stands within 5 nm of
// the park airport whose stands are loaded; otherwise it starts taxiing.
TEST_F(LiveLifecycleTest, AStandingFlightStartsAtAStandOnlyNearTheParkAirport) {
    constexpr double nm_m = 1852;
    struct Case {
        const char* what;
        bool airportSet, standsLoaded;
        double airportDistance_nm;
        bool atStand;
    };
    // The first two differ only in distance, on either side of 5 nm; the last two are near enough
    // but lack the loaded stands or the airport.
    const Case cases[] = {
        {"4.99 nm", true, true, 4.99, true},          {"5.01 nm", true, true, 5.01, false},
        {"stands not loaded", true, false, 1, false}, {"no park airport", false, true, 1, false},
    };
    const LatLon standPos{50, 8};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gf_clearLiveTraffic();
        parkPositions.clear();
        parkPositions.emplace_back("A12", std::vector<ParkPosOption>{}, standPos.lat, standPos.lon, 0, 40, false, false,
                                   false);
        parkPositions.back().standId = 7;
        parkingActive = c.standsLoaded;
        currentParkAirport = {};
        if (c.airportSet) {
            const LatLon airport = test::offsetPos(standPos, 90, c.airportDistance_nm * nm_m);
            currentParkAirport.code = "EDDF";
            currentParkAirport.lat = airport.lat;
            currentParkAirport.lon = airport.lon;
        }
        LiveAircraft& aircraft = buffered({{false, 0}, {false, 0}});
        // buffered() spaces its samples 0.01 degrees apart, some 700 m at this latitude, so they
        // are moved onto the stand and marked stopped to make a flight that stays on it.
        for (PositionSample& sample : aircraft.samples) {
            sample.latitude = standPos.lat;
            sample.longitude = standPos.lon;
            sample.stopped = true;
        }
        updateAt(900);
        const LiveAircraft& after = liveAcList.back();
        EXPECT_EQ(after.lifeState, LifeState::creationQueued);
        EXPECT_EQ(after.motionState, c.atStand ? MotionState::parked : MotionState::taxi);
        EXPECT_EQ(after.standId, c.atStand ? 7 : 0);
        // The stand is taken as soon as the creation is queued, before the aircraft is in the
        // simulator; a flight that starts taxiing leaves it free.
        EXPECT_EQ(parkPositions[0].occupied, c.atStand);
    }
    parkPositions.clear();
    parkingActive = false;
    currentParkAirport = {};
}

// Takes the queued events out as "event value" in queue order, under the lock; the queue is left
// empty, so the next call sees only newer ones.
std::vector<std::string> takeEvents() {
    const std::lock_guard lock(simConnectMutex);
    std::vector<std::string> events;
    for (const SimEvent& event : eventQueue) events.push_back(fmt::format("{} {}", event.eventId, event.value));
    eventQueue.clear();
    return events;
}

// The motion state is set by hand before afterSpawn(), since it decides the set-up: parked shuts
// the engines down and darkens the taxi and landing lights, taxi starts the engines and lights
// beacon and taxi lights.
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
    // `parked` is last used here: the next buffered() adds to the list, which may move its
    // elements.
    EXPECT_EQ(parked.lifeState, LifeState::inSim);

    LiveAircraft& taxiing = buffered({{false, 15}, {false, 15}});
    taxiing.motionState = MotionState::taxi;
    afterSpawn(taxiing);
    const auto events = takeEvents();
    EXPECT_EQ(events[1], fmt::format("{} 0", simid::engineAutoStart));
    EXPECT_EQ(events[3], fmt::format("{} 1", simid::beaconLights));
    EXPECT_EQ(events[5], fmt::format("{} 1", simid::taxiLights));
    // As for the parked aircraft the flaps come last, now at 3072 instead of 0.
    EXPECT_EQ(events.back(), fmt::format("{} 3072", simid::flaps));
    NAV_LIGHTS_WHILE_PARKED.current = NAV_LIGHTS_WHILE_PARKED.defaultValue;
}

} // namespace
} // namespace kiv
