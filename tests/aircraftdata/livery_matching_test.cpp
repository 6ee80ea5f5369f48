/*
 * Checks which livery title a flight or a parked aircraft receives. Live matching walks six steps
 * from the registration to a similar model of another airline, as far as MATCHING_DEPTH allows,
 * and counts the step that succeeded. Static matching takes the cargo flag from the stand and
 * leaves those counts alone. The fixture builds a small index and then fills the registration and
 * special tables with views of its titles, so they must be filled after the index and emptied
 * before it. Step counts and refused titles last for the whole process, which is why the tests
 * compare with earlier counts.
 */
#include "aircraftdata/dbase.hpp"
#include "aircraftdata/livery_data.hpp"
#include "aircraftdata/livery_index.hpp"
#include "aircraftdata/livery_matching.hpp"
#include "aircraftdata/regcode_files.hpp"
#include "aircraftdata/similar_models.hpp"
#include "airfields/parking/static_placing.hpp"
#include "core/exceptions.hpp"
#include "core/log.hpp"
#include "core/parameters/parameter_table.hpp"
#include "support/program_window.hpp"
#include "support/sandbox.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <tuple>

namespace kiv {
namespace {

// The cargo flag comes last with a default, so the passenger rows below can leave it out.
struct Installed {
    std::string airline, model, title;
    bool cargo = false;
};

// A small livery index: one title per airline and model where the choice must be sure.
const std::vector<Installed> installedLiveries = {
    {"DLH", "A320", "DLH A320"},
    {"DLH", "A321", "DLH A321"},
    {"DLH", "A321", "DLH A321 special"},
    {"DLH", "A333", "DLH A333 FSLTL_ paint"},
    {"ZZZ", "A320", "ZZZ A320"},
    {"ZZZ", "C172", "ZZZ C172"},
    {"PVT", "C172", "PVT C172"},
    {"ZZZ", "B772", "ZZZ B772"},
    {"BAW", "B77W", "BAW B77W"},
    {"FDX", "C208", "FDX C208 cargo", true},
    {"QQQ", "C150", "QQQ C150"},
    {"QQQ", "C152", "QQQ C152"},
    {"XYZ", "BE20", "XYZ BE20"},
    {"SPC", "B738", "SPC B738 one"},
    {"SPC", "B738", "SPC B738 two"},
    {"AAA", "A320", "AAA A320 freighter", true},
    {"KLM", "B789", "FSLTL KLM B789"},
    {"KLM", "B78X", "KLM B78X fsltl_ paint"},
};

class LiveryMatching : public ::testing::Test {
protected:
    // Repeats by hand the part of the start-up that matching needs, without a list file or
    // registration files.
    LiveryMatching() {
        gf_openLogFile();
        DbaseTables tables;
        tables.largeModelSet = {"A319", "A320", "A321", "B738"};
        tables.heavyModelSet = {"A333", "B772", "B77W"};
        tables.buzjetModelSet = {"BE20"};
        // BE20 and C210 are similar but of different categories, buzjet and light, which separates
        // step 3 from step 6 for live flights.
        tables.similarGroups = {{"A319", "A320"}, {"B772", "B77W"}, {"C150", "C152"}, {"BE20", "C210"}};
        // Both registrations belong to DLH, but only D-ABCD names an operator, LHX. Live matching
        // uses the airline of a registration only when there is one.
        tables.regcodeTable = RegcodeTable{{"D-ABCD", {"DLH", "A320", "LHX", false}},
                                           {"D-EFGH", {"DLH", "A320", "", false}}};
        gf_installDbaseTables(std::move(tables));
        scannedLiveries.clear();
        for (const Installed& livery : installedLiveries)
            scannedLiveries.push_back({livery.airline, livery.model, livery.title, "", livery.cargo});
        // The index needs the liveries of an airline side by side, and the table above is not in
        // that order.
        scannedLiveries.sort([](const LiveryData& a, const LiveryData& b) {
            return std::tie(a.airline, a.model, a.title) < std::tie(b.airline, b.model, b.title);
        });
        lf_clearLiveryIndex();
        lf_buildLiveryIndex();
        lf_splitPaxCargo();
        lf_buildModelIndex();
        // Set by hand because lf_logCategory, which fills this list at start-up, is not run here.
        lightModels = {"C150", "C152", "C172", "C208"};
        // Comes after the index, since similar models are listed only when they have liveries.
        lf_buildSimilarModels();
        regcodeLiveries.clear();
        regcodeLiveries.emplace("D-AIUA", gf_findLiveryTitle("DLH A321 special"));
        regcodeLiveries.emplace("N123", gf_findLiveryTitle("SPC B738 one"));
        regcodeLiveries.emplace("HB-JCA", gf_findLiveryTitle("ZZZ A320"));
        // Both SPC titles are special but only one of the two for DLH A321, so one list has
        // nothing left to draw from and the other has one title.
        specialLiveries = {gf_findLiveryTitle("DLH A321 special"), gf_findLiveryTitle("SPC B738 one"),
                           gf_findLiveryTitle("SPC B738 two")};
        specialLiveryTitles = {specialLiveries.begin(), specialLiveries.end()};
        LOG.current = true;
    }
    ~LiveryMatching() override {
        // Parameters are global; the tests change the depth, and the next one should find 4 again.
        MATCHING_DEPTH.current = 4;
        // These three tables hold views of titles owned by the index, so they are emptied before
        // the index is.
        regcodeLiveries.clear();
        specialLiveries.clear();
        specialLiveryTitles.clear();
        lf_clearLiveryIndex();
        gf_closeLogFile();
    }

