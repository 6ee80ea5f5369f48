/*
 * Queues creations, removals, events and positions through the link's gf_ functions, lets the
 * simulated world run a frame with tick(), then checks the calls the world received, the notices
 * the link left and the log. An aircraft is usable in a test after its creation has gone out with
 * one frame and a reply about the surrounding aircraft has matched it. Its freeze events follow
 * one frame later, so tests that compare calls run one more tick before clearCalls().
 * takeNotices() drops what the setup left behind. Queues, position buffers and the error count are
 * shared with the link, and simConnectMutex guards the queues and the buffer it sends from.
 */
#include "traffic/simlink/sim_queues.hpp"

#include "platform/files.hpp"
#include "platform/path.hpp"
#include "support/sim_link_fixture.hpp"
#include "aircraftdata/aircraft_identity.hpp"
#include "traffic/simlink/flight_plans.hpp"
#include "traffic/simlink/sim_link_state.hpp"
#include "shared/main_window.hpp"

#include <cmath>
#include <latch>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace kiv {
namespace {

using test::callsNamed;
using test::countLogLines;
using test::logHasLine;

// The calls the world received, by their name only.
std::vector<std::string> callNames(const platform::sim::World& world) {
    std::vector<std::string> names;
    // A call without arguments has no blank: find() then gives npos and substr() keeps the whole
    // text.
    for (const auto& call : world.calls()) names.push_back(call.text.substr(0, call.text.find(' ')));
    return names;
}

CreateRequest creation(std::string callsign, std::uint32_t hexid, std::string_view title = "Airbus A320 Lufthansa") {
    CreateRequest request;
    // 373 ft is 9 ft above ground lying at 364 ft, which is the height the match test expects for
    // live aircraft.
    request.initialPosition = {50.04, 8.57, 373, 0, 0, 90, 1, 0};
    request.callsign = std::move(callsign);
    request.liveryTitle = title;
    request.hexid = hexid;
    return request;
}

class SimQueuesTest : public test::SimLinkFixture {
protected:
    // The scenario has to be complete before connect(scenario_) hands it over: one title that is
    // refused, and one with its own static CG so that it can be told from the others.
    SimQueuesTest() {
        scenario_ = test::standInScenario();
        scenario_.unknownTitles = {"A Title The Simulator Does Not Have"};
        scenario_.staticCgByTitle["Boeing 737 Ryanair"] = 7.5;
    }

    // Creates the aircraft through the link and returns its object id once the link has
    // matched it to its creation (0 when it did not).
    std::uint32_t createMatched(const CreateRequest& request) {
        gf_queueAcCreation(request);
        // EXPECT is used because ASSERT returns without a value and does not compile in a function
        // that returns one. The tick sends the creation; only the request after it brings the
        // reply in which the tail number can be found.
        EXPECT_TRUE(world().tick());
        gf_requestAircraftAround(100000);
        EXPECT_TRUE(world().settle());
        // The id is looked up in the world, not taken from the link's notice, so a test that
        // depends on the match checks the notice itself.
        const auto object = world().objectByTail(request.callsign);
        return object ? object->id : 0;
    }

