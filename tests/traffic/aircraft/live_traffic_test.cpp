#include "core/main_loop_state.hpp"
#include "core/parameters/parameter_table.hpp"
#include "platform/files.hpp"
#include "platform/path.hpp"
#include "support/live_traffic.hpp"
#include "traffic/aircraft/aircraft_records.hpp"
#include "traffic/simlink/flight_plans.hpp"
#include "traffic/simlink/sim_ids.hpp"

#include <cmath>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace kiv {
namespace {

using test::callsNamed;
using test::Report;

constexpr double firstReport = 1700000000;
constexpr std::uint32_t dlhHexid = 0x3C6444;

// An airliner 20 nm west of the user, eastbound at 5000 ft and 250 kt.
const Report airborneStart{50.0379, 8.04, 5000, 250, 90, true};

class LiveTrafficTest : public test::LiveTrafficFixture {
protected:
    // Flies the reports of a flight: one reply handed over every 1000 ticks (one report per
    // 10 s, each due 3000 ticks after its hand-over), with passes in between, up to `tick`.
    void flyUntil(std::int32_t tick) {
        while (mainLoopPassCount.load() < tick) {
            if (next_ < pending_.size() && mainLoopPassCount.load() == static_cast<std::int32_t>(1000 * next_))
                handOver({pending_[next_++]});
            passes(1);
        }
    }

    std::vector<TrafficRecord> pending_;
    std::size_t next_ = 0;

    static std::vector<TrafficRecord> flight(std::uint32_t hexid, const std::string& callsign,
                                             const std::string& type, const std::string& registration,
                                             Report start, int count, const std::string& origin = "EDDF",
                                             const std::string& destination = "EGLL") {
        std::vector<TrafficRecord> reports;
        for (int i = 0; i < count; ++i) {
            TrafficRecord record =
                test::trafficRecord(hexid, callsign, type, test::reportAlong(start, i * 250.0 / 360), firstReport + 10 * i);
            record.registration = registration;
            record.origin = origin;
            record.destination = destination;
            reports.push_back(record);
        }
        return reports;
    }

    // The client events sent to the object since the calls were last cleared: "event value"
    // (the freezes of the link's own set-up left out).
    std::vector<std::string> eventsFor(std::uint32_t objectId) {
        std::vector<std::string> events;
        for (const std::string& call : callsNamed(world(), "SimConnect_TransmitClientEvent")) {
            unsigned object = 0, event = 0, value = 0;
            std::sscanf(call.c_str(), "%u %u %u", &object, &event, &value);
            const bool freeze = event >= simid::freezeLatLon && event <= simid::freezeAttitude;
            if (object == objectId && !freeze) events.push_back(fmt::format("{} {}", event, value));
        }
        return events;
    }
};

// A flight from the feed is buffered, spawned when its first report is nearly due, created
// with its livery and flight plan, set up 200 ticks after the simulator reported it, flown
// from report to report and removed when its reports end.
TEST_F(LiveTrafficTest, AFlightGoesFromTheBufferThroughTheSimulatorAndOut) {
    start();
    pending_ = flight(dlhHexid, "DLH4AB", "A320", "D-AIZZ", airborneStart, 5);
    const auto& reports = pending_;
    flyUntil(2899);
    ASSERT_EQ(liveAcList.size(), 1u);
    EXPECT_EQ(liveAcList[0].lifeState, LifeState::buffered);
    EXPECT_TRUE(callsNamed(world(), "SimConnect_AICreateNonATCAircraft").empty());

    flyUntil(3010);
    EXPECT_EQ(callsNamed(world(), "SimConnect_AICreateNonATCAircraft"),
              (std::vector<std::string>{"DLH A320|DLH4AB|104"}));
    const auto object = world().objectByTail("DLH4AB");
    ASSERT_TRUE(object);
    EXPECT_NEAR(object->lat, reports[0].sample.latitude, 1e-9);
    EXPECT_NEAR(object->altitude_ft, 5000, 1e-9);
    const std::uint32_t id = object->id;
    const std::string plan = platform::joinPath(gf_flightPlanFolder(), fmt::format("{}.pln", id));
    EXPECT_EQ(callsNamed(world(), "SimConnect_AISetAircraftFlightPlan"),
              (std::vector<std::string>{fmt::format("{} {} 110", id, plan)}));
    EXPECT_TRUE(platform::exists(plan));
    EXPECT_TRUE(eventsFor(id).empty());
    EXPECT_EQ(liveAcList[0].lifeState, LifeState::creationQueued);

    flyUntil(3250);
    // Two light toggles (50 and 100 ticks after the report), then the set-up of an airborne aircraft.
    const auto toggle = fmt::format("{} 0", simid::allLightsToggle);
    const std::vector<std::string> setUp = {toggle,
                                            toggle,
                                            fmt::format("{} 0", simid::engineAutoStart),
                                            fmt::format("{} 0", simid::spoilers),
                                            fmt::format("{} 1", simid::navLights),
                                            fmt::format("{} 1", simid::beaconLights),
                                            fmt::format("{} 1", simid::landingLights),
                                            fmt::format("{} 0", simid::taxiLights),
                                            fmt::format("{} 1", simid::strobes),
                                            fmt::format("{} 1", simid::logoLights),
                                            fmt::format("{} 1", simid::cabinLights)};
    EXPECT_EQ(eventsFor(id), setUp);
    EXPECT_EQ(liveAcList[0].lifeState, LifeState::inSim);

    // Flown from report to report as each falls due.
    for (std::size_t i = 1; i < 4; ++i) {
        flyUntil(static_cast<std::int32_t>(3001 + 1000 * i));
        EXPECT_NEAR(world().object(id)->lat, reports[i].sample.latitude, 1e-9);
        EXPECT_NEAR(world().object(id)->lon, reports[i].sample.longitude, 1e-9);
    }

    // The last report reached: the aircraft leaves the simulator, its record and plan go.
    flyUntil(7100);
    EXPECT_FALSE(world().object(id));
    EXPECT_TRUE(liveAcList.empty());
    EXPECT_FALSE(platform::exists(plan));
}

} // namespace
} // namespace kiv
