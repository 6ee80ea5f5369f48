#include "airfields/parking/parking_calculation.hpp"

#include "airfields/park_airport_fixture.hpp"
#include "airfields/parking/parked_aircraft.hpp"
#include "airfields/parking/parking_adjustment.hpp"
#include "airfields/parking/parking_lists.hpp"
#include "airfields/parking/pt_request.hpp"
#include "airfields/parking/seen_live_traffic.hpp"
#include "airfields/parking/stand_index.hpp"
#include "airfields/parking/static_placing.hpp"
#include "app/main_loop.hpp"
#include "core/main_loop_state.hpp"
#include "core/parameters/parameter_table.hpp"
#include "platform/clock.hpp"
#include "platform/window/inspect.hpp"
#include "platform/window/testing.hpp"
#include "shared/control_values.hpp"
#include "support/live_traffic.hpp"
#include "support/program_window.hpp"
#include "support/rt_standin.hpp"
#include "traffic/realtraffic/rt_api_client.hpp"
#include "traffic/realtraffic/rt_credential.hpp"
#include "traffic/aircraft/aircraft_records.hpp"
#include "traffic/aircraft/live_traffic_state.hpp"
#include "traffic/aircraft/sample_checks.hpp"
#include "ui/commands.hpp"
#include "shared/main_window.hpp"

#include <gmock/gmock.h>

#include <chrono>
#include <memory>
#include <thread>

namespace kiv {
namespace {

// Stands 200 m apart (no neighbours), each with options of the given half-hours of `day`.
void makeStands(int count) {
    parkPositions.clear();
    for (int i = 0; i < count; ++i) {
        parkPositions.emplace_back("G" + std::to_string(i + 1), std::vector<ParkPosOption>{},
                                   50.0 + i * 200 / 111120.0, 8.5, 0.0, 30, false, false, false);
        parkPositions.back().standId = i + 1;
    }
    gf_publishStands();
}

void addOption(int stand, int day, std::initializer_list<int> slots, const std::string& callsign,
               const std::string& registration, const std::string& coupled = "", int real = 1) {
    HalfHourSet set;
    for (const int s : slots) set.set(static_cast<std::size_t>(s));
    std::vector<ParkPosOption>& options = parkPositions.at(static_cast<std::size_t>(stand - 1)).options;
    options.push_back({"DLH", "A320", registration, callsign, coupled, set, static_cast<std::int32_t>(options.size() + 1),
                       day, 0, real});
}

// A static made from a learned option, in the simulator on the stand.
StaticAircraft& parkOptionStatic(int stand, const std::string& callsign, const std::string& coupled, DaySlot observed) {
    AircraftIdentity identity;
    identity.callsign = callsign + "*";
    identity.secondCallsign = callsign;
    identity.spare = coupled;
    identity.airline = "DLH";
    identity.type = "A320";
    staticAcList.emplace_back(identity, stand, parkPositions.at(static_cast<std::size_t>(stand - 1)).position(), 0, false);
    StaticAircraft& parked = staticAcList.back();
    parked.fromOption = 1;
    parked.lifeState = LifeState::inSim;
    parked.objectId = 300 + static_cast<std::uint32_t>(stand);
    parked.daySlot = observed;
    return parked;
}

// The callsigns of the statics on each stand that are in the simulator or queued for it.
std::vector<std::pair<int, std::string>> standingStatics() {
    std::vector<std::pair<int, std::string>> result;
    for (const StaticAircraft& parked : staticAcList)
        if (parked.lifeState == LifeState::inSim || parked.lifeState == LifeState::creationQueued)
            result.emplace_back(parked.standId, parked.identity.callsign);
    std::sort(result.begin(), result.end());
    return result;
}

// The simulator has removed what it was asked to remove, and the main loop places every
// candidate that waits.
void removeAndPlaceAll() {
    std::erase_if(staticAcList, [](const StaticAircraft& parked) { return parked.lifeState == LifeState::removing; });
    while (!parkCandidates.empty()) lf_parkStatic();
}

// The simulator has created every static whose creation was queued: object 300 + its stand.
void simulatorCreatesTheStatics() {
    for (StaticAircraft& parked : staticAcList)
        if (parked.lifeState == LifeState::creationQueued) {
            parked.lifeState = LifeState::inSim;
            parked.objectId = 300 + static_cast<std::uint32_t>(parked.standId);
        }
    staticCreationQueue.clear();
}

// The Traffic Reader sees the flight in the live traffic while a renewal collects it.
void readerSeesLive(const std::string& callsign) {
    const std::lock_guard lock(trafficReader.seenMutex);
    trafficReader.seenCallsigns.insert(callsign);
}

// The main loop's work of the simulator seconds given (each a multiple of 15).
void mainLoopSeconds(std::initializer_list<int> seconds) {
    for (const int c : seconds) {
        secondCounter = c;
        lf_every5Seconds();
    }
}

// A parked aircraft as the service reports it on the stand (registered D-AIB and the
// stand's number unless given).
nlohmann::json parkedRecord(const std::string& hex, const std::string& callsign, int stand, int ageSeconds,
                            const std::string& registration = "") {
    return nlohmann::json{{"hex", hex},
                          {"lat", parkPositions.at(static_cast<std::size_t>(stand - 1)).lat},
                          {"lon", parkPositions.at(static_cast<std::size_t>(stand - 1)).lon},
                          {"stand", "EDDF_G" + std::to_string(stand)},
                          {"type", "A320"},
                          {"registration", registration.empty() ? "D-AIB" + std::to_string(stand) : registration},
                          {"callsign", callsign},
                          {"age_s", ageSeconds}};
}

class ParkingCalculationTest : public test::ParkAirportTest {
protected:
    ParkingCalculationTest() {
        platform::setClock(&clock_); // "now" stays in one half-hour while a test runs
        test::installLiveTrafficData();
        CUSTOM_PARKING_PERCENTAGE.current = -1;
        CUSTOM_MAX_PARK.current = -1;
        MAX_FIT.current = 4;
        WEEK.current = false;
        PARK_SOFT.current = false;
        PARK_FAKE.current = false;
        RT_PARKTRAFFIC_ONLY.current = false;
    }
    ~ParkingCalculationTest() override {
        gf_dropParkedTrafficRequest();
        trafficReader.resetClient();
        trafficReader.parkedTraffic.clear();
        standin_.reset();
        currentParkAirport = AirportInfo{};
        parkingActive = false;
        liveAcList.clear();
        staticAcList.clear();
        staticCreationQueue.clear();
        parkCandidates.clear();
        acRemovalQueue.clear();
        test::clearLiveTrafficData();
        platform::setClock(nullptr);
    }