    platform::sim::Scenario scenario_;
};

// Live (hexid above 10000) and static aircraft: created, added, matched by their tail
// number in the next reply of the aircraft around, released, frozen and announced.
TEST_F(SimQueuesTest, ACreationIsMatchedByItsTailNumberAndAnnounced) {
    // The hexid decides the expected kind: 0x3C6444 (3957828) is above 10000 and live, 42 is
    // static. 0x80000001 would turn negative in a signed 32-bit number and then look static.
    struct Case {
        std::uint32_t hexid;
        const char* title;
        SimNoticeKind kind;
        double y;        // altitude above ground for a live aircraft
        double staticCg; // what request 102 then tells
    };
    const Case cases[] = {
        {0x3C6444, "Airbus A320 Lufthansa", SimNoticeKind::liveCreated, 9, 9},
        {0x80000001u, "Airbus A320 Lufthansa", SimNoticeKind::liveCreated, 9, 9}, // above the signed range
        {42, "Boeing 737 Ryanair", SimNoticeKind::staticCreated, 0, 7.5},
    };
    connect(scenario_);
    userBlock();
    // All cases share one connection, so each later reply also covers the aircraft of the cases
    // before it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hexid);
        const std::string callsign = "CS" + std::to_string(c.hexid);
        const std::uint32_t id = createMatched(creation(callsign, c.hexid, c.title));
        ASSERT_NE(id, 0u);
        std::vector<SimNotice> notices = takeNotices();
        // The aircraft created before are reported as ground data.
        std::erase_if(notices, [](const SimNotice& n) { return n.kind == SimNoticeKind::aiGroundData; });
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(notices[0].kind, c.kind);
        EXPECT_EQ(notices[0].objectId, id);
        EXPECT_EQ(notices[0].idOrValue, c.hexid);
        EXPECT_DOUBLE_EQ(notices[0].y, c.y);
        // Release and freeze are checked apart: the release has already happened when the match is
        // settled, the freeze events have not gone out yet.
        EXPECT_TRUE(world().object(id)->released);
        ASSERT_TRUE(world().tick()); // the freeze events go out with the next frame
        for (const char* freeze : {"FREEZE_LATITUDE_LONGITUDE_SET", "FREEZE_ALTITUDE_SET", "FREEZE_ATTITUDE_SET"})
            EXPECT_EQ(world().object(id)->eventValues.at(freeze), 1u) << freeze;

        // The constructor gives only the Ryanair title a value of its own, 7.5; the Lufthansa
        // title is expected to answer 9.
        gf_requestStaticCg(id);
        ASSERT_TRUE(world().settle());
        const std::vector<SimNotice> cg = takeNotices();
        ASSERT_EQ(cg.size(), 1u);
        EXPECT_EQ(cg[0].kind, SimNoticeKind::staticCg);
        EXPECT_DOUBLE_EQ(cg[0].x, c.staticCg);
    }
    // A match takes its request off the pending list; an entry left here could be matched to a
    // later aircraft by mistake.
    EXPECT_TRUE(pendingCreations.empty());
}

TEST_F(SimQueuesTest, ATitleTheSimulatorDoesNotHaveGivesACreationFailure) {
    connect(scenario_);
    gf_queueAcCreation(creation("DLH1", 0x3C6444, "A Title The Simulator Does Not Have"));
    gf_queueAcCreation(creation("DLH2", 0, "A Title The Simulator Does Not Have"));
    // The calls themselves succeed and the refusal comes back as a message, so the link has to
    // find the pending request it belongs to. One tick covers both the sending and the answer.
    ASSERT_TRUE(world().tick());
    const std::vector<SimNotice> notices = takeNotices();
    ASSERT_EQ(notices.size(), 1u); // hexid 0 is taken off the list without a notice
    EXPECT_EQ(notices[0].kind, SimNoticeKind::creationFailed);
    EXPECT_EQ(notices[0].idOrValue, 0x3C6444u);
    EXPECT_EQ(notices[0].objectId, 0u);
    EXPECT_TRUE(pendingCreations.empty());
}

TEST_F(SimQueuesTest, AFailedCreationCallLeavesOnlyItsLogLine) {
    connect(scenario_);
    // Here the call itself fails, unlike a refused title. Nothing is left pending and no
    // creationFailed notice follows, so only the log line and the error count tell of it.
    world().failCall("SimConnect_AICreateNonATCAircraft", 1);
    gf_queueAcCreation(creation("DLH4AB", 12345));
    ASSERT_TRUE(world().tick());
    EXPECT_TRUE(logHasLine(
        "===> ! Simcon call to create ac in sim failed, hexid:12345, liv: \"Airbus A320 Lufthansa\", callsign: DLH4AB"));
    EXPECT_TRUE(pendingCreations.empty());
    EXPECT_EQ(simConnectErrorCount.load(), 1u);
    EXPECT_TRUE(takeNotices().empty());
}

