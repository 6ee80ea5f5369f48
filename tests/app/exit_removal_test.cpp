// The exit's removal of what the program injected, on the simulator stand-in: whatever
// point of its creation an aircraft has reached when the main loop ends (its request still
// queued, sent and not answered, answered and not yet handled, reported and waiting for its
// set-up, set up), and also when its removal was decided before that, nothing it created
// stays in the simulator.

#include "app/traffic_work.hpp"
#include "support/live_traffic.hpp"
#include "traffic/aircraft/aircraft_records.hpp"
#include "traffic/aircraft/aircraft_removal.hpp"
#include "traffic/aircraft/live_notices.hpp"
#include "traffic/aircraft/live_traffic_state.hpp"
#include "traffic/simlink/sim_queues.hpp"

#include <algorithm>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace kiv {
namespace {

using test::callsNamed;

// How far the creation of the aircraft has come when the main loop ends.
enum class Stage {
    queued,   // its request waits in the main loop's creation queue
    sent,     // the simulator has the object, its report has not come
    answered, // the report is in the notice queue, the main loop has not handled it
    reported, // the main loop handled the report; the set-up is 50 passes away
    setUp,    // in the simulator with its set-up done
};

struct ExitCase {
    const char* name;
    bool live;
    Stage stage;
    bool removedBefore = false; // its removal was decided before the main loop ended
};

void PrintTo(const ExitCase& c, std::ostream* out) { *out << c.name; }

constexpr std::uint32_t liveHexid = 0x400A12;
constexpr std::uint32_t staticHexid = 7;

class ExitRemovalTest : public test::LiveTrafficFixture, public ::testing::WithParamInterface<ExitCase> {
protected:
    ~ExitRemovalTest() override {
        postSpawnList.clear();
        staticAcList.clear();
        staticCreationQueue.clear();
        acRemovalQueue.clear();
    }

    // A live B77W 20 nm west of the user, eastbound at 5000 ft, spawned at pass 3000.
    void scheduleLiveFlight() {
        const test::Report start{50.0379, 8.04, 5000, 250, 90, true};
        schedule(test::flightReports(liveHexid, "BAW12", "B77W", "G-STBA", start, 5));
        flyUntil(2800, true);
    }

    // A static aircraft whose creation is queued, as the parking places one.
    static void queueStatic() {
        AircraftIdentity identity;
        identity.callsign = "DLH1*";
        identity.hexid = staticHexid;
        identity.liveryTitle = "DLH A320";
        StaticAircraft& parked = staticAcList.emplace_back(identity, 0, LatLon{50.0465, 8.5642}, 180.0, false);
        parked.lifeState = LifeState::creationQueued;
        CreateRequest request;
        request.initialPosition = {50.0465, 8.5642, 0, 0, 0, 180, 1, 0};
        request.callsign = identity.callsign;
        request.liveryTitle = "DLH A320";
        request.hexid = staticHexid;
        staticCreationQueue.push_back(request);
    }

    // Main-loop passes until `reached` holds (at most `limit`).
    template <class Reached> void passUntilReached(Reached reached, int limit = 2000) {
        for (int i = 0; i < limit && !reached(); ++i) passes(1);
        ASSERT_TRUE(reached());
    }

    bool awaitsSetUp(std::uint32_t hexid) const {
        return std::any_of(postSpawnList.begin(), postSpawnList.end(),
                           [hexid](const SimNotice& entry) { return entry.idOrValue == hexid && entry.counter >= 0; });
    }

    LifeState lifeStateOf(std::uint32_t hexid) const {
        if (const LiveAircraft* live = gf_findLiveByHexid(hexid)) return live->lifeState;
        if (const StaticAircraft* parked = gf_findStaticByHexid(hexid)) return parked->lifeState;
        return LifeState::buffered;
    }