    // The park airport lies at the first stand, and the service reports these aircraft
    // parked there in a session opened for the test, with its scripted faults.
    void serveParkedTraffic(const nlohmann::json& parked, const nlohmann::json& faults = nlohmann::json::array()) {
        gf_setParkAirport("EDDF", parkPositions.at(0).position(), 0);
        nlohmann::json scenario = test::rtScenario();
        scenario["start_epoch"] = clockStart_s;
        scenario["parked"] = parked;
        scenario["faults"] = faults;
        trafficReader.resetClient();
        box_.writeFile("RealTraffic.lic", nlohmann::json{{"License", test::rtTestKey}}.dump() + "\n");
        gf_loadRtCredential();
        standin_ = std::make_unique<test::RealTrafficStandin>(scenario, box_.root());
        gf_authenticateRt();
        ASSERT_FALSE(trafficReader.guid.empty());
    }

    // The park airport's first calculation and its placing; the simulator creates them all.
    static void placeTheFirstStatics() {
        lf_calculateStaticParking();
        finishParkedTrafficRequest();
        while (!parkCandidates.empty()) lf_parkStatic();
        simulatorCreatesTheStatics();
    }

    static std::vector<std::uint32_t> removedObjects() {
        std::vector<std::uint32_t> ids(acRemovalQueue.begin(), acRemovalQueue.end());
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    // Wednesday 10:14 UTC.
    static constexpr std::int64_t clockStart_s = 1736331240;
    platform::ManualClock clock_{std::chrono::system_clock::time_point{std::chrono::seconds(clockStart_s)}};
    std::unique_ptr<test::RealTrafficStandin> standin_;
};

TEST_F(ParkingCalculationTest, TheWantedCountIsAShareOfTheStands) {
    struct Case {
        int stands;
        int percent;
        int customMax;
        std::int64_t wanted;
        int shownPercent;
    };
    const Case cases[] = {{3, 40, -1, 1, 40}, {3, 50, -1, 2, 50}, {1, 0, -1, 1, 0},
                          {100, 30, 5, 5, 5}, {100, 0, -1, 0, 0}, {0, 30, 5, 1, 0}};
    for (const Case& c : cases) {
        makeStands(c.stands);
        parking_percentage.current = c.percent;
        CUSTOM_MAX_PARK.current = c.customMax;
        EXPECT_EQ(gf_wantedParkCount(), c.wanted) << c.stands << " " << c.percent;
        EXPECT_EQ(mainWindow.maxParkPercent.load(), c.shownPercent) << c.stands << " " << c.percent;
        EXPECT_EQ(mainWindow.maxParkCount.load(), c.wanted);
    }
}

// The younger of two observations is the later one, also when the week wraps between them.
TEST_F(ParkingCalculationTest, ObservationsAreAgedWithinTheWeek) {
    struct Case {
        DaySlot now;
        DaySlot then;
        std::int32_t age;
    };
    const Case cases[] = {{makeDaySlot(1, 2), makeDaySlot(7, 46), 4},   {makeDaySlot(3, 10), makeDaySlot(2, 10), 48},
                          {makeDaySlot(1, 2), makeDaySlot(1, 2), 0},    {makeDaySlot(1, 2), makeDaySlot(3, 2), 240},
                          {makeDaySlot(7, 10), makeDaySlot(1, 10), 288}};
    for (const Case& c : cases) {
        EXPECT_EQ(gf_observationAge(c.now, c.then), c.age) << gf_daySlotText(c.then);
        EXPECT_EQ(gf_parkedHalfHours(c.then, c.now), c.age);
    }
    EXPECT_EQ(gf_daySlotBefore(makeDaySlot(1, 2), 5), makeDaySlot(7, 45));
    EXPECT_EQ(gf_daySlotBefore(makeDaySlot(1, 1), 3), makeDaySlot(7, 46));
    EXPECT_EQ(gf_daySlotBefore(makeDaySlot(4, 20), 0), makeDaySlot(4, 20));
    // Yesterday's observation is later than one of five days ago across the week's end.
    const DaySlot now = makeDaySlot(2, 10);
    EXPECT_LT(gf_observationAge(now, makeDaySlot(1, 10)), gf_observationAge(now, makeDaySlot(4, 10)));
}

TEST_F(ParkingCalculationTest, LearnedOptionsAreSweptBackUntilTheWantedCountIsTaken) {
    makeStands(10);
    parking_percentage.current = 50; // 5 wanted
    const DaySlot now = gf_nowDaySlot();
    const int day = static_cast<int>(daySlotDay(now));
    const int slot = static_cast<int>(daySlotSlot(now));
    const DaySlot earlier = gf_daySlotBefore(now, 1);
    // Three stands are occupied now, four one half-hour earlier.
    for (int stand = 1; stand <= 3; ++stand) addOption(stand, day, {slot}, "DLH" + std::to_string(stand), "D-AIA" + std::to_string(stand));
    for (int stand = 4; stand <= 7; ++stand)
        addOption(stand, static_cast<int>(daySlotDay(earlier)), {static_cast<int>(daySlotSlot(earlier))},
                  "DLH" + std::to_string(stand), "D-AIA" + std::to_string(stand));
    lf_searchRealThenSoft(now, 5, 0);
    ASSERT_EQ(parkCandidates.size(), 5u);
    EXPECT_EQ(std::count_if(parkCandidates.begin(), parkCandidates.end(), [](const ParkCandidate& c) { return c.offset == 0; }), 3);
    EXPECT_EQ(realFit, 1);
    EXPECT_EQ(softFit, -1);

    // MAX_FIT 0: one sweep only.
    parkCandidates.clear();
    for (ParkPosition& stand : parkPositions) stand.taken = stand.blocked = false;
    MAX_FIT.current = 0;
    lf_searchRealThenSoft(now, 5, 0);
    EXPECT_EQ(parkCandidates.size(), 3u);
}

TEST_F(ParkingCalculationTest, OptionsOfLiveFlightsAndRegistrationsInUseAreLeftOut) {
    makeStands(3);
    const DaySlot now = gf_nowDaySlot();
    const int day = static_cast<int>(daySlotDay(now));
    const int slot = static_cast<int>(daySlotSlot(now));
    addOption(1, day, {slot}, "DLH1", "D-AIAA");
    addOption(2, day, {slot}, "DLH2", "D-AIAA"); // the same airframe once more
    addOption(3, day, {slot}, "DLH3", "D-AIAC");
    staticAcList.emplace_back(AircraftIdentity{}, 9, LatLon{}, 0, false);
    staticAcList.back().identity.secondCallsign = "DLH3";
    lf_searchRealThenSoft(now, 3, 0);
    ASSERT_EQ(parkCandidates.size(), 1u);
    EXPECT_EQ(parkCandidates[0].callsign, "DLH1");
    EXPECT_TRUE(parkPositions[1].options[0].excluded); // for this calculation, keeping its number
    EXPECT_EQ(parkPositions[1].options[0].seq, 1);
    EXPECT_TRUE(parkPositions[2].options[0].excluded);
}

// Rule 3 of the sweep: an option whose coupled callsign (the flight the aircraft turns
// into) is live is passed over and stays in the calculation; one whose own callsign is
// live is excluded.
TEST_F(ParkingCalculationTest, AnOptionWhoseNextFlightIsLiveIsPassedOverNotExcluded) {
    makeStands(2);
    const DaySlot now = gf_nowDaySlot();
    const int day = static_cast<int>(daySlotDay(now));
    const int slot = static_cast<int>(daySlotSlot(now));
    addOption(1, day, {slot}, "DLH1", "D-AIAA", "DLH2");
    addOption(2, day, {slot}, "DLH3", "D-AIAC");
    seenLiveCallsigns = {"DLH2", "DLH3"};
    lf_searchRealThenSoft(now, 2, 0);
    EXPECT_TRUE(parkCandidates.empty());
    EXPECT_FALSE(parkPositions[0].options[0].excluded);
    EXPECT_TRUE(parkPositions[1].options[0].excluded);
    seenLiveCallsigns.clear();
}

// The parked traffic at the park airport becomes candidates on the stands the aircraft
// stand on, unless the flight is live, no stand lies within 110 m, or enough are wanted.
TEST_F(ParkingCalculationTest, ParkedTrafficBecomesCandidatesOnItsStands) {
    makeStands(4);
    parking_percentage.current = 75; // 3 wanted
    const auto record = [](std::uint32_t hexId, const std::string& callsign, int stand, double north_m) {
        ParkedTrafficRecord r;
        r.hexId = hexId;
        r.callsign = callsign;
        r.type = "A320";
        r.registration = "D-AIZZ";
        r.latitude = 50.0 + (stand * 200 + north_m) / 111120.0;
        r.longitude = 8.5;
        r.age = 3;
        return r;
    };
    trafficReader.parkedTraffic = {record(0x3c0001, "DLH1", 0, 5),    record(0x3c0002, "DLH2", 1, 0),
                                   record(0x3c0003, "DLH3", 3, 300),  record(0x3c0004, "DLH4", 3, 0),
                                   record(0x3c0005, "DLH5", 2, 0),    record(0x3c0006, "DLH6", 3, 0)};
    trafficReader.parkedTraffic[0].registration = "D-AIAA";
    trafficReader.parkedTraffic[1].registration = "D-AIAB";
    trafficReader.parkedTraffic[4].registration = "D-AIAC";
    seenLiveCallsigns = {"DLH4"}; // live now: no static of it
    box_.markLog();
    lf_addPtCandidates();
    std::vector<std::pair<std::string, int>> taken;
    for (const ParkCandidate& c : parkCandidates) taken.emplace_back(c.callsign, c.standId);
    EXPECT_EQ(taken, (std::vector<std::pair<std::string, int>>{{"DLH1", 1}, {"DLH2", 2}, {"DLH5", 3}}));
    EXPECT_EQ(parkCandidates[0].offset, 3);
    EXPECT_TRUE(parkPositions[0].taken);
    const std::vector<std::string> lines = box_.logLinesSinceMark();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("could not find a stand for PT's") != std::string::npos && line.find("DLH3") != std::string::npos;
    })) << ::testing::PrintToString(lines);
    seenLiveCallsigns.clear();
    trafficReader.parkedTraffic.clear();
}