TEST_F(SimQueuesTest, AFailedStaticCgRequestIsLoggedAndCounted) {
    connect(scenario_);
    const std::uint32_t id = createMatched(creation("DLH4AB", 12345));
    ASSERT_NE(id, 0u);
    takeNotices();
    world().failCall("SimConnect_RequestDataOnSimObject", 1);
    gf_requestStaticCg(id);
    // No tick stands between the request and this check: the call is made, and its failure logged,
    // before gf_requestStaticCg returns.
    EXPECT_TRUE(logHasLine("===> SimConnect request StaticCG fails"));
    EXPECT_EQ(simConnectErrorCount.load(), 1u);
}

// One frame sends positions, then events (flaps between two releases), then creations,
// then removals.
TEST_F(SimQueuesTest, AFrameSendsEverythingQueuedInItsOrder) {
    connect(scenario_);
    userBlock();
    const std::uint32_t a = createMatched(creation("AAA1", 20000));
    const std::uint32_t b = createMatched(creation("BBB2", 20001));
    // Sends the freeze events of both aircraft now; otherwise they would appear among the calls
    // compared below.
    ASSERT_TRUE(world().tick());
    takeNotices();
    world().clearCalls();

    // Queued in the reverse of the expected order, so the order checked below can come only from
    // the flush.
    gf_queueAcRemoval(b);
    gf_queueAcCreation(creation("CCC3", 20002));
    gf_queueSimEvent(a, 218, 2);
    gf_setCabinLights(a, 1);
    gf_updateAircraft({50.1, 8.6, 0.01, 0.02, 1.5, 1200, 5, 140, a});
    gf_updateAircraft({50.1, 8.6, 0, 0, 0, 1200, 0, 0, 0});               // no object: never sent
    gf_updateAircraft({50.1, 8.6, 0, 0, 0, 1200, 0, 0, userObjectId});    // the user aircraft: never sent
    // Positions stay in the caller's buffer until this swap hands them to the link; without it the
    // frame would send none.
    gf_swapPositionBuffers();
    ASSERT_TRUE(world().tick());
    // Seven calls: one position from three updates, release, flaps and release for event 218, one
    // event for the cabin lights, one creation and one removal.
    EXPECT_EQ(callNames(world()),
              (std::vector<std::string>{"SimConnect_SetDataOnSimObject", "SimConnect_AIReleaseControl",
                                        "SimConnect_TransmitClientEvent", "SimConnect_AIReleaseControl",
                                        "SimConnect_TransmitClientEvent", "SimConnect_AICreateNonATCAircraft",
                                        "SimConnect_AIRemoveObject"}));
    const auto moved = world().object(a);
    EXPECT_DOUBLE_EQ(moved->lat, 50.1);
    EXPECT_DOUBLE_EQ(moved->heading, 1.5);
    EXPECT_DOUBLE_EQ(moved->altitude_ft, 1200);
    EXPECT_DOUBLE_EQ(moved->trueAirspeed_kt, 140);
    EXPECT_EQ(moved->eventValues.at("FLAPS_SET"), 2u);
    EXPECT_FALSE(world().object(b).has_value());
    // CCC3 gives no notice yet, because no reply about the surrounding aircraft has been requested
    // since its creation.
    const std::vector<SimNotice> notices = takeNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].kind, SimNoticeKind::objectRemoved);
    EXPECT_EQ(notices[0].objectId, b);
}

TEST_F(SimQueuesTest, AFailedFlapsEventIsShownAndNotReleasedAgain) {
    connect(scenario_);
    userBlock();
    const std::uint32_t a = createMatched(creation("AAA1", 20000));
    ASSERT_TRUE(world().tick());
    world().clearCalls();
    world().failCall("SimConnect_TransmitClientEvent", 1);
    gf_queueSimEvent(a, 218, 1);
    ASSERT_TRUE(world().tick());
    // The world does not list the failed event. The single release is the one before it; the
    // second is left out once the event fails.
    EXPECT_EQ(callNames(world()), (std::vector<std::string>{"SimConnect_AIReleaseControl"}));
    EXPECT_TRUE(logHasLine("SimConnect TransmitClientEvent: 218 fails"));
}