    // Brings the aircraft to the stage; the main loop then ends there.
    void bringTo(const std::string& tail, std::uint32_t hexid, Stage stage) {
        const auto created = [&] { return world().objectByTail(tail).has_value(); };
        if (stage == Stage::queued) {
            passUntilReached([&] { return lifeStateOf(hexid) == LifeState::creationQueued; });
            ASSERT_FALSE(created());
            return;
        }
        passUntilReached(created);
        if (stage == Stage::sent) {
            ASSERT_GT(pendingCreationCount.load(), 0u);
            return;
        }
        if (stage == Stage::answered) {
            if (pendingCreationCount.load() > 0) gf_requestAircraftAround(widestSearchRadius_m);
            ASSERT_TRUE(world().settle());
            ASSERT_EQ(pendingCreationCount.load(), 0u);
            ASSERT_FALSE(awaitsSetUp(hexid));
            return;
        }
        passUntilReached([&] { return awaitsSetUp(hexid); });
        if (stage == Stage::reported) {
            passes(50);
            ASSERT_TRUE(awaitsSetUp(hexid));
            return;
        }
        passUntilReached([&] { return lifeStateOf(hexid) == LifeState::inSim; }, 400);
    }

    // The exit's removal steps, as the exit takes them once the main loop has ended; the
    // simulator's frames go on while the exit waits for the removals to be sent.
    void exitAndLetTheSimulatorRun() {
        world().clearCalls();
        lf_queueInjectedRemovals();
        ASSERT_TRUE(lf_removeAnsweredCreations(std::chrono::seconds(60)));
        ASSERT_TRUE(world().ticks(20));
    }
};

TEST_P(ExitRemovalTest, NothingTheProgramCreatedStaysInTheSimulator) {
    const ExitCase& c = GetParam();
    start();
    const std::string tail = c.live ? "BAW12" : "DLH1*";
    const std::uint32_t hexid = c.live ? liveHexid : staticHexid;
    if (c.live)
        scheduleLiveFlight();
    else
        queueStatic();
    bringTo(tail, hexid, c.stage);
    if (c.removedBefore) {
        if (LiveAircraft* live = gf_findLiveByHexid(hexid)) gf_removeAc(*live);
        if (StaticAircraft* parked = gf_findStaticByHexid(hexid)) gf_removeAc(*parked);
    }
    const auto before = world().objectByTail(tail);

    exitAndLetTheSimulatorRun();

    EXPECT_TRUE(world().aiObjectIds().empty()) << c.name;
    // An object is removed once, and one never created stays so.
    const auto removals = callsNamed(world(), "SimConnect_AIRemoveObject");
    EXPECT_EQ(removals.size(), before ? 1u : 0u) << c.name;
    EXPECT_TRUE(callsNamed(world(), "SimConnect_AICreateNonATCAircraft").empty()) << c.name;
}

INSTANTIATE_TEST_SUITE_P(EveryPointOfACreation, ExitRemovalTest,
                         ::testing::Values(ExitCase{"live, queued", true, Stage::queued},
                                           ExitCase{"live, sent", true, Stage::sent},
                                           ExitCase{"live, answered", true, Stage::answered},
                                           ExitCase{"live, reported", true, Stage::reported},
                                           ExitCase{"live, set up", true, Stage::setUp},
                                           ExitCase{"live, sent, removed", true, Stage::sent, true},
                                           ExitCase{"live, reported, removed", true, Stage::reported, true},
                                           ExitCase{"static, queued", false, Stage::queued},
                                           ExitCase{"static, sent", false, Stage::sent},
                                           ExitCase{"static, answered", false, Stage::answered},
                                           ExitCase{"static, reported", false, Stage::reported},
                                           ExitCase{"static, set up", false, Stage::setUp},
                                           ExitCase{"static, sent, removed", false, Stage::sent, true},
                                           ExitCase{"static, reported, removed", false, Stage::reported, true}),
                         [](const ::testing::TestParamInfo<ExitCase>& info) {
                             std::string name = info.param.name;
                             std::erase_if(name, [](char ch) { return ch == ',' || ch == ' '; });
                             return name;
                         });

} // namespace
} // namespace kiv