// The renewal reviews each static made from a learned option: its flight live again, or
// its stand's occupation over, removes it; a candidate of the same flight on its stand, or
// an option of its airline and type still covering now, keeps it.
TEST_F(ParkingCalculationTest, TheRenewalKeepsOrRemovesEachStaticOfAnOption) {
    makeStands(4);
    const DaySlot now = gf_nowDaySlot();
    const int day = static_cast<int>(daySlotDay(now));
    const int slot = static_cast<int>(daySlotSlot(now));
    addOption(3, day, {slot - 1}, "DLH30", "D-AIAC"); // covers now within the fit window
    addOption(4, day, {slot - 4}, "DLH40", "D-AIAD"); // over for too long
    realFit = 2;
    softFit = -1;
    const char* callsigns[] = {"DLH10*", "DLH20*", "DLH30*", "DLH40*"};
    for (int i = 0; i < 4; ++i) {
        AircraftIdentity identity;
        identity.callsign = callsigns[i];
        identity.secondCallsign = std::string(callsigns[i]).substr(0, 5);
        identity.airline = "DLH";
        identity.type = "A320";
        staticAcList.emplace_back(identity, i + 1, parkPositions[static_cast<std::size_t>(i)].position(), 0, false);
        StaticAircraft& parked = staticAcList.back();
        parked.fromOption = 1;
        parked.lifeState = LifeState::inSim;
        parked.objectId = 300 + static_cast<std::uint32_t>(i);
        parked.daySlot = gf_daySlotBefore(now, 2);
    }
    seenLiveCallsigns = {"DLH10"}; // its flight is live now
    parkCandidates.push_back({0, 1, 2, 1, "DLH", "A320", "DLH20", "", "D-AIAB", true});
    for (StaticAircraft& parked : staticAcList) lf_reviewStatic(now, parked);
    lf_executeRemovals();
    const LifeState expected[] = {LifeState::removing, LifeState::inSim, LifeState::inSim, LifeState::removing};
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(staticAcList[i].lifeState, expected[i]) << callsigns[i];
    EXPECT_TRUE(parkCandidates.empty()); // the static on stand 2 stands for the candidate
    seenLiveCallsigns.clear();
}

