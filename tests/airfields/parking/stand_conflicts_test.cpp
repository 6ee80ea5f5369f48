#include "airfields/parking/stand_conflicts.hpp"

#include "airfields/park_airport_fixture.hpp"
#include "airfields/parking/park_airport.hpp"
#include "airfields/parking/parked_aircraft.hpp"
#include "airfields/parking/stand_learning.hpp"
#include "airfields/parking/park_airport_choice.hpp"
#include "airfields/parking/stand_index.hpp"
#include "airfields/parking/user_collisions.hpp"
#include "core/parameters/parameter_table.hpp"
#include "platform/clock.hpp"
#include "support/live_traffic.hpp"
#include "support/motion_fixture.hpp"
#include "traffic/aircraft/aircraft_records.hpp"
#include "traffic/aircraft/live_traffic_state.hpp"
#include "traffic/motion/stand_arrival.hpp"
#include "traffic/simlink/user_aircraft.hpp"

#include <cmath>

namespace kiv {
namespace {

constexpr double metre = nmPerMetre;

LiveAircraft& addLive(const std::string& callsign, LatLon at, std::int32_t standId = 0,
                      MotionState motion = MotionState::parked) {
    PositionSample sample;
    sample.latitude = at.lat;
    sample.longitude = at.lon;
    AircraftIdentity identity;
    identity.callsign = callsign;
    identity.type = "A320";
    identity.hexid = 20000 + static_cast<std::uint32_t>(liveAcList.size());
    identity.halfSpan = 17 * metre;
    liveAcList.emplace_back(sample, identity, 0.0);
    LiveAircraft& a = liveAcList.back();
    a.latitude = at.lat;
    a.longitude = at.lon;
    a.lifeState = LifeState::inSim;
    a.objectId = 100 + static_cast<std::uint32_t>(liveAcList.size());
    a.motionState = motion;
    a.standId = standId;
    a.onGround = true;
    return a;
}

class StandConflictsTest : public test::ParkAirportTest {
protected:
    StandConflictsTest() {
        test::installLiveTrafficData();
        LOG.current = true;
        parkPositions.clear();
        for (int i = 0; i < 3; ++i) {
            parkPositions.emplace_back("A" + std::to_string(i + 1), std::vector<ParkPosOption>{},
                                       50.0 + i * 40 / 111120.0, 8.5, 0.0, 25, false, false, false);
            parkPositions.back().standId = i + 1;
        }
        parkPositions[0].adjacentIds = {2};
        parkPositions[1].adjacentIds = {1, 3};
        parkPositions[2].adjacentIds = {2};
        gf_publishStands();
    }
    ~StandConflictsTest() override {
        liveAcList.clear();
        staticAcList.clear();
        acRemovalQueue.clear();
        test::clearLiveTrafficData();
    }
};

TEST_F(StandConflictsTest, ALiveFlightWantingAStandMeetsItsGhostsAndOthers) {
    struct Case {
        std::string occupant;
        bool reported;
        std::string newcomer;
        bool occupantRemoved;
        bool kept;
    };
    const Case cases[] = {{"ABC123", false, "ABC123", true, false},  {"ABC123", false, "ABC123_", false, true},
                          {"ABC123_", false, "ABC123", true, false}, {"XYZ9", true, "ABC123", false, true},
                          {"XYZ9", false, "ABC123", true, false}};
    for (const Case& c : cases) {
        liveAcList.clear();
        LiveAircraft& occupant = addLive(c.occupant, parkPositions[0].position(), 1);
        occupant.reportedAtStand = c.reported;
        const LiveAircraft& newcomer = addLive(c.newcomer, {50.01, 8.5}, 0, MotionState::newAc);
        const bool kept = gf_standKeptByLiveAircraft(parkPositions[0], newcomer);
        EXPECT_EQ(kept, c.kept) << c.occupant << " / " << c.newcomer;
        EXPECT_EQ(liveAcList[0].lifeState == LifeState::removing, c.occupantRemoved) << c.occupant << " / " << c.newcomer;
    }
}

TEST_F(StandConflictsTest, NeighboursCollideWithinElevenTenthsOfTheirSpans) {
    // A320 half spans of the data base; the stands are 40 m apart.
    EXPECT_TRUE(gf_standsCollide(parkPositions[0], parkPositions[1], "B77W", "B77W"));
    EXPECT_FALSE(gf_standsCollide(parkPositions[0], parkPositions[2], "C172", "C172"));
}

// Two A320 half spans of the data base (0.0097 nm, 17.96 m each) reach 39.5 m at 1.1 times
// their sum: stands 37 m apart collide (not at 1.0 times), 40 m apart do not (at 1.12 they would).
TEST_F(StandConflictsTest, TheCollisionReachIsElevenTenthsOfBothHalfSpans) {
    struct Case {
        double apart_m;
        bool collide;
    };
    for (const Case& c : {Case{37, true}, Case{40, false}}) {
        const ParkPosition a("X", {}, 50.0, 8.5, 0.0, 25, false, false, false);
        const ParkPosition b("Y", {}, 50.0 + c.apart_m / 111120.0, 8.5, 0.0, 25, false, false, false);
        EXPECT_EQ(gf_standsCollide(a, b, "A320", "A320"), c.collide) << c.apart_m;
    }
}

// A live aircraft removes the first static within 1.1 times their half spans (17 m each
// here, so 37.4 m): at 37 m the static goes, at 38 m it stays (at 1.0 times 37 m would stay).
TEST_F(StandConflictsTest, AStaticTooCloseToALiveAircraftIsRemoved) {
    struct Case {
        double apart_m;
        bool removed;
    };
    for (const Case& c : {Case{37, true}, Case{38, false}}) {
        liveAcList.clear();
        staticAcList.clear();
        staticAcList.emplace_back(AircraftIdentity{}, 2, LatLon{50.0 + c.apart_m / 111120.0, 8.5}, 0, false);
        StaticAircraft& parked = staticAcList.back();
        parked.identity.callsign = "KLM1*";
        parked.identity.halfSpan = 17 * metre;
        parked.lifeState = LifeState::inSim;
        parked.objectId = 300;
        const LiveAircraft& live = addLive("DLH1", {50.0, 8.5}, 0, MotionState::taxi);
        box_.markLog();
        gf_removeStaticsNearLive(live);
        EXPECT_EQ(parked.lifeState == LifeState::removing, c.removed) << c.apart_m;
        const std::vector<std::string> lines = box_.logLinesSinceMark();
        EXPECT_EQ(std::find(lines.begin(), lines.end(), "A2      : KLM1*    removed for collision avoidance with live DLH1") !=
                      lines.end(),
                  c.removed)
            << ::testing::PrintToString(lines);
    }
}

// A live flight taxiing through the simulator stand-in, driven by the main loop's passes.
class TaxiingFlightTest : public test::LiveTrafficFixture {
protected:
    // The tails of the AI objects in the simulator, sorted.
    std::vector<std::string> tails() {
        std::vector<std::string> found;
        for (const auto id : world().aiObjectIds()) found.push_back(world().object(id)->tail);
        std::sort(found.begin(), found.end());
        return found;
    }
};

// With the user's "collision avoidance live vs parked static on the ground" on, the main
// loop looks once a second at each taxiing flight that has moved: the static 20 m beside
// its way, 120 m ahead, leaves the simulator as the flight comes by; the one 200 m away
// stays.
TEST_F(TaxiingFlightTest, AStaticBesideTheWayOfATaxiingFlightLeavesTheSimulator) {
    COLLISION_LIVE_PARKED_GND.current = true;
    LOG.current = true;
    start();
    // Eastbound at 15 kt on the ground, 7 nm north of the user.
    const test::Report taxiStart{50.1546, 8.5622, 0, 15, 90, false};
    const LatLon ahead = test::offsetPos({taxiStart.lat, taxiStart.lon}, 90, 120);
    FlightInfo info;
    info.airline = "DLH";
    info.type = "A320";
    for (const auto& [callsign, north_m] : {std::pair{"DLH1*", 20.0}, std::pair{"DLH2*", 200.0}}) {
        info.callsign = callsign;
        queueStatic(info, test::offsetPos(ahead, 0, north_m));
    }
    flyMainLoopUntil(600);
    ASSERT_EQ(tails(), (std::vector<std::string>{"DLH1*", "DLH2*"}));
    ASSERT_EQ(staticAcList.at(1).lifeState, LifeState::inSim);

    schedule(test::flightReports(0x3C6444, "DLH4AB", "A320", "D-AIZZ", taxiStart, 8, 1700000000), 600);
    flyUntil(3200, true);
    flyMainLoopUntil(3700);
    ASSERT_TRUE(world().objectByTail("DLH4AB"));
    EXPECT_EQ(tails(), (std::vector<std::string>{"DLH1*", "DLH2*", "DLH4AB"}));
    flyMainLoopUntil(5800);
    EXPECT_EQ(tails(), (std::vector<std::string>{"DLH2*", "DLH4AB"}));
    EXPECT_TRUE(test::logHasLine("sid==0? : DLH1*    removed for collision avoidance with live DLH4AB")) << test::logText();
}

TEST_F(StandConflictsTest, AStaticMakesWayForALiveAircraftTakingItsStand) {
    staticAcList.emplace_back(AircraftIdentity{}, 1, parkPositions[0].position(), 0, false);
    staticAcList.back().identity.callsign = "DLH1*";
    staticAcList.back().lifeState = LifeState::inSim;
    staticAcList.back().objectId = 300;
    const LiveAircraft& live = addLive("DLH1", parkPositions[0].position(), 0, MotionState::taxi);
    box_.markLog();
    checkStandOrExcludedIsOccupiedByStaticAndRemove(live, parkPositions[0]);
    EXPECT_EQ(staticAcList[0].lifeState, LifeState::removing);
    const std::vector<std::string> lines = box_.logLinesSinceMark();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "A1      : DLH1*     makes way for the same live version DLH1 "),
              lines.end())
        << ::testing::PrintToString(lines);
}

