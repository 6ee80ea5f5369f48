/*
 * Checks which client events a static aircraft record sends to the simulator, and what a new live
 * record holds. The fixture connects to a simulated world with one foreign aircraft and gives the
 * static records that aircraft's object id. A test calls setters on a record, then sentEvents()
 * ticks the world and turns the recorded transmit calls into "event value" texts. A record
 * remembers flaps and throttle between steps, so the order of the calls matters. The live record
 * is tested as plain data, without a connection.
 */
#include "traffic/aircraft/aircraft_records.hpp"

#include "core/parameters/parameter_table.hpp"
#include "support/sim_link_fixture.hpp"
#include "traffic/simlink/sim_ids.hpp"

#include <cmath>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace kiv {
namespace {

using test::callsNamed;

class AircraftRecordsTest : public test::SimLinkFixture {
protected:
    void SetUp() override {
        connect();
        objectId_ = world().addForeignAircraft("Airbus A320 Lufthansa", "DLH123", 50.04, 8.57, 373);
        ASSERT_TRUE(world().settle());
        // Drops the calls made while connecting and settling, so that the first sentEvents() of a
        // test sees only what the test itself caused.
        world().clearCalls();
    }

    StaticAircraft aircraft(AircraftCategory category, bool cargoStand = false) {
        AircraftIdentity identity;
        identity.callsign = "DLH123";
        identity.category = category;
        StaticAircraft record(identity, 7, LatLon{50.04, 8.57}, 1.5, cargoStand);
        record.objectId = objectId_;
        return record;
    }

    // The client events that reached the simulator since the last call: "event value".
    std::vector<std::string> sentEvents() {
        // The tick comes first, so that the world has taken in what the record sent before the
        // recorded calls are read.
        EXPECT_TRUE(world().tick());
        std::vector<std::string> events;
        for (const std::string& call : callsNamed(world(), "SimConnect_TransmitClientEvent")) {
            unsigned object = 0, event = 0, value = 0;
            std::sscanf(call.c_str(), "%u %u %u", &object, &event, &value);
            EXPECT_EQ(object, objectId_);
            events.push_back(fmt::format("{} {}", event, value));
        }
        world().clearCalls();
        return events;
    }

    std::uint32_t objectId_ = 0;
};

std::string ev(std::uint32_t event, std::uint32_t value) { return fmt::format("{} {}", event, value); }

TEST_F(AircraftRecordsTest, FlapsAndThrottleAreSentOnlyWhenTheyChange) {
    StaticAircraft record = aircraft(AircraftCategory::large);
    record.setFlaps(4); // the index of a new record
    EXPECT_TRUE(sentEvents().empty());
    record.setFlaps(0);
    record.setFlaps(0);
    record.setFlaps(2);
    // Four calls, two events: index 4 is what a new record already holds, and the second 0 repeats
    // the first. Index 0 is sent as 0, index 2 as 10240.
    EXPECT_EQ(sentEvents(), (std::vector<std::string>{ev(simid::flaps, 0), ev(simid::flaps, 10240)}));

    record.setThrottle(5); // only remembered
    EXPECT_TRUE(sentEvents().empty());
    record.setThrottle(0);
    record.setThrottle(0);
    record.setThrottle(4);
    EXPECT_EQ(sentEvents(), (std::vector<std::string>{ev(simid::throttle, 0), ev(simid::throttle, 16383)}));

    // Unlike flaps and throttle, the gear is not compared with the last setting: the repeated true
    // is sent again, so three calls give three events.
    record.setGear(true);
    record.setGear(true);
    record.setGear(false);
    EXPECT_EQ(sentEvents(),
              (std::vector<std::string>{ev(simid::gear, 1), ev(simid::gear, 1), ev(simid::gear, 0)}));
}

TEST_F(AircraftRecordsTest, ARotorcraftGetsThrottleAndShutdownButNoFlapsOrGear) {
    // The cargo stand keeps the cabin light at 0; at a passenger stand it varies by chance, and
    // the list below could not be fixed.
    StaticAircraft record = aircraft(AircraftCategory::rotorcraft, true);
    record.setFlaps(0);
    record.setGear(true);
    EXPECT_TRUE(sentEvents().empty());
    NAV_LIGHTS_WHILE_PARKED.current = false;
    record.parkShutdown();
    EXPECT_EQ(sentEvents(), (std::vector<std::string>{
                                ev(simid::throttle, 0), ev(simid::engineAutoShutdown, 0), ev(simid::navLights, 0),
                                ev(simid::beaconLights, 0), ev(simid::landingLights, 0), ev(simid::taxiLights, 0),
                                ev(simid::strobes, 0), ev(simid::logoLights, 1), ev(simid::cabinLights, 0)}));
    NAV_LIGHTS_WHILE_PARKED.current = NAV_LIGHTS_WHILE_PARKED.defaultValue;
}

// At a passenger stand the cabin is lit about nine times in ten; at a cargo stand never.
TEST_F(AircraftRecordsTest, ParkedCabinLightsFollowTheStand) {
    NAV_LIGHTS_WHILE_PARKED.current = true;
    int lit = 0;
    for (int i = 0; i < 200; ++i) {
        StaticAircraft record = aircraft(AircraftCategory::heavy);
        record.parkShutdown();
        const auto events = sentEvents();
        ASSERT_EQ(events.size(), 10u);
        EXPECT_EQ(events[3], ev(simid::navLights, 1));
        if (events.back() == ev(simid::cabinLights, 1)) ++lit;
    }
    // At nine in ten, 200 rounds light about 180 cabins, with a standard deviation near 4.2. The
    // bounds leave room for chance, yet catch a cabin that is lit every time or far too seldom.
    EXPECT_GT(lit, 160);
    EXPECT_LT(lit, 200);
    NAV_LIGHTS_WHILE_PARKED.current = NAV_LIGHTS_WHILE_PARKED.defaultValue;
}

TEST(LiveAircraftRecord, ANewLiveAircraftHoldsItsFirstSampleAndNoCurve) {
    PositionSample first;
    first.latitude = 50.1;
    first.dueTick = 700;
    AircraftIdentity identity;
    identity.callsign = "DLH4AB";
    identity.hexid = 0x3C6444;
    const LiveAircraft live(first, identity, 1700000000.5);
    EXPECT_EQ(live.samples.size(), 1u);
    EXPECT_EQ(live.samples.front(), first);
    EXPECT_EQ(live.motionState, MotionState::newAc);
    EXPECT_EQ(live.previousMotionState, MotionState::newAc);
    EXPECT_EQ(live.lifeState, LifeState::buffered);
    // NaN marks the missing curve; it equals nothing, not even itself, so the check needs isnan.
    EXPECT_TRUE(std::isnan(live.curve.controlEast_m));
    EXPECT_TRUE(std::isnan(live.curve.controlNorth_m));
    EXPECT_EQ(live.lastReportTime, 1700000000.5);
    EXPECT_EQ(live.throttleIndex, 5);
    EXPECT_EQ(live.flapsIndex, 4);
    EXPECT_EQ(live.lagWindow, 1000);
    EXPECT_EQ(live.leadWindow, 1000);
    EXPECT_EQ(live.phaseCounter, 1);
    EXPECT_EQ(live.heightAboveGround, 2500);
    EXPECT_EQ(live.standId, 0);
    EXPECT_EQ(live.identity.callsign, "DLH4AB");

    LiveAircraft copy = live;
    copy.samples.push_back(first);
    EXPECT_EQ(live.samples.size(), 1u); // copies own their samples
}

} // namespace
} // namespace kiv