TEST_F(SimQueuesTest, LightsGoOutInTheirOrder) {
    connect(scenario_);
    userBlock();
    const std::uint32_t a = createMatched(creation("AAA1", 20000));
    ASSERT_TRUE(world().tick());
    world().clearCalls();
    gf_setAcLights(a, {1, 1, 1, 1, 1, 1, 1});
    ASSERT_TRUE(world().tick());
    std::vector<std::string> expected;
    // Each text holds the object id, the event number, the value 1 and 301. The event numbers are
    // not in ascending order, so sorting them would fail the test.
    for (const int event : {208, 207, 211, 209, 210, 213, 212})
        expected.push_back(fmt::format("{} {} 1 301", a, event));
    EXPECT_EQ(callsNamed(world(), "SimConnect_TransmitClientEvent"), expected);
}

// Several passes without a frame between them: the next frame sends the newest pass only,
// and once; a pass's positions never come back after later swaps.
TEST_F(SimQueuesTest, OnlyTheNewestPassesPositionsAreSent) {
    connect(scenario_);
    userBlock();
    const std::uint32_t a = createMatched(creation("AAA1", 20000));
    ASSERT_TRUE(world().tick());
    // Even and odd numbers of swaps are both tried, so the newest positions end up in either of
    // the two buffers.
    for (const int passes : {2, 3, 4, 5}) {
        SCOPED_TRACE(passes);
        world().clearCalls();
        double lastLat = 0;
        for (int pass = 1; pass <= passes; ++pass) {
            // Each pass has its own latitude: with three passes they are 53.01, 53.02 and 53.03,
            // and only 53.03 may arrive. An older position sent by mistake is therefore
            // recognised.
            lastLat = 50.0 + passes + pass / 100.0;
            gf_updateAircraft({lastLat, 8.7, 0, 0, 0, 1000.0 + pass, 0, 0, a});
            gf_swapPositionBuffers();
        }
        ASSERT_TRUE(world().tick());
        EXPECT_EQ(callsNamed(world(), "SimConnect_SetDataOnSimObject").size(), 1u);
        EXPECT_DOUBLE_EQ(world().object(a)->lat, lastLat);
        // The calls are not cleared before this tick, so a repeated sending would raise the count
        // to 2.
        ASSERT_TRUE(world().tick()); // sent once only
        EXPECT_EQ(callsNamed(world(), "SimConnect_SetDataOnSimObject").size(), 1u);
    }
}

// With the flush holding the mutex, a pass drops its positions at 50 frames a second or
// less and waits above that.
TEST_F(SimQueuesTest, ABusyMutexDropsOrWaitsByTheFrameRate) {
    // 50 is the last rate at which positions are dropped, 60 one at which the pass waits. No
    // connection is opened, so no frame empties the buffers meanwhile.
    for (const float rate : {50.0f, 60.0f}) {
        SCOPED_TRACE(rate);
        simFrameRate = rate;
        positionBufferA.clear();
        positionBufferB.clear();
        // The latch makes sure the holder owns the mutex before the swap is tried; otherwise the
        // swap could get in first and neither case would be tested.
        std::latch held(1);
        std::atomic<bool> swapped{false};
        std::jthread holder([&] {
            const std::lock_guard lock(simConnectMutex);
            held.count_down();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            // Checked while the mutex is still held: at 50 the swap has long returned and swapped
            // is true, at 60 it is still waiting and swapped is false.
            EXPECT_EQ(swapped.load(), rate <= 50.0f);
        });
        held.wait();
        gf_updateAircraft({50.2, 8.7, 0, 0, 0, 1000, 0, 0, 77});
        gf_swapPositionBuffers();
        swapped = true;
        holder.join();
        const std::lock_guard lock(simConnectMutex);
        // At 50 the position of object 77 is gone from both buffers; at 60 it has moved to the
        // link's buffer. Neither rate leaves it with the caller to be sent later.
        EXPECT_EQ(simPositionBuffer->size(), rate <= 50.0f ? 0u : 1u);
        EXPECT_TRUE(mainPositionBuffer->empty());
    }
}

