/*
 * Checks that actions in the program's window change the aircraft lists in two steps: handling a
 * click or an Enter only raises a request flag, and gf_runWindowRequests later walks the lists and
 * carries the request out. The tests therefore fill the global lists, operate a control, check
 * that nothing has moved yet, run the requests and compare the removal queue, the life states or
 * the events that reached the simulator. The last test follows the live counts from the lists to
 * the painted text instead. The lists, flags and window fields are shared by the tests, so they
 * are cleared or set back around them.
 */
#include "ui/aircraft_requests.hpp"

#include "airfields/parking/park_airport.hpp"
#include "airfields/parking/parking_state.hpp"
#include "core/parameters/parameter_table.hpp"
#include "app/startup.hpp"
#include "platform/window/inspect.hpp"
#include "platform/window/testing.hpp"
#include "support/sim_link_fixture.hpp"
#include "traffic/aircraft/aircraft_records.hpp"
#include "traffic/aircraft/live_traffic_state.hpp"
#include "traffic/simlink/sim_ids.hpp"
#include "shared/control_values.hpp"
#include "shared/main_window.hpp"
#include "ui/time_shift.hpp"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace kiv {
namespace {

using test::callsNamed;

// The program's main window on the test thread and the simulator link on the stand-in;
// aircraft are put into the main loop's lists as the life cycle leaves them, and the test
// plays the main loop's second tick with gf_runWindowRequests.
class AircraftRequestsTest : public test::SimLinkFixture {
protected:
    // The user stands at 50.0 / 8.5 because addLive measures its distances from that point. The
    // recorded calls are cleared last, so the calls made while connecting don't count in a test.
    void SetUp() override {
        connect();
        test::createMainWindow();
        clearLists();
        mainUserBlock.latitude = 50.0;
        mainUserBlock.longitude = 8.5;
        world().clearCalls();
    }
    void TearDown() override { clearLists(); }

    // The lists and flags are globals that outlive a fixture, so this runs before and after each
    // test. The flags must drop as well: a request left standing would be carried out by the next
    // gf_runWindowRequests on another test's aircraft.
    static void clearLists() {
        liveAcList.clear();
        staticAcList.clear();
        acRemovalQueue.clear();
        liveCreationQueue.clear();
        staticCreationQueue.clear();
        for (std::atomic<bool>* flag :
             {&navLightsRequested, &maxLiveRequested, &injectedRemovalRequested, &blockCallsignRequested})
            *flag = false;
    }

    // A live aircraft `northNm` north of the user.
    static LiveAircraft& addLive(const std::string& callsign, LifeState life, MotionState motion,
                                 std::uint32_t objectId = 0, double northNm = 1) {
        AircraftIdentity identity;
        identity.callsign = callsign;
        // The list size makes the id differ from those of the aircraft added before it. Live ids
        // start at 20000 and static ones at 100, so the few aircraft of a test don't share an id
        // across the two lists.
        identity.hexid = 20000 + static_cast<std::uint32_t>(liveAcList.size());
        PositionSample sample;
        // One nautical mile is one minute of latitude, so 30 nm north gives 50.0 + 30 / 60 = 50.5
        // degrees.
        sample.latitude = 50.0 + northNm / 60.0;
        sample.longitude = 8.5;
        LiveAircraft& aircraft = liveAcList.emplace_back(sample, identity, 0.0);
        aircraft.latitude = sample.latitude;
        aircraft.longitude = sample.longitude;
        aircraft.lifeState = life;
        aircraft.motionState = motion;
        aircraft.objectId = objectId;
        // The reference points into the list, so use it before the next aircraft is added, as the
        // time shift test does.
        return aircraft;
    }
    static StaticAircraft& addStatic(const std::string& callsign, LifeState life, std::uint32_t objectId = 0) {
        AircraftIdentity identity;
        identity.callsign = callsign;
        identity.hexid = 100 + static_cast<std::uint32_t>(staticAcList.size());
        StaticAircraft& aircraft = staticAcList.emplace_back(identity, 0, LatLon{50.03, 8.56}, 0.0, false);
        aircraft.lifeState = life;
        aircraft.objectId = objectId;
        return aircraft;
    }
    // Marks an aircraft as still waiting for its creation call. Without such a request a
    // creationQueued aircraft counts as already handed to the link, and the removal treats the two
    // differently. Live aircraft are passed here too.
    static void queueCreation(std::deque<CreateRequest>& queue, const StaticAircraft& aircraft) {
        CreateRequest request;
        request.callsign = aircraft.identity.callsign;
        request.hexid = aircraft.identity.hexid;
        queue.push_back(request);
    }