TEST_F(StandConflictsTest, TheDriveOntoAStandLastsAtLeastOneSecond) {
    LiveAircraft& heavy = addLive("BAW1", parkPositions[0].position(), 0, MotionState::taxi);
    heavy.identity.pushbackSpeed = 3;
    heavy.samples.front().dueTick = 1000;
    const LatLon stand{parkPositions[0].lat + 1 / 111120.0, parkPositions[0].lon}; // 1 m away
    addStandSample(heavy, stand, 0.5);
    ASSERT_EQ(heavy.samples.size(), 3u);
    EXPECT_EQ(heavy.samples[1].dueTick, 1100);
    EXPECT_EQ(heavy.samples[2].dueTick, 1150);
    EXPECT_TRUE(heavy.samples[2].stopped);
    EXPECT_EQ(heavy.samples[2].groundSpeed, 0);

    // Short of the stand by 2.5 m it taxis on; within 2 m it parks and occupies the stand.
    heavy.standId = 1;
    heavy.standPos = parkPositions[0].position();
    heavy.latitude = parkPositions[0].lat + 2.5 / 111120.0;
    heavy.motionState = MotionState::parking;
    arriveAtStand(heavy);
    EXPECT_EQ(heavy.motionState, MotionState::taxi);
    heavy.latitude = parkPositions[0].lat + 1.5 / 111120.0;
    heavy.motionState = MotionState::parking;
    arriveAtStand(heavy);
    EXPECT_EQ(heavy.motionState, MotionState::parked);
    EXPECT_TRUE(parkPositions[0].occupied);

    // A second aircraft arriving at the occupied stand gives way.
    LiveAircraft& second = addLive("DLH2", parkPositions[0].position(), 1, MotionState::parking);
    second.standPos = parkPositions[0].position();
    arriveAtStand(second);
    EXPECT_EQ(liveAcList.back().lifeState, LifeState::removing);
    EXPECT_TRUE(parkPositions[0].occupied);
}

