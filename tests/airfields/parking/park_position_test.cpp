/*
 * Checks the rules for a stand and its learned options: how options are numbered, updated,
 * searched and compared, and how a stand id gives a name. An option with seq 0 stays in its list
 * but is passed over by the updates and searches, and one with real 0 is not matched either.
 * Positions outside the day's 48 half-hours either throw or return false with a log line,
 * depending on the function.
 */
#include "airfields/parking/park_position.hpp"

#include "aircraftdata/dbase.hpp"
#include "support/program_sandbox.hpp"

#include <gtest/gtest.h>

namespace kiv {
namespace {

// Airline and type are fixed and the callsign stays empty, so tests differ only in what they pass.
// Half-hours run from 0 to 47; a larger one makes set() throw.
ParkPosOption option(std::int32_t seq, std::int32_t day, std::initializer_list<int> halfHours,
                     std::string registration = "PH-BXA", std::int32_t real = 1) {
    ParkPosOption made;
    made.airline = "KLM";
    made.type = "B738";
    made.registration = std::move(registration);
    for (const int halfHour : halfHours) made.halfHours.set(static_cast<std::size_t>(halfHour));
    made.seq = seq;
    made.day = day;
    made.real = real;
    return made;
}

class ParkPositionTest : public ::testing::Test {
protected:
    ParkPositionTest() {
        DbaseTables tables;
        // G-EZWA carries two airline codes, EZY and EJU, so that a test can see which one wins.
        tables.regcodeTable = RegcodeTable{{"D-AIUA", {"DLH", "A320", "", false}},
                                           {"G-EZWA", {"EZY", "A320", "EJU", false}}};
        gf_installDbaseTables(std::move(tables));
    }