// A renewal without parked traffic: the static whose occupation still holds stays, the one
// whose occupation has ended goes, the one whose aircraft leaves in the next half-hour makes
// way for its next flight, and a stand newly occupied gets a static.
TEST_F(ParkingCalculationTest, TheRenewalKeepsHoldingStaticsAndReplacesEndedAndLeavingOnes) {
    makeStands(5);
    parking_percentage.current = 100;
    const DaySlot now = gf_nowDaySlot();
    const int day = static_cast<int>(daySlotDay(now));
    const int slot = static_cast<int>(daySlotSlot(now));
    addOption(1, day, {slot, slot + 1}, "DLH10", "D-AIA1");         // stays on
    addOption(2, day, {slot}, "DLH20", "D-AIA2", "DLH21");          // leaves next as DLH21
    addOption(3, day, {slot - 10}, "DLH30", "D-AIA3");              // over long ago
    addOption(4, day, {slot, slot + 1}, "DLH40", "D-AIA4");         // no static yet
    parkOptionStatic(1, "DLH10", "", now);
    parkOptionStatic(2, "DLH20", "DLH21", now);
    parkOptionStatic(3, "DLH30", "", gf_daySlotBefore(now, 10));
    box_.markLog();
    lf_adjustParking(false);
    finishParkedTrafficRequest();
    EXPECT_EQ(removedObjects(), (std::vector<std::uint32_t>{302, 303}));
    removeAndPlaceAll();
    EXPECT_EQ(standingStatics(),
              (std::vector<std::pair<int, std::string>>{{1, "DLH10*"}, {2, "DLH21*"}, {4, "DLH40*"}}));
    EXPECT_TRUE(logged("Parking adjustments: 2 to be removed, 2 to be added"));
}