// Parking at a stand learns the aircraft there now (a real option of its registration)
// when the stand's cargo flag suits it; a cargo aircraft on a passenger stand teaches the
// stand that it takes cargo instead.
TEST_F(StandConflictsTest, ArrivingAtAStandLearnsTheAircraftOrTheStandsCargoFlag) {
    platform::ManualClock clock{std::chrono::system_clock::time_point{std::chrono::seconds(1736331240)}}; // Wed 10:14
    platform::setClock(&clock);
    struct Case {
        std::string airline;
        bool cargo;
        bool learned;
        bool cargoLearned;
    };
    const Case cases[] = {{"DLH", false, true, false}, {"FDX", true, false, true}, {"", false, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.airline);
        liveAcList.clear();
        ParkPosition& stand = parkPositions[1];
        stand.options.clear();
        stand.occupied = stand.cargo = stand.cargoChanged = false;
        LiveAircraft& arriving = addLive("ABC1", stand.position(), 2, MotionState::parking);
        arriving.identity.airline = c.airline;
        arriving.identity.registration = "D-AIUA";
        arriving.identity.cargo = c.cargo;
        arriving.standPos = stand.position();
        box_.markLog();
        arriveAtStand(arriving);
        EXPECT_EQ(arriving.motionState, MotionState::parked);
        ASSERT_EQ(stand.options.size(), c.learned ? 1u : 0u);
        if (c.learned) {
            EXPECT_EQ(stand.options[0].registration, "D-AIUA");
            EXPECT_EQ(stand.options[0].callsign, "ABC1");
            EXPECT_EQ(stand.options[0].day, 3);
            EXPECT_EQ(stand.options[0].halfHours, gf_halfHourBit(20));
        }
        EXPECT_EQ(stand.cargo && stand.cargoChanged, c.cargoLearned);
        const std::vector<std::string> lines = box_.logLinesSinceMark();
        EXPECT_EQ(std::any_of(lines.begin(), lines.end(),
                              [](const std::string& line) { return line.find("cargo attribute set to true") != std::string::npos; }),
                  c.cargoLearned);
    }
    platform::setClock(nullptr);
}