TEST_F(SimQueuesTest, ABusyFrameLeavesTheQueuesForTheNextFrame) {
    connect(scenario_);
    userBlock();
    const std::uint32_t a = createMatched(creation("AAA1", 20000));
    ASSERT_TRUE(world().tick());
    world().clearCalls();
    {
        // The test owns the mutex during the first tick, so the entries are pushed into the queues
        // directly. The frame must pass without waiting for the mutex and without losing them.
        const std::lock_guard lock(simConnectMutex);
        eventQueue.push_back({a, 207, 1});
        creationQueue.push_back(creation("BBB2", 20001));
        ASSERT_TRUE(world().tick());
        EXPECT_TRUE(world().calls().empty());
    }
    ASSERT_TRUE(world().tick());
    EXPECT_EQ(callNames(world()), (std::vector<std::string>{"SimConnect_TransmitClientEvent",
                                                            "SimConnect_AICreateNonATCAircraft"}));
}

TEST_F(SimQueuesTest, ABrokenLinkDiscardsTheQueuesAndAsksNothing) {
    connect(scenario_);
    const UserAircraftBlock before = userBlock();
    // Set only after a block has been received, so that userBlock() has an old block to give back
    // below.
    simLinkBroken = true;
    world().clearCalls();
    gf_queueAcCreation(creation("AAA1", 20000));
    gf_queueAcRemoval(99);
    gf_queueSimEvent(99, 207, 1);
    gf_updateAircraft({50.2, 8.7, 0, 0, 0, 1000, 0, 0, 99});
    gf_swapPositionBuffers();
    ASSERT_TRUE(world().tick());
    const UserAircraftBlock after = userBlock();
    // Covers both the frame and the second userBlock(): neither the flush nor the request for the
    // user's data may reach the simulator.
    EXPECT_TRUE(world().calls().empty());
    EXPECT_EQ(after.latitude, before.latitude); // the last block received
    const std::lock_guard lock(simConnectMutex);
    EXPECT_TRUE(creationQueue.empty() && removalQueue.empty() && eventQueue.empty() && simPositionBuffer->empty());
}

TEST_F(SimQueuesTest, RemovalsOfTheUserUnknownOrFailingObjectsAreLogged) {
    connect(scenario_);
    userBlock(); // the user aircraft is object 1
    ASSERT_EQ(userObjectId.load(), 1u);
    const std::uint32_t a = createMatched(creation("AAA1", 20000));
    // The failure is meant for aircraft a. The removal of object 1 is refused before any call is
    // made, so it does not use the failure up, and the error count ends at 1.
    world().failCall("SimConnect_AIRemoveObject", 1);
    gf_queueAcRemoval(1);
    gf_queueAcRemoval(a);
    ASSERT_TRUE(world().tick());
    const auto hasLineEnding = [this](const std::string& end) {
        // Only the end of a line is compared. The size check comes first because the unsigned
        // subtraction would wrap around for a line shorter than the ending.
        for (const std::string& line : box_.logLines())
            if (line.size() >= end.size() && line.compare(line.size() - end.size(), end.size(), end) == 0) return true;
        return false;
    };
    EXPECT_TRUE(hasLineEnding(" Simconnect call to remove ac with objectid 1"));
    EXPECT_TRUE(hasLineEnding(fmt::format("!Simconnect call to remove AI ac from sim failed, id {}?", a)));
    EXPECT_EQ(simConnectErrorCount.load(), 1u) << test::logText();
    EXPECT_TRUE(world().object(a).has_value());
    EXPECT_TRUE(world().object(1).has_value());

    gf_queueAcRemoval(4242); // no such object: the simulator answers with exception 3
    ASSERT_TRUE(world().tick());
    EXPECT_TRUE(logHasLine("===> SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID"));
    // The failure is used up by now, so a new request for the same aircraft succeeds.
    gf_queueAcRemoval(a);
    ASSERT_TRUE(world().tick());
    EXPECT_FALSE(world().object(a).has_value());
}