// A full calculation asks for the parked traffic: a parked aircraft reported on a static's
// stand more recently than the static was observed takes its place; an older report leaves
// the static where it is.
TEST_F(ParkingCalculationTest, TheCalculationReplacesAStaticByNewerParkedTraffic) {
    makeStands(3);
    parking_percentage.current = 100;
    MAX_FIT.current = 8;
    const DaySlot now = gf_nowDaySlot();
    for (const int stand : {1, 2}) {
        StaticAircraft& parked = parkOptionStatic(stand, "DLH" + std::to_string(stand), "", gf_daySlotBefore(now, 2));
        parked.fromOption = 0;
        parked.ptHexid = 0x3c0000 + stand;
    }
    serveParkedTraffic(nlohmann::json::array({parkedRecord("3c0101", "DLH7", 1, 600), parkedRecord("3c0102", "DLH8", 2, 3 * 3600)}));

    lf_calculateStaticParking();
    finishParkedTrafficRequest();
    EXPECT_EQ(removedObjects(), (std::vector<std::uint32_t>{301}));
    removeAndPlaceAll();
    EXPECT_EQ(standingStatics(), (std::vector<std::pair<int, std::string>>{{1, "DLH7*"}, {2, "DLH2*"}}));
}

// The 20-minute renewal, as the main loop runs it, removes the static of a flight that the
// live traffic shows again: the flight of its occupation, or the flight the same airframe
// leaves as next, although the learned occupation of its stand still holds now and later,
// also when the stand has another flight of the airline and type learned for now, which
// would keep a static of theirs there. The static of a flight that is not live stays.
TEST_F(ParkingCalculationTest, TheRenewalRemovesAStaticWhoseFlightIsLiveAgain) {
    struct Case {
        const char* live;
        bool anotherFlightOnTheStand;
    };
    const Case cases[] = {{"DLH10", false}, {"DLH11", false}, {"DLH10", true}};
    parking_percentage.current = 100;
    INITIAL_LOAD_ONLY.current = false;
    parkingActive = true;
    currentParkAirport.code = "EDDF";
    const DaySlot now = gf_nowDaySlot();
    const int day = static_cast<int>(daySlotDay(now));
    const int slot = static_cast<int>(daySlotSlot(now));
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.live << (c.anotherFlightOnTheStand ? " with DLH12" : ""));
        staticAcList.clear();
        acRemovalQueue.clear();
        makeStands(2);
        addOption(1, day, {slot, slot + 1}, "DLH10", "D-AIA1", "DLH11");
        addOption(2, day, {slot, slot + 1}, "DLH20", "D-AIA2", "DLH21");
        placeTheFirstStatics();
        ASSERT_EQ(standingStatics(), (std::vector<std::pair<int, std::string>>{{1, "DLH10*"}, {2, "DLH20*"}}));
        // Learned since the placing: another airframe of the airline and type on stand 1 now.
        if (c.anotherFlightOnTheStand) addOption(1, day, {slot, slot + 1}, "DLH12", "D-AIA9");

        box_.markLog();
        mainLoopSeconds({1200, 1215});
        readerSeesLive(c.live);
        mainLoopSeconds({1230});
        finishParkedTrafficRequest();
        EXPECT_EQ(removedObjects(), (std::vector<std::uint32_t>{301}));
        const std::vector<std::string> lines = box_.logLinesSinceMark();
        EXPECT_NE(std::find(lines.begin(), lines.end(), "Parking adjustments: 1 to be removed, 0 to be added"), lines.end())
            << ::testing::PrintToString(lines);
    }
}