// A live aircraft on the ground removes the static made of its own flight (its callsign
// with "*", or its registration); airborne it removes none, nor statics of other flights.
TEST_F(StandConflictsTest, ALiveAircraftRemovesItsStaticTwin) {
    struct Case {
        std::string staticCallsign;
        std::string staticRegistration;
        bool onGround;
        bool removed;
    };
    const Case cases[] = {{"DLH1*", "", true, true},
                          {"KLM7*", "D-AIUA", true, true},
                          {"DLH1*", "", false, false},
                          {"DLH12*", "D-AIUB", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.staticCallsign);
        liveAcList.clear();
        staticAcList.clear();
        staticAcList.emplace_back(AircraftIdentity{}, 3, parkPositions[2].position(), 0, false);
        staticAcList.back().identity.callsign = c.staticCallsign;
        staticAcList.back().identity.registration = c.staticRegistration;
        staticAcList.back().lifeState = LifeState::inSim;
        staticAcList.back().objectId = 300;
        LiveAircraft& live = addLive("DLH1", parkPositions[0].position(), 0, MotionState::taxi);
        live.identity.registration = "D-AIUA";
        live.onGround = c.onGround;
        gf_removeStaticTwinOfLiveAc(live);
        EXPECT_EQ(staticAcList[0].lifeState == LifeState::removing, c.removed);
    }
}

// Clearing the user's reserved stand removes the static standing there, else a parked
// live aircraft there; aircraft on other stands stay.
TEST_F(StandConflictsTest, TheReservedStandIsCleared) {
    {
        const std::lock_guard lock(parkAirportMutex);
        reservedStand = "A2";
    }
    staticAcList.emplace_back(AircraftIdentity{}, 1, parkPositions[0].position(), 0, false);
    staticAcList.emplace_back(AircraftIdentity{}, 2, parkPositions[1].position(), 0, false);
    for (StaticAircraft& parked : staticAcList) {
        parked.lifeState = LifeState::inSim;
        parked.objectId = 300 + static_cast<std::uint32_t>(parked.standId);
    }
    LiveAircraft& live = addLive("DLH1", parkPositions[1].position(), 2, MotionState::parked);
    gf_clearReservedStand();
    EXPECT_EQ(staticAcList[0].lifeState, LifeState::inSim);
    EXPECT_EQ(staticAcList[1].lifeState, LifeState::removing);
    EXPECT_EQ(live.lifeState, LifeState::inSim);
    gf_clearReservedStand(); // the static is on its way out: now the live aircraft goes
    EXPECT_EQ(live.lifeState, LifeState::removing);
    const std::lock_guard lock(parkAirportMutex);
    reservedStand.clear();
}

