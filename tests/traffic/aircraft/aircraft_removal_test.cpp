/*
 * Tests how aircraft are taken out of the traffic: the farthest live one, those whose creation is
 * still queued, and static ones that duplicate a live flight. The fixture empties the global
 * traffic state before and after a test and puts the user at a fixed position from which distances
 * count. Tests fill the global lists and queues directly, call a removal function, then read the
 * lists, the life states or the returned flag. Loops over cases clear the lists between rounds,
 * since leftovers would count in the next one.
 */
#include "core/geodesy.hpp"
#include "support/program_sandbox.hpp"
#include "traffic/aircraft/ai_update.hpp"
#include "traffic/aircraft/aircraft_records.hpp"
#include "traffic/aircraft/aircraft_removal.hpp"
#include "traffic/aircraft/live_traffic_state.hpp"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kiv {
namespace {

constexpr LatLon user{50.0, 8.0};

class AircraftRemovalTest : public ::testing::Test {
protected:
    AircraftRemovalTest() {
        gf_clearLiveTraffic();
        mainUserBlock = {};
        mainUserBlock.latitude = user.lat;
        mainUserBlock.longitude = user.lon;
    }
    ~AircraftRemovalTest() override { gf_clearLiveTraffic(); }

    // A live aircraft in the simulator `distance_nm` due north of the user.
    static LiveAircraft& liveAt(std::uint32_t hexid, double distance_nm,
                                const std::string& callsign = "DLH1") {
        AircraftIdentity identity;
        identity.hexid = hexid;
        identity.callsign = callsign;
        // The returned reference points into the list and may dangle once another aircraft is
        // added.
        LiveAircraft& aircraft = liveAcList.emplace_back(PositionSample{}, identity, 0);
        // The distance goes in as feet, 6076.12 to the nautical mile, and bearing 0 is north.
        const LatLon position = gf_destinationPoint(user, 0, distance_nm * 6076.12);
        aircraft.latitude = position.lat;
        aircraft.longitude = position.lon;
        aircraft.lifeState = LifeState::inSim;
        aircraft.objectId = hexid;
        return aircraft;
    }

    // Hex ids, in list order, of the live aircraft marked for removal; these are still in the
    // list, only their life state has changed.
    static std::vector<std::uint32_t> removing() {
        std::vector<std::uint32_t> ids;
        for (const LiveAircraft& aircraft : liveAcList)
            if (aircraft.lifeState == LifeState::removing) ids.push_back(aircraft.identity.hexid);
        return ids;
    }

