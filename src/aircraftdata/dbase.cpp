/*
 * Holds the one installed instance of the data base tables and answers questions about models and
 * airlines from it. The exported names are references to members of that instance, so
 * gf_installDbaseTables changes what they show by moving new contents in, without binding them
 * again. Categories and average spans can also be worked out on tables that are not installed yet,
 * which the reader needs while it is still filling them.
 */
#include "aircraftdata/dbase.hpp"

#include "core/strings.hpp"

#include <utility>

namespace kiv {

namespace {

// The program's tables. Written only by gf_installDbaseTables.
DbaseTables installedTables;

constexpr std::string_view privateAirline = "PVT";
constexpr std::size_t privateRegcodeMaxLength = 4;

bool lf_holds(const TextSet& set, std::string_view code) {
    return set.find(code) != set.end();
}

// The order of the tests decides for a code that several sets hold: one in both the large and the
// buzjet set is large. Light also comes out for an unknown code, so the result does not show that
// the model exists.
AircraftCategory lf_modelCategory(const DbaseTables& tables, std::string_view model) {
    if (lf_holds(tables.largeModelSet, model)) return AircraftCategory::large;
    if (lf_holds(tables.heavyModelSet, model)) return AircraftCategory::heavy;
    if (lf_holds(tables.buzjetModelSet, model)) return AircraftCategory::buzjets;
    if (lf_holds(tables.rotorcraftModelSet, model)) return AircraftCategory::rotorcraft;
    if (lf_holds(tables.highPerfModelSet, model)) return AircraftCategory::highPerf;
    return AircraftCategory::light;
}

std::vector<std::string> lf_privateShortRegcodes(const RegcodeTable& table) {
    std::vector<std::string> keys;
    for (std::size_t index = 0; index < table.size(); ++index) {
        // The entry is a local object, so its registration can be moved out below without changing
        // the table.
        RegcodeTableEntry entry = table.entry(index);
        if (entry.record.airline == privateAirline && entry.registration.size() <= privateRegcodeMaxLength)
            keys.push_back(std::move(entry.registration));
    }
    return keys;
}

// Compiled once here, so that naming the publisher of each scanned file compiles nothing.
std::vector<std::vector<IcasePattern>> lf_compilePublisherPatterns(
    const std::vector<std::vector<std::string>>& groups) {
    // Keeps the order of the groups and of the names in them, so an index into publisherGroups
    // finds the matching patterns here; an empty group still gets its own empty entry.
    std::vector<std::vector<IcasePattern>> patterns;
    patterns.reserve(groups.size());
    for (const std::vector<std::string>& group : groups) {
        std::vector<IcasePattern>& compiled = patterns.emplace_back();
        for (const std::string& name : group) compiled.emplace_back(name);
    }
    return patterns;
}

} // namespace

// Bound to the installed tables at compile time, so they are valid before any dynamic
// initialisation runs.
constinit const TextSet& knownModels = installedTables.knownModels;
constinit const TextSet& highPerfModelSet = installedTables.highPerfModelSet;
constinit const TextSet& heavyModelSet = installedTables.heavyModelSet;
constinit const TextSet& largeModelSet = installedTables.largeModelSet;
constinit const TextSet& buzjetModelSet = installedTables.buzjetModelSet;
constinit const TextSet& rotorcraftModelSet = installedTables.rotorcraftModelSet;
constinit const TextSet& cargoModelSet = installedTables.cargoModelSet;
constinit const std::vector<std::vector<std::string>>& similarGroups = installedTables.similarGroups;
constinit const TextSet& icaoAirlines = installedTables.icaoAirlines;
constinit const TextSet& cargoOperators = installedTables.cargoOperators;
constinit const std::vector<std::vector<std::string>>& publisherGroups = installedTables.publisherGroups;
constinit const std::vector<std::vector<IcasePattern>>& publisherPatterns =
    installedTables.publisherPatterns;
constinit const TextMap<double>& halfWingspans = installedTables.halfWingspans;
// A reference rather than a copy, so that it shows the new maximum after an installation; until
// then it reads 0.
constinit const double& maxHalfWingspan = installedTables.maxHalfWingspan;
constinit const std::array<double, aircraftCategoryCount>& categoryHalfWingspans =
    installedTables.categoryHalfWingspans;
constinit const TextMap<std::string>& modelFixes = installedTables.modelFixes;
constinit const TextSet& simaddonAirports = installedTables.simaddonAirports;
constinit const std::vector<ThirdpartyPublisher>& thirdpartyAirports = installedTables.thirdpartyAirports;
constinit const RegcodeTable& regcodeTable = installedTables.regcodeTable;
constinit const std::vector<std::string>& privateShortRegcodes = installedTables.privateShortRegcodes;

void gf_installDbaseTables(DbaseTables&& tables) {
    // Both derived tables are made before the move, which takes the contents of their sources
    // away. An exception while making them leaves the installed tables as they were. The category
    // averages are not made here: whoever fills the tables must have set them with
    // lf_averageWingspans.
    tables.privateShortRegcodes = lf_privateShortRegcodes(tables.regcodeTable);
    tables.publisherPatterns = lf_compilePublisherPatterns(tables.publisherGroups);
    // The references stay valid across this assignment, but iterators, views and pointers into the
    // earlier contents do not.
    installedTables = std::move(tables);
}

AircraftCategory gf_modelCategory(std::string_view model) {
    return lf_modelCategory(installedTables, model);
}

bool gf_isKnownModel(std::string_view model) {
    // The set itself can hold the empty text, since lf_decryptModel gives it for a stored code of
    // one character; the first test keeps an empty model from counting as known.
    return !model.empty() && lf_holds(knownModels, model);
}

bool lf_isIcaoAirline(std::string_view airline) {
    return !airline.empty() && lf_holds(icaoAirlines, airline);
}

double gf_halfWingspan(std::string_view model) {
    const auto span = halfWingspans.find(model);
    if (span != halfWingspans.end()) return span->second;
    // A model that no category set holds gets the average of the light category.
    return categoryHalfWingspans[gf_categoryIndex(gf_modelCategory(model))];
}

std::array<double, aircraftCategoryCount> lf_averageWingspans(const DbaseTables& tables) {
    std::array<double, aircraftCategoryCount> sums{};
    std::array<int, aircraftCategoryCount> counts{};
    for (const auto& [model, halfSpan] : tables.halfWingspans) {
        // Takes the category from the tables passed in, not from the installed ones, which may
        // still be empty or differ. The category sets must therefore be filled before this runs; a
        // model whose set is missing would count as light.
        const std::size_t category = gf_categoryIndex(lf_modelCategory(tables, model));
        sums[category] += halfSpan;
        ++counts[category];
    }
    // A category without any span of its own averages to 0, as when no span is known at all.
    std::array<double, aircraftCategoryCount> averages{};
    for (std::size_t category = 0; category < aircraftCategoryCount; ++category)
        if (counts[category] > 0) averages[category] = sums[category] / counts[category];
    return averages;
}

} // namespace kiv