// A ground track that ends at the park airport without a stand learns a soft option on
// a free stand: within 5 nm of the airport, on the ground or below 2,500 ft, with soft
// learning on and allowed at this airport.
TEST_F(StandConflictsTest, AGroundTrackEndingAtTheAirportLearnsASoftStand) {
    platform::ManualClock clock{std::chrono::system_clock::time_point{std::chrono::seconds(1736331240)}}; // Wed 10:14
    platform::setClock(&clock);
    const bool learnSoftBefore = LEARN_SOFT.current;
    currentParkAirport.code = "EDDF";
    currentParkAirport.lat = 50.0;
    currentParkAirport.lon = 8.5;
    struct Case {
        const char* what;
        double north_nm;
        bool notAirborne;
        double height_ft;
        bool learnSoft;
        bool allowed;
        bool learned;
    };
    const Case cases[] = {{"on the ground", 0, true, 0, true, true, true},
                          {"just below 2500 ft", 0, false, 2499, true, true, true},
                          {"at 2500 ft", 0, false, 2500, true, true, false},
                          {"beyond 5 nm", 5.01, true, 0, true, true, false},
                          {"LEARN_SOFT off", 0, true, 0, false, true, false},
                          {"not allowed here", 0, true, 0, true, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        liveAcList.clear();
        softLearnSlots.clear();
        for (ParkPosition& stand : parkPositions) stand.options.clear();
        LEARN_SOFT.current = c.learnSoft;
        softLearningAllowed = c.allowed;
        LiveAircraft& ac = addLive("DLH1", {50.0 + c.north_nm / 60.0, 8.5}, 0, MotionState::taxi);
        ac.identity.airline = "DLH";
        ac.identity.registration = "D-AIUA";
        ac.identity.category = AircraftCategory::large;
        ac.heightAboveGround = c.height_ft;
        learnSoftParkPos(ac, c.notAirborne);
        std::size_t soft = 0;
        for (const ParkPosition& stand : parkPositions)
            for (const ParkPosOption& option : stand.options)
                if (option.real == 0 && option.registration == "D-AIUA" && option.halfHours == gf_halfHourBit(20))
                    ++soft;
        EXPECT_EQ(soft, c.learned ? 1u : 0u);
    }
    currentParkAirport = AirportInfo{};
    softLearnSlots.clear();
    LEARN_SOFT.current = learnSoftBefore;
    softLearningAllowed = false;
    platform::setClock(nullptr);
}

// Only what lies on the way ahead is in the user's way: an aircraft flying away, or one
// behind a user on the runway, stays.
TEST_F(StandConflictsTest, TheUserPathIsTheWayAhead) {
    mainUserBlock = {};
    mainUserBlock.latitude = 50.0;
    mainUserBlock.longitude = 8.0;
    mainUserBlock.altitude = 5000;
    mainUserBlock.heading = 0;
    mainUserBlock.altitudeAboveGround = 3000;
    struct Case {
        double north_nm;
        double east_ft;
        double altitude;
        double heading_deg;
        bool removed;
    };
    const Case cases[] = {{3, 600, 5000, 180, true},  {3, 800, 5000, 180, false}, {3, 600, 6000, 180, false},
                          {3, 600, 5000, 0, false},   {-3, 600, 5000, 0, true}};
    for (const Case& c : cases) {
        liveAcList.clear();
        const LatLon at{50.0 + c.north_nm / 60.0, 8.0 + c.east_ft / 6076.11549 / 60.0 / std::cos(50.0 * degreesToRadians)};
        LiveAircraft& a = addLive("AIR1", at, 0, MotionState::airborne);
        a.onGround = false;
        a.altitude = c.altitude;
        a.heading = c.heading_deg * degreesToRadians;
        EXPECT_EQ(gf_removeAcTooCloseToUser(a), c.removed) << c.north_nm << " " << c.east_ft << " " << c.heading_deg;
    }
    // On the ground: 0.8 nm ahead of a low user, 40 ft off its heading line; behind it stays.
    mainUserBlock.altitudeAboveGround = 300;
    for (const double north : {0.8, -0.8}) {
        liveAcList.clear();
        LiveAircraft& a = addLive("GND1", {50.0 + north / 60.0, 8.0 + 40 / 6076.11549 / 60.0 / std::cos(50.0 * degreesToRadians)}, 0,
                                  MotionState::taxi);
        EXPECT_EQ(gf_removeAcTooCloseToUser(a), north > 0) << north;
    }
    mainUserBlock.altitudeAboveGround = 500;
    liveAcList.clear();
    LiveAircraft& high = addLive("GND2", {50.0 + 0.8 / 60.0, 8.0}, 0, MotionState::taxi);
    EXPECT_FALSE(gf_removeAcTooCloseToUser(high));
}

TEST_F(StandConflictsTest, AUserStandingStillRemovesANearStaticOnce) {
    mainUserBlock = {};
    mainUserBlock.latitude = parkPositions[0].lat;
    mainUserBlock.longitude = parkPositions[0].lon;
    gf_setUserHalfSpan(18 * metre);
    for (int i = 0; i < 2; ++i) {
        staticAcList.emplace_back(AircraftIdentity{}, 1, LatLon{parkPositions[0].lat + (i == 0 ? 38 : 20) / 111120.0, 8.5}, 0, false);
        staticAcList.back().identity.halfSpan = 17 * metre;
        staticAcList.back().lifeState = LifeState::inSim;
        staticAcList.back().objectId = 400 + static_cast<std::uint32_t>(i);
    }
    gf_removeStaticsNearUser();
    gf_removeStaticsNearUser();
    EXPECT_EQ(staticAcList[0].lifeState, LifeState::removing); // 38 m < 1.1 x 35 m
    EXPECT_EQ(staticAcList[1].lifeState, LifeState::inSim);    // not checked again until the user moves
}

} // namespace
} // namespace kiv
