/*
 * Checks which models may replace a model in the search for a livery, overall and within one
 * airline. build() installs groups of similar models, fills the global list of scanned liveries
 * and runs the indexing steps that end in the tables similarWithLiveries and airlineSimilar. The
 * tests read those tables directly or ask similarModels and airlineSimilarModels, which return
 * their lists in random order, so contents are compared after sorted(). All this state is global
 * and outlives a test, so every test starts with a build.
 */
#include "aircraftdata/dbase.hpp"
#include "aircraftdata/livery_data.hpp"
#include "aircraftdata/livery_index.hpp"
#include "aircraftdata/similar_models.hpp"
#include "core/log.hpp"
#include "support/program_window.hpp"
#include "support/sandbox.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>
#include <tuple>

namespace kiv {
namespace {

using Codes = ModelCodes;

// Takes the list by value, so the caller's random order survives for tests that look at it.
Codes sorted(Codes codes) {
    std::sort(codes.begin(), codes.end());
    return codes;
}

AircraftIdentity identity(std::string airline, std::string type) {
    AircraftIdentity aircraft;
    aircraft.airline = std::move(airline);
    aircraft.type = std::move(type);
    return aircraft;
}

// Similar groups of the data base and installed liveries (airline, model), indexed.
class SimilarModels : public ::testing::Test {
protected:
    // The member box_ is set up before this body runs and torn down after the destructor's, so the
    // log is opened and closed while the sandbox exists.
    SimilarModels() { gf_openLogFile(); }
    ~SimilarModels() override { gf_closeLogFile(); }

    static void build(std::vector<std::vector<std::string>> groups,
                      const std::vector<std::pair<std::string, std::string>>& installed) {
        DbaseTables tables;
        tables.largeModelSet = {"A319", "A320", "A321", "B737", "B738"};
        tables.heavyModelSet = {"B744", "B748"};
        tables.similarGroups = std::move(groups);
        gf_installDbaseTables(std::move(tables));
        // The list is global and would otherwise still hold the liveries of the previous build.
        scannedLiveries.clear();
        for (const auto& [airline, model] : installed)
            scannedLiveries.push_back({airline, model, airline + " " + model, "", false});
        // Puts the liveries in order of airline, then model, so the index steps get the same order
        // however a test lists them.
        scannedLiveries.sort([](const LiveryData& a, const LiveryData& b) {
            return std::tie(a.airline, a.model) < std::tie(b.airline, b.model);
        });
        // The old index is cleared before the new one is built, and the similar models come last
        // because they depend on which models have liveries.
        lf_clearLiveryIndex();
        lf_buildLiveryIndex();
        lf_splitPaxCargo();
        lf_buildModelIndex();
        lf_buildSimilarModels();
    }