// The user switches "parked traffic only" on in the window: at the main loop's next two
// 15-second steps the statics made from learned occupations go, and the static of the
// parked traffic that the service still reports stays.
TEST_F(ParkingCalculationTest, SwitchingToParkedTrafficOnlyRemovesTheStaticsOfLearnedOccupations) {
    test::createMainWindow();
    makeStands(3);
    parking_percentage.current = 100;
    INITIAL_LOAD_ONLY.current = false;
    const DaySlot now = gf_nowDaySlot();
    const int day = static_cast<int>(daySlotDay(now));
    const int slot = static_cast<int>(daySlotSlot(now));
    addOption(1, day, {slot, slot + 1}, "DLH10", "D-AIA1");
    addOption(2, day, {slot, slot + 1}, "DLH20", "D-AIA2");
    serveParkedTraffic(nlohmann::json::array({parkedRecord("3c0103", "DLH7", 3, 600)}));
    parkingActive = true; // as the load of the airport left it
    currentParkAirport.code = "EDDF";
    placeTheFirstStatics();
    ASSERT_EQ(standingStatics(),
              (std::vector<std::pair<int, std::string>>{{1, "DLH10*"}, {2, "DLH20*"}, {3, "DLH7*"}}));
    gf_checkForParkAirportUpdates(false); // the placing has ended: the controls are given back

    const platform::HWND box = RT_PARKTRAFFIC_ONLY.window.load();
    ASSERT_TRUE(platform::windowSnapshot(box)->enabled);
    secondCounter = 7;
    ASSERT_TRUE(platform::clickControl(box));
    EXPECT_TRUE(RT_PARKTRAFFIC_ONLY.current.load());
    EXPECT_EQ(test::infoText(), "SKVN_P3D will respond in 8 seconds ...");
    box_.markLog();
    mainLoopSeconds({15, 30});
    finishParkedTrafficRequest();
    EXPECT_EQ(removedObjects(), (std::vector<std::uint32_t>{301, 302}));
    EXPECT_EQ(standingStatics(), (std::vector<std::pair<int, std::string>>{{3, "DLH7*"}}));
    const std::vector<std::string> lines = box_.logLinesSinceMark();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "ParkTraffic changes: 2 to be removed, 0 to be added"), lines.end())
        << ::testing::PrintToString(lines);
    EXPECT_FALSE(ptOnlyChanged.load()); // handed to this renewal only
}

// With "parked traffic only" on, every parked aircraft the service reports gets its static,
// also when the share of stands to fill is 0 %; the learned occupations are not placed.
TEST_F(ParkingCalculationTest, ParkedTrafficOnlyPlacesTheParkedTrafficAtZeroPercent) {
    makeStands(10);
    parking_percentage.current = 0; // 0 % of 10 stands: none wanted
    RT_PARKTRAFFIC_ONLY.current = true;
    const DaySlot now = gf_nowDaySlot();
    addOption(1, static_cast<int>(daySlotDay(now)), {static_cast<int>(daySlotSlot(now))}, "DLH10", "D-AIA1");
    serveParkedTraffic(
        nlohmann::json::array({parkedRecord("3c0104", "DLH7", 4, 600), parkedRecord("3c0107", "DLH8", 7, 1200)}));
    ASSERT_EQ(gf_wantedParkCount(), 0);
    placeTheFirstStatics();
    EXPECT_EQ(standingStatics(), (std::vector<std::pair<int, std::string>>{{4, "DLH7*"}, {7, "DLH8*"}}));
    EXPECT_TRUE(logged("2 positions from RT parktraffic only"));
}

// Renewals that search the learned occupations for more than the parked traffic gives. In
// the first, no parked traffic: the search sets aside the options of the standing statics,
// which still count for them; the one whose aircraft stays is kept, the one whose aircraft
// leaves in the next half-hour makes way for its next flight. In the second, the parked
// traffic reports the kept static's airframe on another stand: the static goes, so that the
// simulator shows the airframe once, where it stands now.
TEST_F(ParkingCalculationTest, ARenewalShowsAnAirframeReportedOnAnotherStandOnlyThere) {
    makeStands(4);
    parking_percentage.current = 100; // 4 wanted
    const DaySlot now = gf_nowDaySlot();
    const int day = static_cast<int>(daySlotDay(now));
    const int slot = static_cast<int>(daySlotSlot(now));
    addOption(1, day, {slot, slot + 1}, "DLH10", "D-AIUA");
    parkOptionStatic(1, "DLH10", "", now).identity.registration = "D-AIUA";
    addOption(3, day, {slot}, "DLH30", "D-AIA3", "DLH31"); // leaves next as DLH31
    parkOptionStatic(3, "DLH30", "DLH31", now).identity.registration = "D-AIA3";
    const nlohmann::json firstReplyEmpty = nlohmann::json::array(
        {{{"request", "parked"}, {"number", 1}, {"count", 1}, {"body", R"({"status":200,"data":{}})"}}});
    serveParkedTraffic(nlohmann::json::array({parkedRecord("3c0101", "DLH7", 2, 600, "D-AIUA")}), firstReplyEmpty);

    lf_adjustParking(false);
    finishParkedTrafficRequest();
    removeAndPlaceAll();
    EXPECT_EQ(standingStatics(), (std::vector<std::pair<int, std::string>>{{1, "DLH10*"}, {3, "DLH31*"}}));

    lf_adjustParking(false);
    finishParkedTrafficRequest();
    removeAndPlaceAll();
    EXPECT_EQ(standingStatics(), (std::vector<std::pair<int, std::string>>{{2, "DLH7*"}, {3, "DLH31*"}}));
    EXPECT_EQ(std::count_if(staticAcList.begin(), staticAcList.end(),
                            [](const StaticAircraft& parked) {
                                return parked.identity.registration == "D-AIUA" &&
                                       parked.lifeState != LifeState::removing;
                            }),
              1);
    trafficReader.resetClient();
    trafficReader.parkedTraffic.clear();
}

