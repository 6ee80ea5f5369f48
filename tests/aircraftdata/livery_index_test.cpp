/*
 * Checks how a list of scanned liveries becomes tables by airline, model and passenger or cargo
 * kind, and how the log then reports them by category. The tables are globals, so buildIndex
 * clears them, fills and sorts scannedLiveries and runs the three building passes; lf_logCategory
 * afterwards fills the model list of its category. The base fixture opens the log and installs the
 * model sets that decide a category. A derived fixture adds the main window and the data folder,
 * because a category without liveries also switches its option off and disables its check box.
 */
#include "aircraftdata/dbase.hpp"
#include "aircraftdata/livery_data.hpp"
#include "aircraftdata/livery_index.hpp"
#include "core/log.hpp"
#include "core/parameters/parameter_table.hpp"
#include "core/program_folders.hpp"
#include "platform/files.hpp"
#include "platform/window/inspect.hpp"
#include "support/program_window.hpp"
#include "support/sandbox.hpp"
#include "shared/control_values.hpp"

#include <algorithm>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <tuple>

namespace kiv {
namespace {

using test::countLogLines;
using test::logHasLine;
using Codes = std::vector<std::string>;

// The index of a livery list, as the start-up builds it (sorted first).
void buildIndex(std::vector<LiveryData> liveries) {
    // The tables are global and outlive a test, and several tests build more than once, so each
    // build starts from empty tables.
    lf_clearLiveryIndex();
    scannedLiveries.assign(liveries.begin(), liveries.end());
    // Sorting brings the liveries of one airline together. lf_buildLiveryIndex keeps just the
    // first run of an airline, so without this step later liveries of the same airline would be
    // lost.
    scannedLiveries.sort([](const LiveryData& a, const LiveryData& b) {
        return std::tie(a.airline, a.model, a.title) < std::tie(b.airline, b.model, b.title);
    });
    lf_buildLiveryIndex();
    lf_splitPaxCargo();
    lf_buildModelIndex();
}

// Works on a copy, so the table keeps its own order. It spares a test from relying on the order in
// which airlines reach a list by model.
std::vector<std::string_view> sorted(std::vector<std::string_view> views) {
    std::sort(views.begin(), views.end());
    return views;
}

class LiveryIndex : public ::testing::Test {
protected:
    // The sandbox member exists before this body runs and goes after the destructor body, so the
    // log is opened and closed inside the sandbox's lifetime.
    LiveryIndex() {
        gf_openLogFile();
        DbaseTables tables;
        // These sets decide the category of a model. A code that stands in none of them, such as
        // C172 or L000 below, is counted as light.
        tables.largeModelSet = {"A320", "B738"};
        tables.heavyModelSet = {"B744", "B77L"};
        tables.buzjetModelSet = {"C56X", "CL60"};
        tables.rotorcraftModelSet = {"EC35"};
        tables.highPerfModelSet = {"F16"};
        gf_installDbaseTables(std::move(tables));
    }
    ~LiveryIndex() override { gf_closeLogFile(); }