    test::ProgramSandbox box_;
};

// The farthest aircraft goes only when it lies more than 0.1 nm beyond the distance given
// and beyond each nearer candidate.
TEST_F(AircraftRemovalTest, TheFarthestLiveAircraftGoesInStepsOfATenthOfAMile) {
    struct Case {
        double beyond_nm;
        std::vector<std::uint32_t> removed;
    };
    // With 9.95 the aircraft at 10.2 lies 0.25 beyond and goes; with 10.15 it lies only 0.05
    // beyond and nothing goes. With -1 the limit rules nobody out: 10.0 is taken first, 10.05 is
    // too close to replace it, 10.2 does.
    const Case cases[] = {{9.95, {20003}}, {10.15, {}}, {-1, {20003}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.beyond_nm);
        liveAcList.clear();
        liveAt(20001, 10.0);
        liveAt(20002, 10.05);
        liveAt(20003, 10.2);
        // The function returns true when it found nothing to remove.
        EXPECT_EQ(gf_removeFarthestLive(c.beyond_nm), c.removed.empty());
        EXPECT_EQ(removing(), c.removed);
    }
    // Within 0.1 nm of each other the first of the list is taken.
    liveAcList.clear();
    liveAt(20001, 10.0);
    liveAt(20002, 10.05);
    EXPECT_FALSE(gf_removeFarthestLive(-1));
    EXPECT_EQ(removing(), std::vector<std::uint32_t>{20001});
}

// A callsign with two queued creations: both are cancelled with their aircraft, the other
// requests keep their order.
TEST_F(AircraftRemovalTest, UnqueueingCancelsEveryCreationOfTheCallsign) {
    // One row per kind of aircraft: its creation queue, the function that cancels in it, and which
    // aircraft list goes with it.
    struct Queue {
        std::deque<CreateRequest>& requests;
        bool (*unqueue)(std::string_view);
        bool live;
    };
    const Queue queues[] = {{liveCreationQueue, gf_unqueueLiveAc, true},
                            {staticCreationQueue, gf_unqueueStaticAc, false}};
    for (const Queue& q : queues) {
        SCOPED_TRACE(q.live ? "live" : "static");
        gf_clearLiveTraffic();
        // The ids keep to the split at 10000: 20000 to 20003 are live, 100 to 103 static.
        const std::uint32_t base = q.live ? 20000 : 100;
        for (std::uint32_t i = 0; i < 4; ++i) {
            // Gives BAW1, DLH1, BAW1, DLH3, so the two to cancel are not neighbours and the order
            // of the rest can be checked.
            const std::string callsign = i % 2 == 0 ? "BAW1" : "DLH" + std::to_string(i);
            q.requests.push_back({{}, callsign, {}, base + i});
            AircraftIdentity identity;
            identity.hexid = base + i;
            identity.callsign = callsign;
            if (q.live)
                liveAcList.emplace_back(PositionSample{}, identity, 0);
            else
                staticAcList.emplace_back(identity, 1, user, 0, false);
        }
        EXPECT_TRUE(q.unqueue("BAW1"));
        ASSERT_EQ(q.requests.size(), 2u);
        EXPECT_EQ(q.requests[0].callsign, "DLH1");
        EXPECT_EQ(q.requests[1].callsign, "DLH3");
        EXPECT_EQ(q.live ? liveAcList.size() : staticAcList.size(), 2u);
        EXPECT_FALSE(q.unqueue("BAW1"));
    }
}

// Hex ids up to 10000 are static aircraft, above it live ones: removing an aircraft whose
// creation is still queued cancels it in the queue of its kind.
TEST_F(AircraftRemovalTest, RemovingBeforeCreationCancelsTheQueuedRequestOfItsKind) {
    for (const std::uint32_t hexid : {10000u, 10001u}) {
        SCOPED_TRACE(hexid);
        gf_clearLiveTraffic();
        // The same request stands in both queues, so cancelling in the wrong one, or in both,
        // fails the test.
        liveCreationQueue.push_back({{}, "ONE", {}, hexid});
        staticCreationQueue.push_back({{}, "ONE", {}, hexid});
        AircraftIdentity identity;
        identity.hexid = hexid;
        identity.callsign = "ONE";
        // The record is a static one for both ids, so the hex id alone decides which queue is
        // searched.
        StaticAircraft aircraft(identity, 1, user, 0, false);
        aircraft.lifeState = LifeState::creationQueued;
        gf_removeAc(aircraft);
        EXPECT_EQ(staticCreationQueue.empty(), hexid == 10000);
        EXPECT_EQ(liveCreationQueue.empty(), hexid == 10001);
    }
}

// A static aircraft goes when a live flight is the same aircraft: the parked-traffic record
// it was made from, the same registration, or one of the callsigns of its occupation.
TEST_F(AircraftRemovalTest, AStaticThatDuplicatesALiveFlightMustGo) {
    struct Case {
        const char* what;
        std::function<void(StaticAircraft&, LiveAircraft&)> change;
        bool goes;
    };
    const Case cases[] = {
        {"nothing in common", [](StaticAircraft&, LiveAircraft&) {}, false},
        {"made from the flight's parked record", [](StaticAircraft& s, LiveAircraft&) { s.fromOption = 0; },
         true},
        {"the same hex id, not from parked traffic", [](StaticAircraft&, LiveAircraft&) {}, false},
        {"the same registration",
         [](StaticAircraft& s, LiveAircraft& l) {
             s.identity.registration = l.identity.registration = "D-AIZA";
         },
         true},
        {"both without registration",
         [](StaticAircraft& s, LiveAircraft& l) { s.identity.registration = l.identity.registration = ""; },
         false},
        {"the flight's callsign is the second callsign",
         [](StaticAircraft& s, LiveAircraft&) { s.identity.secondCallsign = "BAW1"; }, true},
        {"the flight's callsign is the spare text",
         [](StaticAircraft& s, LiveAircraft&) { s.identity.spare = "BAW1"; }, true},
        {"the flight's spare is the second callsign",
         [](StaticAircraft& s, LiveAircraft& l) { s.identity.secondCallsign = l.identity.spare = "SHT1"; },
         true},
        {"both spares empty",
         [](StaticAircraft& s, LiveAircraft& l) {
             // Equal texts count only when they hold something: two empty spares are no match.
             s.identity.spare = l.identity.spare = "";
             s.identity.secondCallsign = "X";
         },
         false},
        {"a ghost of the second callsign",
         [](StaticAircraft& s, LiveAircraft& l) {
             // Without its last character the callsign is DLH7, which matches the second callsign.
             l.identity.callsign = "DLH7_";
             s.identity.secondCallsign = "DLH7";
         },
         true},
        {"not in the simulator",
         [](StaticAircraft& s, LiveAircraft&) {
             // This would match, as in the second case, but an aircraft already being removed is
             // not reported.
             s.fromOption = 0;
             s.lifeState = LifeState::removing;
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AircraftIdentity parkedIdentity;
        parkedIdentity.callsign = "STAT1";
        parkedIdentity.registration = "G-EUYA";
        parkedIdentity.secondCallsign = "STAT1";
        parkedIdentity.spare = "SPARE";
        StaticAircraft parked(parkedIdentity, 3, user, 0, false);
        parked.lifeState = LifeState::inSim;
        // The parked-traffic hex id equals the live flight's from the start, yet that alone is no
        // match: the first case leaves fromOption as it is and the aircraft stays, while setting
        // it to 0 makes it go.
        parked.ptHexid = 20001;
        LiveAircraft& live = liveAt(20001, 1, "BAW1");
        live.identity.registration = "D-AIZB";
        c.change(parked, live);
        // Taken after the change, because a case may set another callsign: BAW1 gives BAW, DLH7_
        // gives DLH7.
        const std::string trimmed = live.identity.callsign.substr(0, live.identity.callsign.size() - 1);
        EXPECT_EQ(gf_removeDuplicates(parked, live, trimmed, true), c.goes);
        liveAcList.clear();
    }
}

} // namespace
} // namespace kiv
