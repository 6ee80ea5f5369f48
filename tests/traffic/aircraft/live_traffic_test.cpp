#include "aircraftdata/livery_matching.hpp"
#include "app/main_loop.hpp"
#include "core/main_loop_state.hpp"
#include "core/parameters/parameter_table.hpp"
#include "platform/files.hpp"
#include "platform/path.hpp"
#include "platform/window/testing.hpp"
#include "support/program_window.hpp"
#include "support/live_traffic.hpp"
#include "traffic/aircraft/aircraft_records.hpp"
#include "traffic/aircraft/aircraft_removal.hpp"
#include "traffic/aircraft/live_traffic_state.hpp"
#include "traffic/aircraft/traffic_radius.hpp"
#include "traffic/simlink/flight_plans.hpp"
#include "traffic/simlink/sim_ids.hpp"
#include "shared/control_values.hpp"

#include <algorithm>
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
    static std::vector<TrafficRecord> flight(std::uint32_t hexid, const std::string& callsign,
                                             const std::string& type, const std::string& registration,
                                             Report start, int count, const std::string& origin = "EDDF",
                                             const std::string& destination = "EGLL") {
        auto reports = test::flightReports(hexid, callsign, type, registration, start, count, firstReport);
        for (TrafficRecord& record : reports) {
            record.origin = origin;
            record.destination = destination;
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
    const auto reports = flight(dlhHexid, "DLH4AB", "A320", "D-AIZZ", airborneStart, 5);
    schedule(reports);
    flyUntil(2800, true);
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
    const auto events = eventsFor(id); // the set-up first, then the configuration of the flight
    ASSERT_GE(events.size(), setUp.size());
    EXPECT_EQ(std::vector<std::string>(events.begin(), events.begin() + setUp.size()), setUp);
    EXPECT_EQ(liveAcList[0].lifeState, LifeState::inSim);

    // Flown from report to report as each falls due (within the few seconds its late
    // start costs it).
    for (std::size_t i = 1; i < 4; ++i) {
        flyUntil(static_cast<std::int32_t>(3001 + 1000 * i));
        const auto at = world().object(id);
        EXPECT_LT(gf_distanceNm({at->lat, at->lon}, {reports[i].sample.latitude, reports[i].sample.longitude}), 0.25);
    }

    // The last report reached, and the track carried on by its own samples (at most eight
    // of 8 s): the aircraft leaves the simulator, its record and plan go.
    flyUntil(7100 + 8 * 800 + 500);
    EXPECT_FALSE(world().object(id));
    EXPECT_TRUE(liveAcList.empty());
    EXPECT_FALSE(platform::exists(plan));
}

// The lights are toggled twice, in the 50th and the 100th pass counted from the pass that
// took the simulator's report of the object (the first), and the aircraft is set up in the
// 200th.
TEST_F(LiveTrafficTest, TheLightsAreToggledFiftyAndAHundredTicksAfterTheReport) {
    start();
    schedule(flight(dlhHexid, "DLH4AB", "A320", "D-AIZZ", airborneStart, 5));
    flyUntil(2800, true);
    std::int32_t reported = -1;
    std::vector<std::int32_t> toggles;
    std::int32_t setUp = -1;
    const auto toggle = fmt::format("{} 0", simid::allLightsToggle);
    const auto engineStart = fmt::format("{} 0", simid::engineAutoStart);
    while (gf_tick() < 3600 && setUp < 0) {
        const std::int32_t pass = gf_tick();
        world().clearCalls();
        flyUntil(pass + 1);
        ASSERT_EQ(liveAcList.size(), 1u);
        const std::uint32_t id = liveAcList[0].objectId;
        if (id == 0) continue;
        if (reported < 0) reported = pass;
        for (const std::string& event : eventsFor(id)) {
            if (event == toggle) toggles.push_back(pass - reported + 1);
            if (event == engineStart) setUp = pass - reported + 1;
        }
    }
    ASSERT_GE(reported, 0);
    EXPECT_EQ(toggles, (std::vector<std::int32_t>{50, 100}));
    EXPECT_EQ(setUp, 200);
}

std::vector<std::string> tails(const platform::sim::World& world) {
    std::vector<std::string> found;
    for (const auto id : world.aiObjectIds()) found.push_back(world.object(id)->tail);
    std::sort(found.begin(), found.end());
    return found;
}

std::size_t creationsOf(const platform::sim::World& world, const std::string& tail) {
    const auto calls = callsNamed(world, "SimConnect_AICreateNonATCAircraft");
    return static_cast<std::size_t>(std::count_if(calls.begin(), calls.end(), [&](const std::string& call) {
        return call.find("|" + tail + "|") != std::string::npos;
    }));
}

// Two flights in the simulator take new callsigns whose ghosts (the callsign with '_') are
// just being created. A ghost whose request is still queued is never created; one whose
// creation went out before the simulator reported it is removed when the report comes.
// Neither is spawned again, and both flights are created anew under their new callsigns.
TEST_F(LiveTrafficTest, AGhostRemovedBeforeItsObjectIsKnownLeavesNothingInTheSimulator) {
    start();
    const Report north{50.30, 8.04, 5000, 250, 90, true};
    const Report south{49.80, 8.04, 7000, 250, 90, true};
    auto first = flight(0x400001, "DLH77", "A320", "D-AIZZ", north, 5, "EDDF", "LE<MD");
    auto second = flight(0x400002, "BAW77", "B77W", "G-STBA", south, 5);
    first[4].callsign = "DLH4AB";
    second[4].callsign = "BAW1";
    replies_[4010].push_back(first.back());
    replies_[4110].push_back(second.back());
    first.pop_back();
    second.pop_back();
    schedule(first);
    schedule(second);
    schedule(flight(0x400003, "DLH4AB_", "A320", "D-AIZZ", north, 6), 1105);
    schedule(flight(0x400004, "BAW1_", "B77W", "G-STBA", south, 6), 1155);
    flyUntil(2800, true);
    flyUntil(3400);
    EXPECT_EQ(tails(world()), (std::vector<std::string>{"BAW77", "DLH77"}));
    flyUntil(4600);
    EXPECT_EQ(tails(world()), (std::vector<std::string>{"BAW1", "DLH4AB"}));
    EXPECT_EQ(creationsOf(world(), "DLH4AB_"), 0u);
    EXPECT_EQ(creationsOf(world(), "BAW1_"), 1u);
    EXPECT_TRUE(test::logHasLine("          DLH4AB_  is a ghost and will be removed, continue with DLH4AB"));
    // No plan for a route that is no pair of airport codes, and no failure line.
    for (const std::string& plan : callsNamed(world(), "SimConnect_AISetAircraftFlightPlan"))
        EXPECT_EQ(plan.find("LE<MD"), std::string::npos);
    EXPECT_EQ(callsNamed(world(), "SimConnect_AISetAircraftFlightPlan").size(), 2u); // BAW77, then as BAW1
    EXPECT_EQ(test::logText().find("creating a flight plan failed"), std::string::npos);

    // The ghosts keep being reported; they are not spawned again.
    flyUntil(7100, true);
    flyUntil(7200);
    EXPECT_EQ(creationsOf(world(), "BAW1_"), 1u);
    EXPECT_EQ(creationsOf(world(), "DLH4AB_"), 0u);
}

// MAX_LIVE counts the aircraft on their way into the simulator too; once two are in, a
// new flight nearer to the user makes the farthest give way. A nearer flight that is not
// created after all (no livery fits it) clears no room, so a farther one finds none.
TEST_F(LiveTrafficTest, TheLiveLimitCountsCreationsOnTheirWayAndMakesTheFarthestGiveWay) {
    start();
    MAX_LIVE.current = 2;
    // A private A320 the data base does not know: at this depth no livery fits it.
    const int depthBefore = MATCHING_DEPTH.current;
    MATCHING_DEPTH.current = 2;
    const auto west = [](double nm, double altitude) {
        return Report{50.0379, 8.5622 - nm / 60 / std::cos(50.0379 * degreesToRadians), altitude, 250, 0, true};
    };
    schedule(flight(0x400011, "DLH11", "A320", "D-AIZZ", west(30, 5000), 8), 0);
    schedule(flight(0x400012, "DLH12", "A320", "D-AIZZ", west(20, 6000), 8), 60);
    schedule(flight(0x400013, "DLH13", "A320", "D-AIZZ", west(25, 7000), 8), 120);
    schedule(flight(0x400014, "DLH14", "A320", "D-AIZZ", west(35, 8000), 8), 180);
    schedule(flight(0x4CA001, "GEUXX", "A320", "G-EUXX", west(5, 3000), 8), 500);
    schedule(flight(0x400016, "DLH16", "A320", "D-AIZZ", west(50, 10000), 8), 600);
    schedule(flight(0x400015, "DLH15", "A320", "D-AIZZ", west(10, 9000), 8), 700);
    flyUntil(2800, true);
    flyUntil(3550);
    EXPECT_TRUE(gf_isUnmatchedFlight("PVT A320 G-EUXX"));
    EXPECT_EQ(tails(world()), (std::vector<std::string>{"DLH11", "DLH12"}));
    flyUntil(3800);
    EXPECT_EQ(tails(world()), (std::vector<std::string>{"DLH12", "DLH15"}));
    EXPECT_EQ(creationsOf(world(), "DLH16"), 0u);
    MATCHING_DEPTH.current = depthBefore;
}

// A flight whose callsign the reader finds blocked leaves at once: from the simulator, or
// from the buffer; one whose creation is on its way is left to come in, and the other
// flights stay.
TEST_F(LiveTrafficTest, ABlockedCallsignLeavesTheBufferOrTheSimulatorAtOnce) {
    constexpr std::uint32_t bawHexid = 0x400A01;
    const auto blocked = [](std::uint32_t hexid) {
        gf_postSimNotice(SimNotice{0, hexid, 0, SimNoticeKind::blockedCallsign, 0, 0});
    };
    const auto find = [](std::uint32_t hexid) { return gf_findLiveByHexid(hexid); };
    start();
    schedule(flight(dlhHexid, "DLH4AB", "A320", "D-AIZZ", airborneStart, 8));
    // 30 s later than the other: still in the buffer while it flies.
    schedule(test::flightReports(bawHexid, "BAW77", "B77W", "G-STBA", test::reportAlong(airborneStart, 3), 8,
                                 firstReport + 30),
             3000);
    flyUntil(2800, true);
    flyUntil(3060);
    ASSERT_TRUE(find(dlhHexid));
    ASSERT_EQ(find(dlhHexid)->lifeState, LifeState::creationQueued);
    blocked(dlhHexid);
    flyUntil(3070);
    ASSERT_TRUE(find(dlhHexid));
    EXPECT_EQ(find(dlhHexid)->lifeState, LifeState::creationQueued);

    flyUntil(3500);
    ASSERT_TRUE(find(dlhHexid));
    ASSERT_EQ(find(dlhHexid)->lifeState, LifeState::inSim);
    ASSERT_TRUE(find(bawHexid));
    ASSERT_EQ(find(bawHexid)->lifeState, LifeState::buffered);
    const std::string dlhText = find(dlhHexid)->identity.identityText();
    const std::string bawText = find(bawHexid)->identity.identityText();
    blocked(dlhHexid);
    flyUntil(3510);
    EXPECT_TRUE(test::logHasLine(fmt::format("{} removed from simulator immediately while blocked", dlhText)));
    ASSERT_TRUE(find(bawHexid));
    EXPECT_EQ(find(bawHexid)->lifeState, LifeState::buffered);
    flyUntil(3600);
    EXPECT_FALSE(find(dlhHexid));
    EXPECT_TRUE(tails(world()).empty());

    blocked(bawHexid);
    flyUntil(3610);
    EXPECT_FALSE(find(bawHexid));
    EXPECT_TRUE(test::logHasLine(fmt::format("{} will be removed from buffer while blocked", bawText)));
    EXPECT_TRUE(liveAcList.empty());
}

// A static aircraft stands for flight DLH4AA, whose airframe leaves next as DLH4AB (a
// learned occupation with its coupled flight). When DLH4AB comes into the simulator as a
// live flight, the main loop's per-second work takes the static out: the same airframe
// is not shown twice.
TEST_F(LiveTrafficTest, AStaticOfAnAirframeThatComesLiveLeavesTheSimulator) {
    start();
    LOG.current = true;
    FlightInfo info;
    info.airline = "DLH";
    info.type = "A320";
    info.callsign = "DLH4AB*";
    info.secondCallsign = "DLH4AA";
    info.spare = "DLH4AB";
    StaticAircraft& queued = queueStatic(info, {50.0465, 8.5642});
    queued.fromOption = 1;
    flyMainLoopUntil(600);
    ASSERT_EQ(tails(world()), (std::vector<std::string>{"DLH4AB*"}));
    ASSERT_EQ(staticAcList.at(0).lifeState, LifeState::inSim);

    schedule(flight(dlhHexid, "DLH4AB", "A320", "D-AIZZ", airborneStart, 8), 600);
    flyUntil(3300, true);
    flyMainLoopUntil(3450);
    ASSERT_EQ(tails(world()), (std::vector<std::string>{"DLH4AB*"})); // the flight is not live yet
    flyMainLoopUntil(3900);
    EXPECT_EQ(tails(world()), (std::vector<std::string>{"DLH4AB"}));
    EXPECT_TRUE(test::logHasLine(
        "sid==0? : DLH4AB*  \"DLH4AA DLH4AB\" removed, new airborne DLH4AB \"DLH4AB \" has coupled callsign"))
        << test::logText();
}

// A creation the simulator never answers is given up after 30 s and tried once more; a
// removal it never confirms is asked for once more.
TEST_F(LiveTrafficTest, UnansweredCreationsAndRemovalsAreTriedAgain) {
    start();
    schedule(flight(dlhHexid, "DLH4AB", "A320", "D-AIZZ", airborneStart, 8));
    world().failCall("SimConnect_AICreateNonATCAircraft", 1);
    flyUntil(2800, true);
    flyUntil(3300);
    EXPECT_TRUE(tails(world()).empty());
    EXPECT_EQ(liveAcList.at(0).lifeState, LifeState::creationQueued);
    flyUntil(5940, true);
    flyUntil(6200);
    EXPECT_TRUE(test::logHasLine(
        fmt::format("===> {} creation not answered, tried again", liveAcList.at(0).identity.identityText())));
    ASSERT_EQ(tails(world()), (std::vector<std::string>{"DLH4AB"}));

    flyUntil(6400);
    world().failCall("SimConnect_AIRemoveObject", 1);
    MAX_LIVE.current = 0;
    gf_applyMaxLive();
    flyUntil(6500);
    EXPECT_EQ(tails(world()), (std::vector<std::string>{"DLH4AB"}));
    flyUntil(9400, true);
    flyUntil(9500);
    EXPECT_TRUE(tails(world()).empty());
    EXPECT_TRUE(liveAcList.empty());
}

// A flight handed over while the traffic radius was wider is created beyond the present
// radius: its object is still found and flown, and no object stays in the simulator
// without a record that moves or removes it.
TEST_F(LiveTrafficTest, ACreationBeyondTheTrafficRadiusLeavesNoObjectBehind) {
    start();
    schedule(flight(dlhHexid, "DLH4AB", "A320", "D-AIZZ", airborneStart, 60));
    gf_setTrafficRadius(10); // 28.5 km: the flight is 20 nm (37 km) away
    flyUntil(2800, true);
    flyUntil(3100);
    ASSERT_EQ(tails(world()), (std::vector<std::string>{"DLH4AB"}));
    flyUntil(3300);
    ASSERT_EQ(liveAcList.size(), 1u);
    EXPECT_EQ(liveAcList[0].lifeState, LifeState::inSim);
    for (std::int32_t until = 4000; until <= 12000; until += 1000) flyUntil(until);
    std::size_t tracked = 0;
    for (const LiveAircraft& aircraft : liveAcList)
        if (aircraft.objectId != 0) ++tracked;
    EXPECT_EQ(tails(world()).size(), tracked);
}

// An aircraft that leaves the simulator between its report and its set-up ends its
// post-spawn steps: no light toggles and no set-up are sent for its object.
TEST_F(LiveTrafficTest, ThePostSpawnStepsEndWithTheirAircraft) {
    start();
    schedule(flight(dlhHexid, "DLH4AB", "A320", "D-AIZZ", airborneStart, 5));
    flyUntil(2800, true);
    flyUntil(3020);
    const auto object = world().objectByTail("DLH4AB");
    ASSERT_TRUE(object);
    world().removeObject(object->id);
    world().clearCalls();
    flyUntil(3300);
    EXPECT_TRUE(liveAcList.empty());
    EXPECT_TRUE(eventsFor(object->id).empty());
}

// A livery the simulator cannot create is reported, never given again, and its flight's
// record goes.
TEST_F(LiveTrafficTest, ARefusedLiveryReachesTheReport) {
    auto scenario = test::standInScenario();
    scenario.unknownTitles = {"DLH A320"};
    start(scenario);
    schedule(flight(dlhHexid, "DLH4AB", "A320", "D-AIZZ", airborneStart, 5));
    flyUntil(2800, true);
    flyUntil(3100);
    EXPECT_EQ(creationsOf(world(), "DLH4AB"), 1u);
    EXPECT_TRUE(tails(world()).empty());
    EXPECT_TRUE(test::logHasLine("DLH4AB \"DLH A320\" could not be created by your Sim!"));
    EXPECT_TRUE(gf_isFailedLivery("DLH A320"));
    // The flight's next report makes a new buffered aircraft; with its only livery refused it
    // finds none and is not created again.
    ASSERT_EQ(liveAcList.size(), 1u);
    EXPECT_EQ(liveAcList[0].lifeState, LifeState::buffered);
    flyUntil(6000, true);
    EXPECT_EQ(creationsOf(world(), "DLH4AB"), 1u);
    EXPECT_TRUE(liveAcList.empty());
}

// A flight refused for want of a livery at depth 1 is created once the user raises the
// depth in the window: the main loop's next half-minute work lets it be matched again.
TEST_F(LiveTrafficTest, ARaisedMatchingDepthCreatesAFlightRefusedBefore) {
    start();
    test::createMainWindow();
    const int depthBefore = MATCHING_DEPTH.current;
    MATCHING_DEPTH.current = 1;
    // A private flight whose registration the data base does not know: only the generic
    // livery of its model fits it, from depth 2 on.
    schedule(flight(0x3C4001, "DEXXX", "C172", "D-EXXX", airborneStart, 12));
    flyUntil(2800, true);
    flyUntil(3100);
    EXPECT_TRUE(gf_isUnmatchedFlight("PVT C172 D-EXXX"));
    gf_enableControl(MATCHING_DEPTH, true);
    gf_clearEditBox(MATCHING_DEPTH.controlId);
    ASSERT_TRUE(platform::typeIntoEdit(MATCHING_DEPTH.window.load(), "2", true));
    platform::pumpUntilIdle();
    ASSERT_EQ(MATCHING_DEPTH.current.load(), 2);
    // Until the main loop's half-minute work the refusal holds: the next try drops the flight.
    flyUntil(6100);
    EXPECT_EQ(creationsOf(world(), "DEXXX"), 0u);
    secondCounter = 30;
    lf_every30Seconds();
    EXPECT_FALSE(gf_isUnmatchedFlight("PVT C172 D-EXXX"));
    flyUntil(9100);
    EXPECT_EQ(creationsOf(world(), "DEXXX"), 1u);
    ASSERT_EQ(liveAcList.size(), 1u);
    EXPECT_EQ(liveAcList[0].identity.liveryTitle, "PVT C172");
    MATCHING_DEPTH.current = depthBefore;
}
} // namespace
} // namespace kiv
