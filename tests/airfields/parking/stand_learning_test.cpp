/*
 * Exercises how parking stands learn which aircraft use them and how a stand is picked for an
 * aircraft. The tests share program-wide state: makeStands refills the list parkPositions and
 * publishes it, the learning calls then write options into those stands, and the finders return
 * pointers into the same list. Learning calls name a stand by its id, which starts at 1, while the
 * checks index the list from 0. Times are a day and one of 48 half-hours, packed by makeDaySlot.
 */
#include "airfields/parking/stand_learning.hpp"

#include "airfields/park_airport_fixture.hpp"
#include "airfields/parking/parking_adjustment.hpp"
#include "airfields/parking/parking_calculation.hpp"
#include "airfields/parking/seen_live_traffic.hpp"
#include "airfields/parking/stand_index.hpp"
#include "airfields/parking/stand_lookup.hpp"
#include "traffic/simlink/user_aircraft.hpp"

#include <atomic>
#include <thread>

namespace kiv {
namespace {

// Multiplying by it turns metres into nautical miles, dividing by it turns them back; the tests
// read and write a stand's radius and an aircraft's half-span in nautical miles.
constexpr double metre = nmPerMetre;

// Stands along a line of latitude, `spacing_m` apart, numbered as a load numbers them.
void makeStands(const std::vector<double>& radii_m, double spacing_m = 100, bool heli = false) {
    parkPositions.clear();
    for (std::size_t i = 0; i < radii_m.size(); ++i) {
        // One degree of latitude is 60 nm or 111,120 m, so 200 m of spacing adds 0.0018 degrees.
        // Only the latitude grows and the longitude stays 8.5, so distances between stands need no
        // cosine.
        parkPositions.emplace_back("S" + std::to_string(i + 1), std::vector<ParkPosOption>{},
                                   50.0 + static_cast<double>(i) * spacing_m / 111120.0, 8.5, 0.0, radii_m[i], false,
                                   false, heli);
        // The id is the index plus one: the stand learned into as 2 is parkPositions[1].
        parkPositions.back().standId = static_cast<std::int32_t>(i + 1);
    }
    // Published only once the list is complete; a test that changes the list's length itself has
    // to publish again, as the thread test does after its clear.
    gf_publishStands();
}

// An offset due north, so the distance to the other stands follows by simple addition: 15 m north
// of the first of two stands 200 m apart is 185 m from the second. An index past the end throws
// from at().
LatLon northOfStand(std::size_t index, double metres) {
    const ParkPosition& stand = parkPositions.at(index);
    return {stand.lat + metres / 111120.0, stand.lon};
}

// Registration and hexid are the same in each identity made here, so two identities with different
// callsigns are one airframe on two flights. A test that needs a second aircraft has to change
// both.
AircraftIdentity aircraft(const std::string& callsign, double halfSpan_m = 17,
                          AircraftCategory category = AircraftCategory::large) {
    AircraftIdentity identity;
    identity.airline = "DLH";
    identity.type = "A320";
    identity.callsign = callsign;
    identity.registration = "D-AXXX";
    identity.hexid = 0x3c0001;
    identity.halfSpan = halfSpan_m * metre;
    identity.category = category;
    return identity;
}

// Gives the marked half-hours in rising order, so a whole option can be compared with one list and
// a wrongly filled half-hour fails the check as much as a missing one.
std::vector<int> slotsOf(const ParkPosOption& option) {
    std::vector<int> slots;
    for (int i = 0; i < 48; ++i)
        if (option.halfHours.test(static_cast<std::size_t>(i))) slots.push_back(i);
    return slots;
}

// Holds userOnGround at true for the length of a test and puts it back to false, because the flag
// outlives the test. In the air gf_nearestStandName answers with an empty name.
class StandLearningTest : public test::ParkAirportTest {
protected:
    StandLearningTest() { userOnGround = true; }
    ~StandLearningTest() override { userOnGround = false; }
};

TEST_F(StandLearningTest, LeavingAStandFillsGapsOfUpToFiveHalfHours) {
    makeStands({30});
    AircraftIdentity arriving = aircraft("DLH100");
    // Both flags are false for a sighting on the stand and true for the departure below, which is
    // what makes the half-hours between get filled.
    ASSERT_TRUE(lf_addRealParkPosOption(1, arriving, false, makeDaySlot(2, 20), false));
    AircraftIdentity leaving = arriving;
    // The underscore at the end is dropped when the callsign is stored: the option's coupled
    // callsign reads DLH101.
    leaving.callsign = "DLH101_";
    ASSERT_TRUE(lf_addRealParkPosOption(1, leaving, true, makeDaySlot(2, 23), true));
    ASSERT_EQ(parkPositions[0].options.size(), 1u);
    const ParkPosOption& option = parkPositions[0].options[0];
    EXPECT_EQ(slotsOf(option), (std::vector<int>{20, 21, 22, 23}));
    EXPECT_EQ(option.callsign, "DLH100");
    EXPECT_EQ(option.coupledCallsign, "DLH101");
    // After the departure no last sighting is kept, so a later visit cannot be joined to this one.
    EXPECT_TRUE(parkPositions[0].lastRealLearning.empty());
    EXPECT_EQ(standUpdateCount, 2u);

    // Six half-hours later is too far for a gap.
    arriving.hexid = 7;
    // With a new hexid and registration the same half-hour 20 is learned again, into a second
    // option. From 20 to 26 are six half-hours, so 21 to 25 stay clear.
    arriving.registration = "D-AYYY";
    ASSERT_TRUE(lf_addRealParkPosOption(1, arriving, false, makeDaySlot(2, 20), false));
    ASSERT_TRUE(lf_addRealParkPosOption(1, arriving, true, makeDaySlot(2, 26), true));
    EXPECT_EQ(slotsOf(parkPositions[0].options[1]), (std::vector<int>{20, 26}));
    // A sighting in a half-hour already marked learns nothing.
    EXPECT_FALSE(lf_addRealParkPosOption(1, arriving, false, makeDaySlot(2, 26), false));
    // Half-hour 30 is still unmarked, so only the empty registration can be the reason for the
    // refusal.
    AircraftIdentity noRegistration = arriving;
    noRegistration.registration.clear();
    EXPECT_FALSE(lf_addRealParkPosOption(1, noRegistration, false, makeDaySlot(2, 30), false));
}

// Another aircraft's option of the same day, in the running calculation or not.
void addOtherOption(const std::string& registration, const std::string& callsign, std::size_t slot) {
    ParkPosOption option;
    option.airline = "KLM";
    option.type = "B738";
    option.registration = registration;
    option.callsign = callsign;
    option.halfHours.set(slot);
    option.day = 2;
    std::vector<ParkPosOption>& options = parkPositions[0].options;
    // Numbered by its place before it is pushed: the first option gets 1, the second 2. The option
    // goes straight into the list, so no last sighting exists for it.
    option.seq = static_cast<std::int32_t>(options.size() + 1);
    options.push_back(option);
}

// An option the calculation leaves out because its flight is live keeps its place: the
// renewal's renumbering and the arrival of another aircraft never send that aircraft's
// half-hours into it, and the aircraft of the excluded option learns into its own.
TEST_F(StandLearningTest, GapsFillTheAircraftsOwnOptionAcrossExclusionsAndRenewals) {
    makeStands({30});
    addOtherOption("PH-AAA", "KLM1", 11);
    addOtherOption("PH-BBB", "KLM2", 10);
    seenLiveCallsigns = {"KLM2"};
    // The live callsigns have to be set before this search, which does the excluding. PH-BBB is
    // the only one marked at half-hour 10, PH-AAA at 11.
    lf_searchRealThenSoft(makeDaySlot(2, 10), 2, 0); // PH-BBB's flight is live: excluded
    EXPECT_TRUE(parkCandidates.empty());
    // PH-BBB itself arrives: it learns into its own option, no second one of that day.
    AircraftIdentity bbb = aircraft("KLM2");
    bbb.registration = "PH-BBB";
    bbb.hexid = 0x484000;
    ASSERT_TRUE(lf_addRealParkPosOption(1, bbb, false, makeDaySlot(2, 12), false));
    ASSERT_TRUE(lf_addRealParkPosOption(1, aircraft("DLH100"), false, makeDaySlot(2, 20), false));
    // Runs between the arrival at 20 and the departure at 23, so the departure must find its
    // option again after the renumbering. A mix-up would put 21 to 23 into the option of PH-AAA or
    // PH-BBB.
    lf_adjustParking(false); // a renewal numbers the options again
    AircraftIdentity leaving = aircraft("DLH101");
    ASSERT_TRUE(lf_addRealParkPosOption(1, leaving, true, makeDaySlot(2, 23), true));

    const std::vector<ParkPosOption>& options = parkPositions[0].options;
    ASSERT_EQ(options.size(), 3u);
    EXPECT_EQ(options[0].registration, "PH-AAA");
    EXPECT_EQ(slotsOf(options[0]), (std::vector<int>{11}));
    EXPECT_EQ(options[1].registration, "PH-BBB");
    EXPECT_EQ(slotsOf(options[1]), (std::vector<int>{10, 12}));
    EXPECT_EQ(options[1].coupledCallsign, "");
    EXPECT_EQ(options[2].registration, "D-AXXX");
    EXPECT_EQ(slotsOf(options[2]), (std::vector<int>{20, 21, 22, 23}));
    EXPECT_EQ(options[2].coupledCallsign, "DLH101");
    // The list outlives the test and would exclude KLM2 in later searches.
    seenLiveCallsigns.clear();
}

TEST_F(StandLearningTest, AGapAcrossMidnightFillsBothDays) {
    makeStands({30});
    const AircraftIdentity ac = aircraft("DLH100");
    ASSERT_TRUE(lf_addRealParkPosOption(1, ac, false, makeDaySlot(7, 46), false));
    // The aircraft's option of Monday, learned a week before.
    ASSERT_TRUE(lf_addRealParkPosOption(1, ac, false, makeDaySlot(1, 10), false));
    // From half-hour 46 of day 7 to 1 of day 1 are 48 - 46 + 1 = 3 half-hours, short enough to
    // fill. 47 goes to the old day and 0 to the new one, whose option keeps its 10.
    ASSERT_TRUE(lf_addRealParkPosOption(1, ac, true, makeDaySlot(1, 1), true));
    EXPECT_EQ(slotsOf(parkPositions[0].options[0]), (std::vector<int>{46, 47}));
    EXPECT_EQ(slotsOf(parkPositions[0].options[1]), (std::vector<int>{0, 1, 10}));
}

TEST_F(StandLearningTest, SoftLearningIsThrottledToEveryThirdHalfHour) {
    struct Case {
        int slot;
        bool force;
        bool allowed;
    };
    // The cases are one sequence, since each allowed call is the start of the next wait. After 47,
    // half-hour 1 is only two later across midnight and is refused; 2 is three later and is
    // allowed, which shows that the refused call did not restart the wait.
    const Case cases[] = {{10, false, true}, {12, false, false}, {12, true, true}, {15, false, true},
                          {47, false, true}, {1, false, false},  {2, false, true}};
    for (const Case& c : cases)
        EXPECT_EQ(gf_checkSoftLearnSlot(makeDaySlot(3, static_cast<std::uint32_t>(c.slot)), 99, c.force), c.allowed)
            << c.slot;
}

TEST_F(StandLearningTest, AStandSlightlyTooSmallIsEnlargedForTheAircraft) {
    makeStands({20, 40}, 200);
    const AircraftIdentity wide = aircraft("DLH1", 25);
    ParkPosition* stand = gf_findStandForAc(northOfStand(0, 15), wide, spawnAtStandRange_nm, false);
    ASSERT_EQ(stand, &parkPositions[0]);
    // The aircraft's half-span is 25 m and the stand grows from 20 m to 24 m, one metre less than
    // the half-span.
    EXPECT_NEAR(stand->radius / metre, 24, 1e-9);
    EXPECT_TRUE(stand->radiusChanged);
    // Too small and more than 20 m away: no stand.
    parkPositions[0].radius = 20 * metre;
    // The radius was set back to 20 m first, because the call above had enlarged the stand and it
    // would no longer count as too small.
    EXPECT_EQ(gf_findStandForAc(northOfStand(0, 30), wide, spawnAtStandRange_nm, false), nullptr);
    // An occupied stand is passed over.
    EXPECT_EQ(gf_findStandForAc(northOfStand(1, 5), wide, spawnAtStandRange_nm, false), &parkPositions[1]);
    parkPositions[1].occupied = true;
    EXPECT_EQ(gf_findStandForAc(northOfStand(1, 5), wide, spawnAtStandRange_nm, false), nullptr);
}

TEST_F(StandLearningTest, TheFallbackTakesAStandTheAircraftIsKnownOn) {
    makeStands({30, 30}, 200);
    const AircraftIdentity ac = aircraft("DLH5");
    // 70 m from the stand nothing is found until the aircraft has an option there. The last call
    // shows that the option alone is not enough: without the flag the answer is again no stand.
    EXPECT_EQ(gf_findStandForAc(northOfStand(1, 70), ac, claimStandRange_nm, true), nullptr);
    ASSERT_TRUE(lf_addRealParkPosOption(2, ac, false, makeDaySlot(1, 1), false));
    EXPECT_EQ(gf_findStandForAc(northOfStand(1, 70), ac, claimStandRange_nm, true), &parkPositions[1]);
    EXPECT_EQ(gf_findStandForAc(northOfStand(1, 70), ac, claimStandRange_nm, false), nullptr);
}

TEST_F(StandLearningTest, HelicopterStandsAreForRotorcraftOnly) {
    makeStands({30, 30}, 200);
    // The heli argument of makeStands applies to all its stands, so a mixed pair needs the flag
    // set by hand.
    parkPositions[0].heli = true;
    const AircraftIdentity airliner = aircraft("DLH1");
    const AircraftIdentity helicopter = aircraft("CHX1", 6, AircraftCategory::rotorcraft);
    EXPECT_EQ(gf_findStandForAc(northOfStand(0, 5), airliner, spawnAtStandRange_nm, false), nullptr);
    EXPECT_EQ(gf_findStandForAc(northOfStand(0, 5), helicopter, spawnAtStandRange_nm, false), &parkPositions[0]);
    EXPECT_EQ(gf_findStandForAc(northOfStand(1, 5), helicopter, spawnAtStandRange_nm, false), nullptr);

    // Asked twenty times, since one right answer could be luck if the choice varied between calls.
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(gf_findSoftStand(makeDaySlot(1, 5), helicopter, true), &parkPositions[0]);
        EXPECT_EQ(gf_findSoftStand(makeDaySlot(1, 5), airliner, true), &parkPositions[1]);
    }
}

TEST_F(StandLearningTest, ASoftStandIsFreeAndPrefersOneTheAircraftWasSeenOn) {
    makeStands({20, 20, 20, 20}, 200);
    for (ParkPosition& stand : parkPositions) stand.ramp = true;
    const AircraftIdentity light = aircraft("DLH9", 6, AircraftCategory::light);
    // Stand 3 is occupied now, stand 4 has the aircraft's own occupation.
    parkPositions[2].options.push_back({"XXX", "B738", "", "XXX1", "", HalfHourSet().set(5), 1, 1, 0, 1});
    // Shares airline, type and callsign with the asking aircraft but is marked at 30, so the stand
    // is free at the asked half-hour 5. The option above is marked at 5 and rules its stand out.
    parkPositions[3].options.push_back({"DLH", "A320", "", "DLH9", "", HalfHourSet().set(30), 1, 1, 0, 1});
    for (int i = 0; i < 20; ++i) EXPECT_EQ(gf_findSoftStand(makeDaySlot(1, 5), light, false), &parkPositions[3]);
    // Without its option stand 4 has no advantage left; what must still hold is that the occupied
    // stand 3 is not chosen.
    parkPositions[3].options.clear();
    for (int i = 0; i < 20; ++i) EXPECT_NE(gf_findSoftStand(makeDaySlot(1, 5), light, false), &parkPositions[2]);

    ParkPosition* stand = gf_findSoftStand(makeDaySlot(1, 5), light, false);
    ASSERT_NE(stand, nullptr);
    EXPECT_TRUE(lf_addSoftParkPosOption(stand->standId, light, true, makeDaySlot(1, 5)));
    EXPECT_TRUE(lf_addSoftParkPosOption(stand->standId, light, true, makeDaySlot(1, 8)));
    // Soft learning at 5 and then at 8 fills 6 and 7 as well, in one option whose real count stays
    // 0.
    EXPECT_EQ(slotsOf(stand->options.at(0)), (std::vector<int>{5, 6, 7, 8}));
    EXPECT_EQ(stand->options[0].real, 0);
    EXPECT_EQ(stand->lastSoftLearning.at(light.hexid).slot, makeDaySlot(1, 8));
}

TEST_F(StandLearningTest, CoupledCallsignsAreFoundAroundNow) {
    makeStands({40});
    parkPositions[0].options.push_back({"BAW", "B744", "G-BNLA", "BAW1", "BAW2", HalfHourSet().set(17), 1, 4, 0, 1});
    struct Case {
        AircraftCategory category;
        std::string callsign;
        int slot;
        std::string second;
    };
    // The option is marked at 17. At half-hour 3, 14 away, the heavy aircraft finds it and the
    // large one does not; at 7, 10 away, the large one does. Either callsign of the pair matches,
    // with or without the trailing underscore.
    const Case cases[] = {{AircraftCategory::heavy, "BAW2_", 3, "BAW1"}, {AircraftCategory::large, "BAW2", 3, ""},
                          {AircraftCategory::large, "BAW1", 7, "BAW1"},  {AircraftCategory::heavy, "BAW3", 3, ""}};
    for (const Case& c : cases) {
        AircraftIdentity ac = aircraft(c.callsign, 30, c.category);
        ac.airline = "BAW";
        lf_searchForCoupledCsAroundThisTime(makeDaySlot(4, static_cast<std::uint32_t>(c.slot)), ac);
        EXPECT_EQ(ac.secondCallsign, c.second) << c.callsign << " " << c.slot;
        EXPECT_EQ(ac.spare, c.second.empty() ? "" : "BAW2");
    }
}

// Other threads ask for the user's stand while the main loop loads and empties the stands.
TEST_F(StandLearningTest, TheNearestStandNameIsSafeOnOtherThreads) {
    std::atomic<bool> stop{false};
    std::atomic<int> answers{0};
    std::thread asker([&] {
        while (!stop) {
            // The position moves by at most 0.00006 degrees, about 7 m north of S1, while S2 is
            // 100 m away. So S1 is the only name possible, or none while the list is empty.
            const std::string name = gf_nearestStandName({50.0 + 0.00001 * (answers % 7), 8.5});
            EXPECT_TRUE(name.empty() || name == "S1") << name;
            ++answers;
        }
    });
    for (int i = 0; i < 300; ++i) {
        makeStands({30, 30, 30});
        parkPositions.clear();
        gf_publishStands();
    }
    while (answers < 100) std::this_thread::yield();
    stop = true;
    // The thread uses the local stop and answers by reference, so it must have ended before they
    // go out of scope.
    asker.join();
    makeStands({30});
    EXPECT_EQ(gf_nearestStandName({50.0002, 8.5}), "S1");
    EXPECT_EQ(gf_nearestStandName({50.0006, 8.5}), ""); // 67 m away
    // In the air over the stand the user aircraft is at no stand.
    userOnGround = false;
    EXPECT_EQ(gf_nearestStandName({50.0002, 8.5}), "");
}

} // namespace
} // namespace kiv