    test::Sandbox box_;
};

TEST_F(LiveryIndex, TablesByAirlineModelKindAndModel) {
    // "KLM 737 b" is given before "KLM 737 a" on purpose: the entries of a model must come out
    // ordered by title, with a at index 0.
    buildIndex({{"KLM", "B738", "KLM 737 b", "PH-BXB", false},
                {"KLM", "B738", "KLM 737 a", "", false},
                {"KLM", "B738", "KLM 737 cargo", "", true},
                {"KLM", "B744", "KLM 747", "", false},
                {"FDX", "B77L", "FedEx 777", "", true},
                {"DLH", "B738", "DLH 737", "", false}});

    ASSERT_EQ(liveriesByAirline.size(), 3u);
    const LiveryEntries& klm737 = liveriesByAirline.at("KLM").at("B738");
    ASSERT_EQ(klm737.size(), 3u);
    EXPECT_EQ(klm737[0].title.view(), "KLM 737 a");
    EXPECT_EQ(klm737[1].title.view(), "KLM 737 b");
    EXPECT_EQ(klm737[2].title.view(), "KLM 737 cargo");
    EXPECT_TRUE(klm737[2].cargo);

    // A model with both kinds stands in both tables, each list holding only its kind.
    EXPECT_EQ(paxLiveries.at("KLM").at("B738"), (TitleViews{"KLM 737 a", "KLM 737 b"}));
    EXPECT_EQ(cargoLiveries.at("KLM").at("B738"), TitleViews{"KLM 737 cargo"});
    EXPECT_FALSE(cargoLiveries.at("KLM").contains("B744"));
    // An airline with cargo liveries only is absent from the passenger table.
    EXPECT_FALSE(paxLiveries.contains("FDX"));
    EXPECT_FALSE(cargoLiveries.contains("DLH"));

    // A list by model gathers the titles of several airlines, here one of DLH and two of KLM.
    EXPECT_EQ(sorted(paxLiveriesByModel.at("B738")), (TitleViews{"DLH 737", "KLM 737 a", "KLM 737 b"}));
    EXPECT_EQ(cargoLiveriesByModel.at("B738"), TitleViews{"KLM 737 cargo"});
    EXPECT_EQ(cargoLiveriesByModel.at("B77L"), TitleViews{"FedEx 777"});
    EXPECT_FALSE(paxLiveriesByModel.contains("B77L"));
    // B738 and B744 make the two; B77L has a cargo livery only and gets no passenger entry, not
    // even an empty one.
    EXPECT_EQ(paxLiveriesByModel.size(), 2u);

    // Both kinds count for this question: FDX has B77L although its one livery is cargo.
    EXPECT_TRUE(lf_airlineHasModel("KLM", "B744"));
    EXPECT_TRUE(lf_airlineHasModel("FDX", "B77L"));
    EXPECT_FALSE(lf_airlineHasModel("DLH", "B744"));
    EXPECT_FALSE(lf_airlineHasModel("UAL", "B738"));
    EXPECT_TRUE(lf_modelHasLiveries("B77L"));
    // A320 is in the large set installed by the fixture, but belonging to a category does not mean
    // that a livery exists.
    EXPECT_FALSE(lf_modelHasLiveries("A320"));
    Codes airlines = lf_liveryAirlines();
    std::sort(airlines.begin(), airlines.end());
    EXPECT_EQ(airlines, (Codes{"DLH", "FDX", "KLM"}));
}

TEST_F(LiveryIndex, TitleLookupIsExactAndGivesTheStoredTitle) {
    buildIndex({{"KLM", "B738", "KLM 737", "", false}, {"", "", "No codes", "", false}});
    const std::string_view stored = liveriesByAirline.at("KLM").at("B738").front().title.view();
    // EXPECT_EQ on two char pointers compares addresses, not text. The lookup must therefore
    // return a view of the characters kept in the index, not of an equal copy.
    EXPECT_EQ(gf_findLiveryTitle("KLM 737").data(), stored.data());
    // Different case, a trailing blank and an empty title each give an empty view, which is how
    // the lookup says that nothing was found.
    EXPECT_TRUE(gf_findLiveryTitle("klm 737").empty());
    EXPECT_TRUE(gf_findLiveryTitle("KLM 737 ").empty());
    EXPECT_TRUE(gf_findLiveryTitle("").empty());
    // Empty codes are indexed under the empty key like any other.
    EXPECT_EQ(paxLiveries.at("").at(""), TitleViews{"No codes"});
}

TEST_F(LiveryIndex, ViewsOfShortTitlesSurviveEveryMoveOfTheirOwners) {
    // Two characters fit into the internal buffer of a std::string, whose address changes when the
    // string is moved. StoredTitle has to keep its characters in place, or the views held by the
    // other tables would dangle.
    StoredTitle title("B1");
    const std::string_view view = title.view();
    const StoredTitle moved = std::move(title);
    EXPECT_EQ(moved.view().data(), view.data());

    // Many airlines (rehashing) with many short titles a model (the entry lists grow).
    std::vector<LiveryData> liveries;
    // This gives 300 * 20 = 6000 liveries with titles from "0/0" to "299/19". In each airline n =
    // 0, 5, 10 and 15 are cargo, two for A320 and two for B738, so both kinds occur for both
    // models.
    for (int airline = 0; airline < 300; ++airline)
        for (int n = 0; n < 20; ++n)
            liveries.emplace_back(fmt::format("A{:03}", airline), n % 2 ? "B738" : "A320",
                                  fmt::format("{}/{}", airline, n), "", n % 5 == 0);
    buildIndex(liveries);
    std::size_t checked = 0;
    for (const ModelTitles& table : liveriesByModelKind)
        for (const auto& [model, titles] : table)
            for (const std::string_view title : titles) {
                // The view in the table and the stored title must share one address; a view left
                // behind by a move would point elsewhere.
                ASSERT_EQ(gf_findLiveryTitle(std::string(title)).data(), title.data());
                ++checked;
            }
    // Guards against a loop that passes because tables are empty or titles were dropped.
    EXPECT_EQ(checked, liveries.size());
}

TEST_F(LiveryIndex, AnAirlineMetTwiceInUnsortedInputKeepsItsFirstRun) {
    // The steps are done by hand here, because buildIndex would sort the list and join the two KLM
    // runs.
    lf_clearLiveryIndex();
    scannedLiveries = {{"KLM", "B738", "first", "", false},
                       {"DLH", "B738", "other", "", false},
                       {"KLM", "B738", "second", "", false}};
    lf_buildLiveryIndex();
    EXPECT_EQ(liveriesByAirline.at("KLM").at("B738").size(), 1u);
    EXPECT_EQ(liveriesByAirline.at("KLM").at("B738").front().title.view(), "first");
}

TEST_F(LiveryIndex, CategoryLinesCountPassengerAndCargoLiveries) {
    struct Case {
        int pax;
        int cargo;
        std::string line;
    };
    // The passenger part is written even when it is 0, the cargo part only when there is one. The
    // singular form stands for exactly 1, so 0 takes the plural.
    const std::vector<Case> cases = {{1, 0, "Category Buzjets: 1 pax liverie"},
                                     {2, 2, "Category Buzjets: 2 pax liveries and 2 cargo liveries"},
                                     {0, 1, "Category Buzjets: 0 pax liveries and 1 cargo liverie"}};
    for (const Case& c : cases) {
        std::vector<LiveryData> liveries;
        // The first c.pax liveries are passenger ones and the rest cargo: with 2 and 2, n = 0 and
        // 1 are passenger, 2 and 3 cargo.
        for (int n = 0; n < c.pax + c.cargo; ++n)
            liveries.emplace_back("NJE", "C56X", fmt::format("{} {}", c.line, n), "", n >= c.pax);
        buildIndex(liveries);
        lf_logCategory(AircraftCategory::buzjets);
        EXPECT_TRUE(logHasLine(c.line)) << c.line;
        // Still a single code in each round, so the list is not extended by a repeated build and
        // log.
        EXPECT_EQ(buzjetModels, Codes{"C56X"});
    }
    buildIndex({});
    lf_logCategory(AircraftCategory::heavy);
    EXPECT_TRUE(logHasLine("Category Heavy: No livery found"));
}

TEST_F(LiveryIndex, ModelListsAreLoggedTwentyCodesALineAndFillTheCategoryLists) {
    // Twenty codes fill one line exactly and must not start a second; 25 leave five codes for
    // another line.
    for (const std::size_t count : {20u, 25u}) {
        std::vector<LiveryData> liveries;
        // Comparing before decrementing lets the unsigned counter run from count - 1 down to 0 and
        // stop there.
        for (std::size_t n = count; n-- > 0;) // the list comes out ascending whatever the input order
            liveries.emplace_back("PVT", fmt::format("L{:03}", n), fmt::format("light {}", n), "", false);
        liveries.emplace_back("ZZZ", "L000", "generic", "", false); // a model counts once
        buildIndex(liveries);
        lf_logCategory(AircraftCategory::light);
        ASSERT_EQ(lightModels.size(), count);
        EXPECT_TRUE(std::is_sorted(lightModels.begin(), lightModels.end()));
    }
    std::string twenty = "  L000";
    for (int n = 1; n < 20; ++n)
        twenty += fmt::format(",L{:03}", n);
    EXPECT_EQ(countLogLines(twenty), 2u); // once in each round
    EXPECT_TRUE(logHasLine("  L020,L021,L022,L023,L024"));
    // Liveries are counted here, not models: the generic L000 adds one to the 20 and 25 others,
    // giving 21 and 26.
    EXPECT_TRUE(logHasLine("Category Light: 21 pax liveries"));
    EXPECT_TRUE(logHasLine("Category Light: 26 pax liveries"));
}

TEST_F(LiveryIndex, GenericLiveriesAreCountedByModel) {
    buildIndex({{"KLM", "B738", "KLM 737", "", false}});
    lf_logGenericLiveries();
    EXPECT_TRUE(logHasLine("No generic liveries"));
    EXPECT_FALSE(lf_genericModels());

    // Liveries of airline ZZZ are the generic ones. Two titles of one model, one passenger and one
    // cargo, count as one model.
    buildIndex({{"ZZZ", "B738", "generic 737 a", "", false}, {"ZZZ", "B738", "generic 737 b", "", true}});
    lf_logGenericLiveries();
    EXPECT_TRUE(logHasLine("1 model have a generic livery"));
    EXPECT_TRUE(logHasLine("  B738"));

    buildIndex({{"ZZZ", "B738", "generic 737", "", false}, {"ZZZ", "A320", "generic 320", "", false}});
    lf_logGenericLiveries();
    EXPECT_TRUE(logHasLine("2 models have a generic livery"));
    EXPECT_TRUE(logHasLine("  A320,B738"));
    // The category lists are filled by lf_logCategory, which this test does not call; logging the
    // generic liveries must leave them alone.
    EXPECT_TRUE(buzjetModels.empty() && lightModels.empty() && rotorcraftModels.empty());
}

// The main window with its check boxes, and parameters.xml in the data folder.
class CategoryOptions : public LiveryIndex {
protected:
    // The base constructor has run by now, so the log is open and the model sets are installed
    // before the window is created.
    CategoryOptions() {
        platform::createDirectories(gf_dataFolder());
        test::createMainWindow();
    }