    // A disabled control refuses the click, so it is enabled first. Pumping lets the window handle
    // its messages before the test looks at the result. A failed ASSERT leaves only this helper,
    // and the test itself goes on.
    static void click(const ParameterControl& control) {
        gf_enableControl(control, true);
        ASSERT_TRUE(platform::clickControl(control.window.load()));
        platform::pumpUntilIdle();
    }
    // The old text goes first, otherwise the typed text would be mixed with the value already
    // shown. The last argument of typeIntoEdit ends the typing with Enter, which makes the window
    // take the value.
    static void enter(const ParameterControl& box, std::string_view text) {
        gf_enableControl(box, true);
        gf_clearEditBox(box.controlId);
        ASSERT_TRUE(platform::typeIntoEdit(box.window.load(), text, true));
        platform::pumpUntilIdle();
    }

    // The nav-light events that reached the simulator since the last call: object id -> value.
    std::map<std::uint32_t, unsigned> sentNavLights() {
        // The tick lets the simulator side receive what was sent; the recorded calls are read only
        // after that.
        EXPECT_TRUE(world().tick());
        std::map<std::uint32_t, unsigned> sent;
        for (const std::string& call : callsNamed(world(), "SimConnect_TransmitClientEvent")) {
            unsigned object = 0, event = 0, value = 0;
            std::sscanf(call.c_str(), "%u %u %u", &object, &event, &value);
            // A second event for the same object would overwrite the first, so the map holds the
            // last value sent to each object.
            if (event == simid::navLights) sent[object] = value;
        }
        world().clearCalls();
        return sent;
    }