    test::Sandbox box_;
};

TEST_F(SimilarModels, GroupMembersWithLiveriesStandInForEachOther) {
    build({{"A319", "A320", "A321"}, {"B744"}, {"B737", "B738"}},
          {{"KLM", "A319"}, {"DLH", "A321"}, {"KLM", "B744"}, {"KLM", "B737"}});
    // The four entries are A319, A320, A321 and B738: each has another member of its group with
    // liveries. A model is not listed as similar to itself.
    EXPECT_EQ(similarWithLiveries.size(), 4u);
    EXPECT_EQ(sorted(similarModels("A320")), (Codes{"A319", "A321"})); // needs no liveries itself
    EXPECT_EQ(similarWithLiveries.at("A320"), (Codes{"A319", "A321"}));
    EXPECT_EQ(similarWithLiveries.at("A319"), Codes{"A321"});
    EXPECT_EQ(similarWithLiveries.at("A321"), Codes{"A319"});
    EXPECT_EQ(similarWithLiveries.at("B738"), Codes{"B737"});
    EXPECT_FALSE(similarWithLiveries.contains("B744")); // a group of one
    EXPECT_FALSE(similarWithLiveries.contains("B737")); // no other member has liveries
    EXPECT_TRUE(test::logHasLine("4 similar model definitions"));
}

TEST_F(SimilarModels, AModelInTwoGroupsTakesTheLineThatSortsFirst) {
    build({{"B737", "B738"}, {"B738", "B744"}}, {{"KLM", "B737"}, {"KLM", "B738"}, {"KLM", "B744"}});
    // The two groups are not merged: B744 has a liveries entry too, yet it does not appear for
    // B738.
    EXPECT_EQ(similarWithLiveries.at("B738"), Codes{"B737"});
}

TEST_F(SimilarModels, AirlinesGetTheSimilarModelsTheyHaveLiveriesOf) {
    build({{"A319", "A320", "A321"}}, {{"KLM", "A319"}, {"KLM", "A321"}, {"DLH", "A320"}, {"DLH", "A321"}});
    EXPECT_EQ(sorted(airlineSimilarModels(identity("KLM", "A320"))), (Codes{"A319", "A321"}));
    // An airline with liveries of the model gets no entry for it.
    EXPECT_FALSE(airlineSimilar.at("KLM").contains("A319"));
    // DLH has an A321 livery of its own, so the A320 it also has is not offered.
    EXPECT_TRUE(airlineSimilarModels(identity("DLH", "A321")).empty());
    EXPECT_EQ(sorted(airlineSimilarModels(identity("DLH", "A319"))), (Codes{"A320", "A321"}));
    EXPECT_EQ(airlineSimilarModels(identity("KLM", "A321")), Codes{});
    EXPECT_TRUE(airlineSimilarModels(identity("UAL", "A320")).empty());
    EXPECT_TRUE(airlineSimilarModels(identity("KLM", "B744")).empty());
}

TEST_F(SimilarModels, ListsComeInAFreshRandomOrder) {
    build({{"A319", "A320", "A321", "B737"}}, {{"KLM", "A319"}, {"KLM", "A321"}, {"KLM", "B737"}});
    std::set<Codes> orders;
    // Three models have six orders. If these are equally likely, 60 calls agree with a chance of
    // one in 6 to the power of 59, so the check for more than one order practically can't fail by
    // accident.
    for (int call = 0; call < 60; ++call) {
        const Codes models = similarModels("A320");
        EXPECT_EQ(sorted(models), (Codes{"A319", "A321", "B737"}));
        orders.insert(models);
    }
    EXPECT_GT(orders.size(), 1u);
    std::set<Codes> airlineOrders;
    for (int call = 0; call < 60; ++call)
        airlineOrders.insert(airlineSimilarModels(identity("KLM", "A320")));
    EXPECT_GT(airlineOrders.size(), 1u);
}

TEST_F(SimilarModels, SmallCategoriesFallBackToOneModelOfTheirList) {
    build({}, {});
    EXPECT_TRUE(similarModels("C172").empty()); // Light, no light model installed
    // Set after the build and by hand, since no light livery was installed. C172 is in neither the
    // large nor the heavy set and in no group, which leads to this list.
    lightModels = {"PA28"};
    EXPECT_EQ(similarModels("C172"), Codes{"PA28"});
    lightModels = {"C152", "PA28", "SR22"};
    std::set<std::string> drawn;
    for (int call = 0; call < 60; ++call) {
        const Codes models = similarModels("C172");
        ASSERT_EQ(models.size(), 1u);
        drawn.insert(models.front());
    }
    EXPECT_GT(drawn.size(), 1u);
    // std::includes needs both ranges sorted; the models above are therefore written in ascending
    // order.
    EXPECT_TRUE(std::includes(lightModels.begin(), lightModels.end(), drawn.begin(), drawn.end()));
    // With both small lists filled, large and heavy models still get nothing: the fallback is not
    // for them.
    rotorcraftModels = {"EC35"};
    EXPECT_TRUE(similarModels("A320").empty()); // Large
    EXPECT_TRUE(similarModels("B744").empty()); // Heavy
}

TEST_F(SimilarModels, ABuildStartsFromEmptyTables) {
    build({{"A319", "A320"}}, {{"KLM", "A319"}});
    ASSERT_TRUE(airlineSimilar.contains("KLM"));
    // The group is the same, but neither member has a livery now, so any entry found below would
    // be left over from the first build.
    build({{"A319", "A320"}}, {{"KLM", "B744"}});
    EXPECT_TRUE(similarWithLiveries.empty());
    EXPECT_TRUE(airlineSimilar.empty());
}

} // namespace
} // namespace kiv