// Two statics of one airframe, each made from an option of its own flight on its own stand,
// at a renewal without parked traffic while both learned occupations hold now: the search
// sets both options aside, and only the one whose static it meets first still counts for
// that static; the other static goes, so that the simulator shows the airframe on one stand.
TEST_F(ParkingCalculationTest, ARenewalShowsAnAirframeOfTwoStaticsOnOneStandOnly) {
    makeStands(3);
    parking_percentage.current = 100; // 3 wanted
    const DaySlot now = gf_nowDaySlot();
    const int day = static_cast<int>(daySlotDay(now));
    const int slot = static_cast<int>(daySlotSlot(now));
    for (const int stand : {1, 2}) { // DLH10 on stand 1, DLH20 on stand 2
        const std::string flight = "DLH" + std::to_string(stand * 10);
        addOption(stand, day, {slot, slot + 1}, flight, "D-AIUA");
        parkOptionStatic(stand, flight, "", now).identity.registration = "D-AIUA";
    }

    lf_adjustParking(false);
    finishParkedTrafficRequest();
    EXPECT_EQ(removedObjects().size(), 1u);
    removeAndPlaceAll();
    using ::testing::ElementsAre;
    using ::testing::Pair;
    EXPECT_THAT(standingStatics(), ::testing::AnyOf(ElementsAre(Pair(1, "DLH10*")), ElementsAre(Pair(2, "DLH20*"))));
}

TEST_F(ParkingCalculationTest, AStaticsCallsignFollowsTheCandidate) {
    struct Case {
        std::string callsign;
        std::string coupled;
        bool stays;
        std::string shown;
    };
    const Case cases[] = {{"ABC123_", "", true, "ABC123*"}, {"ABC123*", "", true, "ABC123*"},
                          {"ABC123", "DEF456", false, "DEF456*"}, {"ABC123", "", false, "ABC123"},
                          {"ABC123", "__", false, "*"}};
    for (const Case& c : cases) {
        ParkCandidate candidate;
        candidate.callsign = c.callsign;
        candidate.coupledCallsign = c.coupled;
        candidate.stays = c.stays;
        EXPECT_EQ(lf_staticCallsign(candidate), c.shown) << c.callsign;
    }
}

TEST_F(ParkingCalculationTest, PlacingQueuesTheCreationAndTheSerialNeverGivesHexidZero) {
    makeStands(2);
    staticSerial = 9999;
    parkCandidates.push_back({0, 1, 1, 3, "DLH", "A320", "", "", "D-AIZZ", true});
    lf_parkStatic();
    ASSERT_EQ(staticAcList.size(), 1u);
    const StaticAircraft& parked = staticAcList[0];
    EXPECT_EQ(parked.identity.hexid, 1u);
    EXPECT_EQ(parked.identity.callsign, "DLH1*");
    EXPECT_EQ(parked.lifeState, LifeState::creationQueued);
    EXPECT_EQ(parked.daySlot, gf_daySlotBefore(gf_nowDaySlot(), 3));
    ASSERT_EQ(staticCreationQueue.size(), 1u);
    EXPECT_EQ(staticCreationQueue[0].hexid, 1u);
    EXPECT_EQ(staticCreationQueue[0].initialPosition.Latitude, parkPositions[0].lat);
    EXPECT_EQ(staticCreationQueue[0].initialPosition.OnGround, 1u);

    // A static on the stand already: the candidate is dropped.
    parkCandidates.push_back({0, 1, 1, 0, "DLH", "A320", "DLH7", "", "D-AIZZ", true});
    lf_parkStatic();
    EXPECT_EQ(staticAcList.size(), 1u);
    EXPECT_TRUE(parkCandidates.empty());
}