    static AircraftIdentity flight(std::string airline, std::string type, std::string registration = "",
                                   bool cargo = false) {
        FlightInfo info;
        // Must come before the next line, which moves the airline away.
        info.callsign = airline + "123";
        info.airline = std::move(airline);
        info.type = std::move(type);
        info.registration = std::move(registration);
        AircraftIdentity identity = gf_makeAircraftIdentity(info);
        // Set after the identity is made, so the case decides about cargo whatever was derived
        // from the flight.
        identity.cargo = cargo;
        return identity;
    }

    // Finds the text anywhere in the log, also across several lines, as the summary test needs.
    static bool logged(const std::string& text) { return test::logText().find(text) != std::string::npos; }

    test::Sandbox box_;
};

// Step 0 goes with an empty title and means that no step succeeded; steps 1 to 6 are those of the
// walk.
struct MatchCase {
    const char* what;
    std::int32_t depth;
    std::string airline, type, registration;
    bool cargo;
    std::string title; // empty: no livery
    MatchStep step;
};

// The steps from the most specific to the most general, and how far MATCHING_DEPTH lets the walk go.
TEST_F(LiveryMatching, LiveFlightsTakeTheFirstStepThatFindsATitle) {
    // Two rows traced: AAA has A320 as cargo only, so a passenger A319 passes over it; D-ABCD
    // leads to DLH, whose A320 is similar, giving step 3. XYZ has a BE20 similar to C210 but of
    // another category, so step 3 refuses it; there is no C210 for ZZZ or another airline, and
    // step 6 finds the BE20 after all.
    const MatchCase cases[] = {
        {"registration, at depth 1", 1, "DLH", "A320", "D-AIUA", false, "DLH A321 special", 1},
        {"no registration title at depth 1", 1, "DLH", "A320", "", false, "", 0},
        {"registration before the airline", 4, "DLH", "A320", "D-AIUA", false, "DLH A321 special", 1},
        {"a registration given without its dash, one-letter prefix", 1, "DLH", "A320", "DAIUA", false,
         "DLH A321 special", 1},
        {"a registration given without its dash, two-letter prefix", 1, "SWR", "A320", "HBJCA", false, "ZZZ A320", 1},
        {"a registration given with a dash its livery does not have", 1, "SPC", "B738", "N-123", false, "", 0},
        {"airline and model", 2, "DLH", "A320", "", false, "DLH A320", 2},
        {"the registration's airline when it names an operator", 2, "XXX", "A320", "DABCD", false, "DLH A320", 2},
        {"no operator: the registration's airline is not tried", 2, "XXX", "A320", "DEFGH", false, "", 0},
        {"a cargo flight takes a passenger livery of its airline", 2, "DLH", "A320", "", true, "DLH A320", 2},
        {"a passenger flight never takes a cargo livery", 2, "FDX", "C208", "", false, "", 0},
        {"similar model needs depth 3", 2, "DLH", "A319", "", false, "", 0},
        {"airline and similar model", 3, "DLH", "A319", "", false, "DLH A320", 3},
        {"the registration's airline and a similar model, when the airline's own is cargo only", 3, "AAA", "A319",
         "D-ABCD", false, "DLH A320", 3},
        {"a private flight takes the generic livery at depth 2", 2, "PVT", "C172", "", false, "ZZZ C172", 4},
        {"heavy generic needs depth 4", 3, "UAE", "B772", "", false, "", 0},
        {"heavy generic", 4, "UAE", "B772", "", false, "ZZZ B772", 4},
        {"light generic at depth 3", 3, "ABC", "C172", "", false, "ZZZ C172", 4},
        {"any airline, same model", 4, "RRR", "C150", "", false, "QQQ C150", 5},
        {"a cargo flight finds no passenger livery of any airline", 4, "RRR", "C150", "", true, "", 0},
        {"any airline, similar model; the airline's similar model is of another category", 4, "XYZ", "C210", "",
         false, "XYZ BE20", 6},
        {"every title of the list is special", 4, "SPC", "B738", "", false, "", 0},
        {"a special title through the registration", 4, "SPC", "B738", "N123", false, "SPC B738 one", 1},
        {"a special title is never drawn", 2, "DLH", "A321", "", false, "DLH A321", 2},
    };
    for (const MatchCase& c : cases) {
        SCOPED_TRACE(c.what);
        MATCHING_DEPTH.current = c.depth;
        // The counts run on through the whole process, so a case is judged by the difference it
        // makes.
        const std::vector<std::int32_t> before = gf_matchStepCounts();
        // If the special title of DLH A321 could be drawn from its two titles, eight draws would
        // hardly miss it.
        for (int draw = 0; draw < 8; ++draw) { // random picks must never differ
            // A fresh identity for each draw, so that a title from the previous one cannot
            // influence the result.
            AircraftIdentity identity = flight(c.airline, c.type, c.registration, c.cargo);
            findLiveLivery(identity);
            EXPECT_EQ(identity.liveryTitle, c.title);
            if (!c.title.empty()) {
                // The log line carries the number of the step between the equal signs, for example
                // =2=.
                EXPECT_TRUE(logged(fmt::format("          {} ={}= {}", identity.identityText(), c.step, c.title)));
            }
        }
        std::vector<std::int32_t> expected = before;
        // Steps count from 1 and the vector from 0: eight draws at step 2 add 8 to expected[1].
        if (c.step != 0) expected[c.step - 1] += 8;
        EXPECT_EQ(gf_matchStepCounts(), expected);
    }
}

// The flag is set by the text "FSLTL_" anywhere in the title, as it is written.
TEST_F(LiveryMatching, TheFsltlFlagFollowsTheKeptTitle) {
    // The third title has the word without the underscore and the fourth has it in small letters;
    // neither sets the flag.
    const struct {
        const char* type;
        const char* title;
        bool fsltl;
    } cases[] = {
        {"A333", "DLH A333 FSLTL_ paint", true},
        {"A320", "DLH A320", false},
        {"B789", "FSLTL KLM B789", false},
        {"B78X", "KLM B78X fsltl_ paint", false},
    };
    for (const auto& c : cases) {
        // The types starting with A belong to DLH in the index, the two others to KLM.
        AircraftIdentity identity = flight(c.type[0] == 'A' ? "DLH" : "KLM", c.type);
        findLiveLivery(identity);
        EXPECT_EQ(identity.liveryTitle, c.title);
        EXPECT_EQ(identity.fsltlLivery, c.fsltl) << c.title;
    }
}

TEST_F(LiveryMatching, StaticAircraftTakeTheStandsCargoFlagAndAnySimilarModel) {
    // Starts as a cargo stand; the flag is cleared further down for the later checks.
    ParkPosition stand("B12", {}, 50, 8, 0, 30, true, false, false);
    const std::vector<std::int32_t> counts = gf_matchStepCounts();

    AircraftIdentity other = flight("XYZ", "C210");
    MATCHING_DEPTH.current = 3;
    // The identity becomes cargo through the stand and still gets a passenger title, as its own
    // airline has nothing else.
    ASSERT_TRUE(findStaticLivery(other, stand));
    EXPECT_EQ(other.liveryTitle, "XYZ BE20"); // step 3: the category is not compared
    EXPECT_TRUE(other.cargo);
    EXPECT_TRUE(logged(fmt::format("          {} =3= XYZ BE20", other.identityText())));

    AircraftIdentity noAirline = flight("", "A320");
    MATCHING_DEPTH.current = 2;
    stand.cargo = false;
    EXPECT_FALSE(findStaticLivery(noAirline, stand)); // the airline tries are made with the empty airline
    // The name of the stand is padded to eight characters in the log.
    EXPECT_TRUE(logged(fmt::format("B12     : {} no livery match ...", noAirline.routeSuffixText())));

    AircraftIdentity carrying = flight("DLH", "A320");
    // An aircraft that already has a title keeps it, and the log shows s instead of a step number.
    carrying.liveryTitle = gf_findLiveryTitle("DLH A320");
    EXPECT_TRUE(findStaticLivery(carrying, stand));
    EXPECT_TRUE(logged(fmt::format("          {} =s= DLH A320", carrying.identityText())));
    EXPECT_EQ(gf_matchStepCounts(), counts); // static matches are not counted
    EXPECT_FALSE(other.fsltlLivery);
}

// The refusals of the simulator are kept for the whole process, so one test walks them in order.
TEST_F(LiveryMatching, RefusedTitlesAreNotGivenAgainAndTheTwentiethStopsTheProgram) {
    AircraftIdentity refused = flight("QQQ", "C152");
    findLiveLivery(refused);
    ASSERT_EQ(refused.liveryTitle, "QQQ C152");
    liveryNotCreated(refused);
    EXPECT_TRUE(logged("QQQ123 \"QQQ C152\" could not be created by your Sim!"));
    liveryNotCreated(refused); // the same model and airline twice: listed once

    const std::vector<std::int32_t> counts = gf_matchStepCounts();
    AircraftIdentity again = flight("QQQ", "C152");
    findLiveLivery(again);
    // The airline has a C150, a similar model with a livery, but the refused title does not send
    // the search on to it: the result is empty and no step is counted.
    EXPECT_EQ(again.liveryTitle, "");
    EXPECT_EQ(gf_matchStepCounts(), counts);
    ParkPosition stand("A1", {}, 50, 8, 0, 30, false, false, false);
    EXPECT_FALSE(findStaticLivery(again, stand));

    // The copies outlive the index that held the titles.
    lf_clearLiveryIndex();
    EXPECT_EQ(gf_failedLiveries().back(), "QQQ C152");

    gf_logLiveryMatchSummary();
    const std::string summary = "\n" + std::string(31, '*') + " live traffic livery matching summary " +
                                std::string(31, '*') + "\nMatches at step: \n";
    EXPECT_TRUE(logged(summary));
    const std::vector<std::int32_t> steps = gf_matchStepCounts();
    // C152 QQQ appears once although the refusal was reported twice. The step numbers come from
    // the process, so they are read back and not written as constants.
    EXPECT_TRUE(logged(fmt::format("  1: {}\n  2: {}\n  3: {}\n  4: {}\n  5: {}\n  6: {}\n\n"
                                   "Could not be created by P3D:\n  C152 QQQ\n{}\n",
                                   steps[0], steps[1], steps[2], steps[3], steps[4], steps[5], std::string(100, '*'))));

    AircraftIdentity failing = flight("ABC", "A320");
    // The limit includes titles already refused: with s of them present, maxFailedLiveries - 1 - s
    // more are added, which leaves the list one short and raises no error yet.
    for (std::size_t n = gf_failedLiveries().size() + 1; n < maxFailedLiveries; ++n) {
        const std::string title = fmt::format("refused {}", n);
        failing.liveryTitle = title;
        liveryNotCreated(failing);
    }
    EXPECT_FALSE(logged("Error 81"));
    const std::string last = "refused last";
    failing.liveryTitle = last;
    // The title that reaches the limit raises error 81. The exception text points to Log.txt,
    // while the log has its own wording.
    try {
        liveryNotCreated(failing);
        FAIL() << "no error 81";
    } catch (const UserErrorException& error) {
        EXPECT_STREQ(error.what(), "81: there are too many liveries that could not be created by P3D!, see Log.txt");
    }
    EXPECT_TRUE(logged("===> Error 81, there are too many liveries that could not be created by P3D!"));
    // The last title is recorded before the exception leaves, so the list is complete when the
    // program stops.
    EXPECT_EQ(gf_failedLiveries().back(), last);
}

TEST_F(LiveryMatching, TheUnmatchedFlightsAreLoggedOnlyWithLogOn) {
    gf_addUnmatchedFlight("KLM B738 PH-BXB");
    gf_addUnmatchedFlight("DLH A320 D-AIZZ");
    LOG.current = false;
    // With LOG off the call writes nothing and also keeps the flights, which the next call still
    // lists.
    gf_logUnmatched();
    EXPECT_FALSE(logged("No match found for"));
    LOG.current = true;
    gf_logUnmatched();
    // The flights come out in alphabetical order, DLH before KLM, although KLM was added first.
    EXPECT_TRUE(logged("\nNo match found for: \nDLH A320 D-AIZZ\nKLM B738 PH-BXB\n\n"));
    EXPECT_TRUE(gf_isUnmatchedFlight("DLH A320 D-AIZZ"));
    // Logging does not empty the list, and it is global, so it is cleared here for the tests that
    // follow.
    gf_clearUnmatchedFlights();
}

} // namespace
} // namespace kiv