TEST_F(SimQueuesTest, TheThousandAndFirstObjectIsRefused) {
    connect(scenario_);
    // The hexids 20000 to 21000 are all live. All 1001 requests go out in one frame, so the limit
    // is reached in the middle of a flush.
    for (std::uint32_t i = 0; i < 1001; ++i) gf_queueAcCreation(creation(fmt::format("N{}", i), 20000 + i));
    ASSERT_TRUE(world().tick());
    EXPECT_EQ(world().aiObjectIds().size(), 1000u);
    EXPECT_TRUE(logHasLine("SimConnect: too many objects (max 1000)"));
}

} // namespace
} // namespace kiv

namespace kiv {
namespace {

TEST_F(SimQueuesTest, AFlightPlanIsHandedToTheSimulatorForItsObject) {
    connect(scenario_);
    userBlock();
    // The folder has to exist before a plan is set, since the plan is written there as a file.
    ASSERT_TRUE(gf_createFlightPlanFolder());
    const std::uint32_t a = createMatched(creation("KLM1701", 0x484506));
    AircraftIdentity identity;
    identity.callsign = "KLM1701";
    identity.origin = "EHAM";
    identity.destination = "LEMD";
    identity.category = AircraftCategory::large;
    world().clearCalls();

    const std::string path = gf_setAiFlightPlan(a, identity);
    ASSERT_TRUE(world().settle());
    // The file is named after the object id, not the callsign: object 7 would get 7.pln.
    EXPECT_EQ(path, platform::joinPath(gf_flightPlanFolder(), fmt::format("{}.pln", a)));
    EXPECT_TRUE(platform::exists(path));
    EXPECT_EQ(callsNamed(world(), "SimConnect_AISetAircraftFlightPlan"),
              (std::vector<std::string>{fmt::format("{} {} 110", a, path)}));
    EXPECT_FALSE(logHasLine("===> SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID"));

    identity.destination = "LE<MD"; // not an airport code: no plan, no line
    EXPECT_EQ(gf_setAiFlightPlan(a, identity), "");
    // Still the one call from before: the unusable destination is turned down before the simulator
    // is asked.
    EXPECT_EQ(callsNamed(world(), "SimConnect_AISetAircraftFlightPlan").size(), 1u);

    identity.destination = "LEMD";
    // A refused plan, and one whose file cannot be written, give no path (the aircraft
    // holds no plan then) and a marked line with the route.
    world().failCall("SimConnect_AISetAircraftFlightPlan", 1);
    EXPECT_EQ(gf_setAiFlightPlan(a, identity), "");
    // The count goes from 1 to 2 over the two failures, so each writes its own line and the
    // unusable destination wrote none.
    EXPECT_EQ(countLogLines("===> EHAM->LEMD creating a flight plan failed"), 1u);
    ASSERT_TRUE(gf_removeFlightPlanFolder());
    EXPECT_EQ(gf_setAiFlightPlan(a, identity), "");
    EXPECT_EQ(countLogLines("===> EHAM->LEMD creating a flight plan failed"), 2u);
    // The folder is needed again: the last plan must be written and handed over for the simulator
    // to refuse its object.
    ASSERT_TRUE(gf_createFlightPlanFolder());

    gf_setAiFlightPlan(4242, identity); // no such object
    // The refusal of an unknown object comes as a later message, not as the result of the call, so
    // the log is read only after settling.
    ASSERT_TRUE(world().settle());
    EXPECT_TRUE(logHasLine("===> SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID"));
}

} // namespace
} // namespace kiv