// Parked live aircraft stay up to 180 minutes when heavy, 90 otherwise; longer ones are
// removed and the others become live stayers, shortest parked first.
TEST_F(ParkingCalculationTest, LiveAircraftStayOnTheirStandsUpToTheirLimit) {
    struct Case {
        AircraftCategory category;
        std::int64_t minutes;
        bool removed;
    };
    const Case cases[] = {{AircraftCategory::heavy, 180, false}, {AircraftCategory::heavy, 181, true},
                          {AircraftCategory::large, 90, false}, {AircraftCategory::large, 91, true}};
    INITIAL_LOAD_ONLY.current = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minutes);
        liveAcList.clear();
        AircraftIdentity identity;
        identity.callsign = "DLH1";
        identity.hexid = 20001;
        identity.category = c.category;
        liveAcList.emplace_back(PositionSample{}, identity, 0.0);
        LiveAircraft& live = liveAcList.back();
        live.lifeState = LifeState::inSim;
        live.motionState = MotionState::parked;
        live.objectId = 101;
        live.standId = 2;
        live.parkedAt = gf_nowFileTime() - c.minutes * 60 * 10000000; // file time counts 100 ns
        lf_collectLiveStayers();
        EXPECT_EQ(live.lifeState == LifeState::removing, c.removed);
        ASSERT_EQ(liveStayers.size(), c.removed ? 0u : 1u);
        if (!c.removed) {
            EXPECT_EQ(liveStayers[0].minutes, c.minutes);
        }
    }
}

// Two parked live aircraft and two statics against the park limit, with one more aircraft
// on its way (extra 1): live aircraft go only when the limit is below live + extra, a
// static only when it is below live + extra + statics.
TEST_F(ParkingCalculationTest, TheParkLimitsBoundaries) {
    struct Case {
        int limit;
        bool liveRemoved;
        bool staticRemoved;
    };
    const Case cases[] = {{5, false, false}, {4, false, true}, {3, false, true}, {2, true, true}, {0, false, true}};
    makeStands(4);
    INITIAL_LOAD_ONLY.current = false;
    const DaySlot now = gf_nowDaySlot();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        liveAcList.clear();
        staticAcList.clear();
        mainWindow.maxParkCount = c.limit;
        for (int i = 0; i < 2; ++i) {
            AircraftIdentity identity;
            identity.callsign = "DLH" + std::to_string(i);
            identity.hexid = 20000 + static_cast<std::uint32_t>(i);
            liveAcList.emplace_back(PositionSample{}, identity, 0.0);
            liveAcList.back().lifeState = LifeState::inSim;
            liveAcList.back().motionState = MotionState::parked;
            liveAcList.back().objectId = 100 + static_cast<std::uint32_t>(i);
            liveAcList.back().parkedAt = 1 + i;
            staticAcList.emplace_back(AircraftIdentity{}, 3 + i, LatLon{}, 0, false);
            staticAcList.back().lifeState = LifeState::inSim;
            staticAcList.back().objectId = 200 + static_cast<std::uint32_t>(i);
            staticAcList.back().daySlot = gf_daySlotBefore(now, 2 + i);
        }
        lf_checkMaxPark(1);
        EXPECT_EQ(liveAcList[0].lifeState == LifeState::removing, c.liveRemoved);
        EXPECT_EQ(staticAcList[1].lifeState == LifeState::removing, c.staticRemoved);
    }
}

TEST_F(ParkingCalculationTest, TheParkLimitRemovesTheLongestParkedAndTheEarliestStatic) {
    makeStands(4);
    mainWindow.maxParkCount = 2;
    INITIAL_LOAD_ONLY.current = false;
    const DaySlot now = gf_nowDaySlot();
    for (int i = 0; i < 2; ++i) {
        PositionSample sample;
        AircraftIdentity identity;
        identity.callsign = "DLH" + std::to_string(i);
        identity.hexid = 20000 + static_cast<std::uint32_t>(i);
        liveAcList.emplace_back(sample, identity, 0.0);
        liveAcList.back().lifeState = LifeState::inSim;
        liveAcList.back().motionState = MotionState::parked;
        liveAcList.back().objectId = 100 + static_cast<std::uint32_t>(i);
        liveAcList.back().parkedAt = i == 0 ? 1 : 5000000000LL; // the first has stood longest
    }
    for (int i = 0; i < 2; ++i) {
        staticAcList.emplace_back(AircraftIdentity{}, 3 + i, LatLon{}, 0, false);
        staticAcList.back().lifeState = LifeState::inSim;
        staticAcList.back().objectId = 200 + static_cast<std::uint32_t>(i);
        staticAcList.back().daySlot = gf_daySlotBefore(now, i == 0 ? 2 : 6);
    }
    lf_checkMaxPark(1);
    EXPECT_EQ(liveAcList[0].lifeState, LifeState::removing);
    EXPECT_EQ(liveAcList[1].lifeState, LifeState::inSim);
    EXPECT_EQ(staticAcList[0].lifeState, LifeState::inSim);
    EXPECT_EQ(staticAcList[1].lifeState, LifeState::removing); // observed earliest
}

} // namespace
} // namespace kiv