    // Gives the live list in its own order as "callsign:number", for example "FAR:4", so one
    // comparison covers both which aircraft are left and their states.
    static std::vector<std::string> lifeStates() {
        std::vector<std::string> states;
        for (const LiveAircraft& aircraft : liveAcList)
            states.push_back(fmt::format("{}:{}", aircraft.identity.callsign, static_cast<int>(aircraft.lifeState)));
        return states;
    }
};

// Of the five aircraft, S1 and DLH1 must get the event. S2 has no object in the simulator yet,
// DLH2 is taxiing and DLH3 is already being removed.
TEST_F(AircraftRequestsTest, NavLightsFollowTheCheckBoxOnParkedAircraftInTheSimulator) {
    const std::uint32_t staticIn = world().addForeignAircraft("Boeing 737", "S1", 50.03, 8.56, 364);
    const std::uint32_t parkedLive = world().addForeignAircraft("Airbus A320", "DLH1", 50.04, 8.57, 364);
    const std::uint32_t taxiing = world().addForeignAircraft("Airbus A321", "DLH2", 50.05, 8.57, 364);
    const std::uint32_t leaving = world().addForeignAircraft("Airbus A319", "DLH3", 50.05, 8.58, 364);
    // The objects have to exist before events can be addressed to them, and the calls made on the
    // way are dropped from the record.
    ASSERT_TRUE(world().settle());
    world().clearCalls();
    addStatic("S1", LifeState::inSim, staticIn);
    addStatic("S2", LifeState::creationQueued);
    addLive("DLH1", LifeState::inSim, MotionState::parked, parkedLive);
    addLive("DLH2", LifeState::inSim, MotionState::taxi, taxiing);
    addLive("DLH3", LifeState::removing, MotionState::parked, leaving);

    // Each click flips the box, so two turns send both 1 and 0, whatever state the box starts in.
    for (int turn = 0; turn < 2; ++turn) {
        SCOPED_TRACE(turn);
        click(NAV_LIGHTS_WHILE_PARKED);
        const unsigned value = NAV_LIGHTS_WHILE_PARKED.current ? 1 : 0;
        // The GUI thread only asks; the walk is the main loop's.
        EXPECT_TRUE(sentNavLights().empty());
        gf_runWindowRequests();
        EXPECT_EQ(sentNavLights(), (std::map<std::uint32_t, unsigned>{{staticIn, value}, {parkedLive, value}}));
        gf_runWindowRequests(); // a request is carried out once
        EXPECT_TRUE(sentNavLights().empty());
    }
}

// With a limit of 2 and four aircraft in the simulator, two must go, the farthest first: 40 nm
// (object 14), then 30 nm (object 12). WAITING is farther still at 50 nm, but it is only buffered
// and stays untouched.
TEST_F(AircraftRequestsTest, ALowerMaxLiveRemovesTheFarthestLiveAircraft) {
    for (const bool parkingInEffect : {false, true}) {
        SCOPED_TRACE(parkingInEffect);
        clearLists();
        // Without this reset the second round would type the value already in effect, and an
        // unchanged value raises no request.
        MAX_LIVE.current = MAX_LIVE.defaultValue;
        parkingActive = parkingInEffect;
        parametersChanged = false;
        // 77 is a marker: it survives while parking is in effect and is replaced by the typed 2
        // otherwise.
        configuredMaxLive = 77;
        addLive("NEAR", LifeState::inSim, MotionState::airborne, 11, 2);
        addLive("FAR", LifeState::inSim, MotionState::airborne, 12, 30);
        addLive("MID", LifeState::inSim, MotionState::airborne, 13, 10);
        addLive("FARTHEST", LifeState::inSim, MotionState::airborne, 14, 40);
        addLive("WAITING", LifeState::buffered, MotionState::newAc, 0, 50);

        enter(MAX_LIVE, "2");
        EXPECT_EQ(parametersChanged, parkingInEffect);
        EXPECT_EQ(configuredMaxLive.load(), parkingInEffect ? 77 : 2);
        EXPECT_TRUE(acRemovalQueue.empty());
        gf_runWindowRequests();
        EXPECT_EQ(acRemovalQueue, (std::deque<std::uint32_t>{14, 12}));
        // The numbers are the LifeState values: 0 buffered, 2 inSim, 4 removing.
        EXPECT_EQ(lifeStates(), (std::vector<std::string>{"NEAR:2", "FAR:4", "MID:2", "FARTHEST:4", "WAITING:0"}));

        // The same value again changes nothing and removes nothing.
        enter(MAX_LIVE, "2");
        EXPECT_FALSE(maxLiveRequested.load());
    }
    // clearLists doesn't cover these globals, so they are put back by hand for the tests that
    // follow.
    parkingActive = false;
    MAX_LIVE.current = MAX_LIVE.defaultValue;
}

// Each life state leaves in its own way. An aircraft in the simulator is queued for removal by its
// object id, and one whose creation request still waits disappears together with the request. One
// already handed to the link has no object id yet, so it is marked with removeWhenCreated. A
// buffered one stays.
TEST_F(AircraftRequestsTest, ANewTimeShiftRemovesEveryInjectedAircraft) {
    addLive("INSIM", LifeState::inSim, MotionState::airborne, 31);
    LiveAircraft& queued = addLive("QUEUED", LifeState::creationQueued, MotionState::newAc);
    queueCreation(liveCreationQueue, queued);
    addLive("SENT", LifeState::creationQueued, MotionState::newAc); // handed to the link already
    addLive("BUFFER", LifeState::buffered, MotionState::newAc);
    // A second waiting aircraft at the end of the list checks that erasing works for the last
    // entry as well as in the middle.
    LiveAircraft& queuedLast = addLive("QLAST", LifeState::creationQueued, MotionState::newAc);
    queueCreation(liveCreationQueue, queuedLast);
    addStatic("S_IN", LifeState::inSim, 61);
    queueCreation(staticCreationQueue, addStatic("S_QUEUED", LifeState::creationQueued));
    addStatic("S_SENT", LifeState::creationQueued);

    // A quiet shift (the start-up's) removes nothing.
    gf_setTimeShift(125, true);
    gf_runWindowRequests();
    EXPECT_EQ(liveAcList.size(), 5u);
    EXPECT_TRUE(acRemovalQueue.empty());

    enter(TIME_SHIFT_DAYS, "1");
    EXPECT_EQ(liveAcList.size(), 5u); // the GUI thread leaves the lists alone
    gf_runWindowRequests();
    // The live aircraft's object comes before the static one's.
    EXPECT_EQ(acRemovalQueue, (std::deque<std::uint32_t>{31, 61}));
    EXPECT_TRUE(liveCreationQueue.empty());
    std::vector<std::string> left = lifeStates();
    // Sorting keeps the comparison independent of the order the erasing leaves behind.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"BUFFER:0", "INSIM:4", "SENT:1"}));
    for (const LiveAircraft& aircraft : liveAcList)
        EXPECT_EQ(aircraft.removeWhenCreated, aircraft.identity.callsign == "SENT") << aircraft.identity.callsign;
    // The statics go too.
    EXPECT_TRUE(staticCreationQueue.empty());
    ASSERT_EQ(staticAcList.size(), 2u);
    EXPECT_EQ(staticAcList[0].lifeState, LifeState::removing);
    EXPECT_TRUE(staticAcList[1].removeWhenCreated);
}

// The callsign is typed in lower case and still matches. The buffered KLM1234 is passed over
// although it comes first in the list, and one run queues the first match in the simulator, object
// 42, but not 43.
TEST_F(AircraftRequestsTest, ABlockedCallsignTakesItsLiveAircraftOutOfTheSimulator) {
    addLive("KLM1234", LifeState::buffered, MotionState::newAc);
    addLive("DLH1", LifeState::inSim, MotionState::airborne, 41);
    addLive("KLM1234", LifeState::inSim, MotionState::airborne, 42);
    addLive("KLM1234", LifeState::inSim, MotionState::airborne, 43);
    enter(BLOCK_CALLSIGN, "klm1234");
    EXPECT_TRUE(acRemovalQueue.empty());
    gf_runWindowRequests();
    EXPECT_EQ(acRemovalQueue, (std::deque<std::uint32_t>{42}));
    EXPECT_FALSE(blockCallsignRequested.load());

    // Lifting the block removes nothing.
    click(unblockButton);
    gf_runWindowRequests();
    EXPECT_EQ(acRemovalQueue.size(), 1u);
}

// The painted text at that place; nullopt when none is.
std::optional<std::string> paintedAt(int x, int y) {
    // A repaint may still be waiting in the message queue, so it is worked off before the last
    // painting is read.
    platform::pumpUntilIdle();
    const std::optional<platform::Painting> painting = platform::lastPainting(mainWindow.windowHandle.load());
    if (!painting) return std::nullopt;
    for (const platform::TextRecord& text : painting->texts())
        if (text.at.x == x && text.at.y == y) return text.text;
    return std::nullopt;
}

// The live count takes AIR1 and TAXI, so it is 2. PARKED is counted on its own line, while GOING
// is already being removed and NEW is not in the simulator yet.
TEST_F(AircraftRequestsTest, TheLiveCountShowsTheFlyingAircraftAndRepaintsOnlyOnAChange) {
    mainWindow.rtAuthenticated = true;
    mainWindow.trafficLight = 1;
    addLive("AIR1", LifeState::inSim, MotionState::airborne, 51);
    addLive("TAXI", LifeState::inSim, MotionState::taxi, 52);
    addLive("PARKED", LifeState::inSim, MotionState::parked, 53);
    addLive("GOING", LifeState::removing, MotionState::airborne, 54);
    addLive("NEW", LifeState::buffered, MotionState::newAc);

    addStatic("S1", LifeState::inSim, 55);
    addStatic("S2", LifeState::removing, 56);
    addStatic("S3", LifeState::creationQueued);
    gf_setParkAirport("EDDF", {50.03, 8.57}, 364);
    mainWindow.apfLoaded = true;
    mainWindow.maxParkCount = 10;

    gf_updateLiveCounts();
    EXPECT_EQ(paintedAt(642, 91), "live:   2");
    const int line2 = mainWindow.statsTop + 28;
    EXPECT_EQ(paintedAt(111, line2), "parked live:   1");
    EXPECT_EQ(paintedAt(430, line2), "parked static:   2");
    // Taken after paintedAt has pumped the messages, so no earlier repaint is left to raise the
    // number. The second update finds the same counts and must not paint.
    const unsigned long paintings = platform::paintingCount();
    gf_updateLiveCounts();
    platform::pumpUntilIdle();
    EXPECT_EQ(platform::paintingCount(), paintings);

    // AIR1 drops out of the count as soon as its removal begins, although it is still in the list:
    // 2 becomes 1.
    liveAcList[0].lifeState = LifeState::removing;
    gf_updateLiveCounts();
    EXPECT_EQ(paintedAt(642, 91), "live:   1");
    staticAcList.pop_back();
    staticAcList.pop_back();
    gf_updateLiveCounts();
    EXPECT_EQ(paintedAt(430, line2), "parked static:   1");
    // The park airport and the main window's fields outlive the test, so they are set back here.
    gf_setParkAirport("", {}, 0);
    mainWindow.apfLoaded = false;
    mainWindow.maxParkCount = 0;
    mainWindow.rtAuthenticated = false;
    mainWindow.trafficLight = 3;
}

} // namespace
} // namespace kiv