    test::ProgramSandbox box_;
};

TEST_F(ParkPositionTest, AStandKeepsItsRadiusInNauticalMiles) {
    // 1852 m is one nautical mile. The last three arguments are cargo, ramp and heli, in that
    // order; standId stays 0 until the stands are numbered.
    const ParkPosition stand("A1", {}, 50.0, 8.0, 1.0, 1852.0, true, false, true);
    EXPECT_DOUBLE_EQ(stand.radius, 1.0);
    EXPECT_EQ(stand.standId, 0);
    EXPECT_TRUE(stand.cargo && stand.heli && !stand.ramp && !stand.manual);
    EXPECT_GE(stand.adjacentIds.capacity(), 8u);
}

TEST_F(ParkPositionTest, NewOptionsAreNumberedAfterTheLastCountedOne) {
    FlightInfo identity;
    identity.airline = "KLM";
    identity.type = "B738";
    struct Case {
        std::vector<std::int32_t> seqs;
        std::int32_t expected;
    };
    // Trailing options with seq 0 are skipped when numbering: 3, 0, 0 gives 3 + 1 = 4, and a list
    // with zeros only starts at 1 like an empty one.
    const Case cases[] = {{{}, 1}, {{3, 0, 0}, 4}, {{0, 0}, 1}, {{1, 2}, 3}};
    for (const Case& c : cases) {
        std::vector<ParkPosOption> options;
        for (const std::int32_t seq : c.seqs) options.push_back(option(seq, 1, {1}));
        EXPECT_EQ(addParkPosOption(options, identity, 1, makeDaySlot(2, 5), "KLM12_", "PH-BXZ"), c.expected);
        EXPECT_EQ(options.size(), c.seqs.size() + 1); // the options with seq 0 stay
        EXPECT_EQ(options.back().callsign, "KLM12");
        EXPECT_EQ(options.back().day, 2);
        EXPECT_EQ(options.back().halfHours, HalfHourSet().set(5));
    }
    std::vector<ParkPosOption> options;
    EXPECT_THROW(addParkPosOption(options, identity, 1, makeDaySlot(2, 48), "X", ""), std::out_of_range);
}

TEST_F(ParkPositionTest, AKnownRegistrationGivesTheDataBasesAirlineAndType) {
    FlightInfo identity;
    identity.airline = "XXX";
    identity.type = "ZZZZ";
    struct Case {
        const char* registration;
        const char* airline;
        const char* type;
    };
    // DAIUA finds D-AIUA without its hyphen, and EJU wins over EZY for G-EZWA. An unknown or empty
    // registration leaves the airline and type of the identity.
    const Case cases[] = {{"DAIUA", "DLH", "A320"}, {"G-EZWA", "EJU", "A320"}, {"N123", "XXX", "ZZZZ"},
                          {"", "XXX", "ZZZZ"}};
    for (const Case& c : cases) {
        std::vector<ParkPosOption> options;
        addParkPosOption(options, identity, 0, makeDaySlot(1, 0), "CS__", c.registration);
        EXPECT_EQ(options[0].airline, c.airline) << c.registration;
        EXPECT_EQ(options[0].type, c.type) << c.registration;
        EXPECT_EQ(options[0].registration, c.registration);
        // Only one trailing underscore is cut off, so CS__ keeps the other.
        EXPECT_EQ(options[0].callsign, "CS_");
        EXPECT_EQ(options[0].real, 0);
    }
}

TEST_F(ParkPositionTest, UpdatingAnOptionMarksTheHalfHourAndCouplesCallsigns) {
    std::vector<ParkPosOption> options = {option(0, 1, {}), option(2, 3, {})};
    // The option is found by its seq alone: the slot is of day 5, the option of day 3. Its
    // callsign was empty, so KLM1 becomes its own.
    EXPECT_TRUE(updateOption(options, makeDaySlot(5, 10), 2, "KLM1_"));
    EXPECT_EQ(options[1].callsign, "KLM1");
    EXPECT_TRUE(options[1].halfHours.test(10));
    EXPECT_TRUE(updateOption(options, makeDaySlot(5, 11), 2, "KLM2"));
    EXPECT_TRUE(updateOption(options, makeDaySlot(5, 11), 2, "KLM1"));
    // KLM2 differs from the option's own callsign and was coupled; the later KLM1 is its own and
    // leaves that coupling alone. A further foreign callsign replaces it.
    EXPECT_EQ(options[1].coupledCallsign, "KLM2");
    EXPECT_TRUE(updateOption(options, makeDaySlot(5, 12), 2, "KLM3"));
    EXPECT_EQ(options[1].coupledCallsign, "KLM3");
    EXPECT_FALSE(updateOption(options, makeDaySlot(5, 12), 0, "X")); // seq 0 is never named
    EXPECT_FALSE(updateOption(options, makeDaySlot(5, 48), 2, "X"));
    EXPECT_NE(box_.readFile("Log.txt").find("===> Update Option exception day=5 hh=48 invalid bitset position"),
              std::string::npos);
}

TEST_F(ParkPositionTest, FindingAnOptionNearAHalfHourWrapsWithinTheDay) {
    std::vector<ParkPosOption> options = {option(1, 2, {47}), option(0, 3, {5}), option(3, 3, {20}, "PH-BXA", 0),
                                          option(4, 3, {21})};
    struct Case {
        std::int32_t day, halfHour;
        std::ptrdiff_t expected; // index, -1 for none
    };
    // A hit may be one half-hour off. On day 2, half-hour 0 reaches 47 of the same day, while 45
    // is two away. On day 3, 5 has only the option with seq 0; 20 passes over the one with real 0
    // and takes its neighbour at 21, which 19 no longer reaches.
    const Case cases[] = {{2, 0, 0}, {2, 46, 0}, {2, 45, -1}, {1, 47, -1}, {3, 5, -1}, {3, 20, 3}, {3, 19, -1}};
    for (const Case& c : cases) {
        const auto found = gf_findOptionNearSlot(options, c.day, c.halfHour, "PH-BXA");
        EXPECT_EQ(found == options.end() ? -1 : found - options.begin(), c.expected) << c.day << " " << c.halfHour;
    }
    EXPECT_EQ(gf_findOptionNearSlot(options, 2, 0, "PH-BXB"), options.end());
}

TEST_F(ParkPositionTest, SameOccupationRangeAndMatchTests) {
    EXPECT_FALSE(isSameOption(option(1, 1, {10, 11, 12}), option(2, 1, {30, 31, 32})));
    // One shared half-hour, 12, is enough, and the different seq does not matter; day, real and
    // registration must agree.
    EXPECT_TRUE(isSameOption(option(1, 1, {10, 11, 12}), option(2, 1, {12, 30})));
    EXPECT_FALSE(isSameOption(option(1, 1, {10}), option(1, 2, {10})));
    EXPECT_FALSE(isSameOption(option(1, 1, {10}), option(1, 1, {10}, "PH-BXA", 0)));
    EXPECT_FALSE(isSameOption(option(1, 1, {10}), option(1, 1, {10}, "PH-BXB")));

    // The range looks back from the start: 0 lies three before 3 and is within 10, 4 lies after
    // it, and 1 is two back where only one is allowed.
    EXPECT_TRUE(testRange(option(1, 1, {0}), 3, 10));
    EXPECT_FALSE(testRange(option(1, 1, {4}), 3, 10));
    EXPECT_FALSE(testRange(option(1, 1, {1}), 3, 1));
    EXPECT_FALSE(testRange(option(1, 1, {1}), 48, 1));
    EXPECT_NE(box_.readFile("Log.txt").find("===> exception invalid bitset position in testRange, start: 48, offset: 1"),
              std::string::npos);

    FlightInfo identity;
    identity.airline = "KLM";
    identity.type = "B738";
    ParkPosOption coupled = option(1, 1, {1});
    coupled.airline = "DLH";
    coupled.coupledCallsign = "DLH9";
    // The coupled callsign matches although the airlines differ; with a foreign callsign, airline
    // and type decide.
    EXPECT_TRUE((matchesOption{"DLH9", identity}(coupled)));
    EXPECT_TRUE((matchesOption{"X", identity}(option(1, 1, {1}))));
    EXPECT_FALSE((matchesOption{"X", identity}(option(0, 1, {1}))));
    EXPECT_FALSE((matchesOption{"X", identity}(option(1, 1, {1}, "R", 0))));
}

TEST_F(ParkPositionTest, StandNamesById) {
    parkPositions.emplace_back("A1", std::vector<ParkPosOption>{}, 0, 0, 0, 10, false, false, false);
    parkPositions.emplace_back("A2", std::vector<ParkPosOption>{}, 0, 0, 0, 10, false, false, false);
    parkPositions.emplace_back("A3", std::vector<ParkPosOption>{}, 0, 0, 0, 10, false, false, false);
    parkPositions[0].standId = 1;
    parkPositions[1].standId = 2;
    parkPositions[2].standId = 2;
    EXPECT_EQ(gf_standName(0), "sid==0?");
    // Two stands share id 2 and the first wins. Id 3 is unknown although there are three stands,
    // since the lookup goes by standId, not by place in the list.
    EXPECT_EQ(gf_standName(2), "A2");
    EXPECT_EQ(gf_standName(3), "unknown");
}

} // namespace
} // namespace kiv