    static platform::WindowSnapshot box(const BoolParameter& option) {
        return platform::windowSnapshot(option.window.load()).value();
    }
    // The cast relies on the categories being numbered from 0 without gaps up to
    // aircraftCategoryCount.
    static void logAllCategories() {
        for (std::size_t category = 0; category < aircraftCategoryCount; ++category)
            lf_logCategory(static_cast<AircraftCategory>(category));
    }
};

TEST_F(CategoryOptions, OptionsOfCategoriesWithoutLiveriesGoOffOnceAndTheirBoxesAreDisabled) {
    // The options are switched on first, so that the change to off can be seen.
    for (BoolParameter* option : {&LIGHT_AIRCRAFT, &HELICOPTERS, &HIGH_PERF_AIRCRAFT})
        setCheck(*option, true);
    // B738 is a large model, which leaves the three categories with an option empty.
    buildIndex({{"KLM", "B738", "KLM 737", "", false}});
    logAllCategories();
    for (const auto& [option, text] :
         std::vector<std::pair<BoolParameter*, std::string>>{{&LIGHT_AIRCRAFT, "light aircraft"},
                                                             {&HELICOPTERS, "Helicopters"},
                                                             {&HIGH_PERF_AIRCRAFT, "High Perf aircraft"}}) {
        EXPECT_FALSE(option->current) << option->key;
        // The new value also reaches the saved parameters, not just the running program.
        EXPECT_EQ(test::savedParameter(option->key), "false");
        EXPECT_FALSE(box(*option).enabled);
        EXPECT_FALSE(box(*option).checked);
        EXPECT_TRUE(logHasLine(fmt::format("{} temporary switched off because you do not have {} installed",
                                           option->key, text)));
    }
    EXPECT_TRUE(logHasLine("Category Buzjets: No livery found"));

    // Again without liveries: nothing more to switch off; boxes stay disabled.
    logAllCategories();
    // The message belongs to the change from on to off, so a second pass over an option that is
    // already off adds no line.
    EXPECT_EQ(
        countLogLines("HELICOPTERS temporary switched off because you do not have Helicopters installed"),
        1u);
    EXPECT_FALSE(box(HELICOPTERS).enabled);

    // With liveries the boxes are enabled again, the options stay off.
    buildIndex({{"PVT", "C172", "Cessna", "", false},
                {"PVT", "EC35", "EC135", "", false},
                {"USAF", "F16", "Viper", "", false}});
    logAllCategories();
    for (BoolParameter* option : {&LIGHT_AIRCRAFT, &HELICOPTERS, &HIGH_PERF_AIRCRAFT}) {
        EXPECT_TRUE(box(*option).enabled) << option->key;
        EXPECT_FALSE(option->current);
    }
    EXPECT_EQ(rotorcraftModels, Codes{"EC35"});
    EXPECT_TRUE(logHasLine("Category Rotorcraft: 1 pax liverie"));
}

} // namespace
} // namespace kiv
