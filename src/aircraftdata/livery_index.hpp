#pragma once
// The livery index: the installed liveries of the run (scannedLiveries, sorted by airline,
// model and title) turned into the tables that the matching of flights to liveries reads:
// every livery by airline and model, passenger and cargo liveries apart, and all liveries
// by model regardless of airline. Building it also logs what is installed per aircraft
// category, switches off the traffic options of the small categories that have no livery,
// fills the model lists of those categories and lists the models with a generic livery.
//
// A livery title exists once, in liveriesByAirline. Its characters lie in a heap block of
// their own that never moves, so every other table (and every aircraft) holds views of it
// that stay valid until the tables are emptied. The tables are built once on the start-up
// worker and only read afterwards, without locks.

#include "aircraftdata/aircraft_category.hpp"
#include "aircraftdata/text_tables.hpp"

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kiv {

// The airline code of generic liveries.
inline constexpr std::string_view genericAirline = "ZZZ";

// A livery title held by the index. The characters are allocated exactly once; moving the
// object (or a container that holds it) moves only the pointer, never the characters.
class StoredTitle {
public:
    explicit StoredTitle(std::string_view text);
    std::string_view view() const noexcept { return {chars_.get(), size_}; }

private:
    std::unique_ptr<char[]> chars_;
    std::size_t size_ = 0;
};

struct LiveryEntry {
    StoredTitle title;
    bool cargo = false;
};

using LiveryEntries = std::vector<LiveryEntry>;   // one model's liveries, ascending by title
using ModelLiveries = TextMap<LiveryEntries>;     // model code -> liveries
using TitleViews = std::vector<std::string_view>; // views of titles in liveriesByAirline
using ModelTitles = TextMap<TitleViews>;          // model code -> titles
using AirlineModelTitles = TextMap<ModelTitles>;  // airline code -> model code -> titles

// Index of the passenger and the cargo table in the arrays of two below.
inline constexpr std::size_t paxIndex = 0;
inline constexpr std::size_t cargoIndex = 1;

// Airline code -> model code -> liveries: the owner of every title.
extern TextMap<ModelLiveries> liveriesByAirline;
// Passenger [0] and cargo [1] titles by airline and model; an airline or a model is
// present only with at least one title of that kind.
extern std::array<AirlineModelTitles, 2> liveriesByKind;
extern AirlineModelTitles& paxLiveries;
extern AirlineModelTitles& cargoLiveries;
// Passenger [0] and cargo [1] titles of every airline by model.
extern std::array<ModelTitles, 2> liveriesByModelKind;
extern ModelTitles& paxLiveriesByModel;
extern ModelTitles& cargoLiveriesByModel;
// The models of the categories Light, Buzjets and Rotorcraft that have liveries, ascending.
extern std::vector<std::string> lightModels;
extern std::vector<std::string> buzjetModels;
extern std::vector<std::string> rotorcraftModels;

// One title of a model, as the category statistics collect them.
struct CategoryRecord {
    std::string_view model;
    std::string_view title;
};

// Builds liveriesByAirline (and the title lookup) from the sorted scannedLiveries.
void lf_buildLiveryIndex();
// Builds paxLiveries and cargoLiveries from liveriesByAirline.
void lf_splitPaxCargo();
// Builds paxLiveriesByModel and cargoLiveriesByModel from liveriesByAirline.
void lf_buildModelIndex();
// Stores the non-empty running lists under the model, without spare capacity, and empties both.
void lf_storeModelIndex(std::string_view model, TitleViews& cargo, TitleViews& pax);

// Logs the models that have a generic livery, or "No generic liveries".
void lf_logGenericLiveries();
// The model codes under the generic airline; nullopt when it has no livery.
std::optional<std::vector<std::string>> lf_genericModels();

// Logs the statistics of one category; for Light, HighPerf and Rotorcraft switches the
// traffic option off when the category has no livery, and fills the category's model list.
void lf_logCategory(AircraftCategory category);
// The distinct models of both record lists, ascending, logged by lf_logModelList.
void lf_listCategoryModels(bool light, bool buzjet, bool rotorcraft, const std::vector<CategoryRecord>& pax,
                           const std::vector<CategoryRecord>& cargo);
// Logs the codes in lines of two blanks and up to 20 codes separated by commas; with a flag
// set, the codes are also appended to lightModels, buzjetModels or rotorcraftModels.
void lf_logModelList(bool light, bool buzjet, bool rotorcraft, const std::vector<std::string>& models);

// The view of the stored title equal to `title` (byte for byte); empty when no installed
// livery has that title (and for the empty title).
std::string_view gf_findLiveryTitle(std::string_view title);
// The airline has liveries of the model (passenger or cargo).
bool lf_airlineHasModel(std::string_view airline, std::string_view model);
// Some airline has passenger or cargo liveries of the model.
bool lf_modelHasLiveries(std::string_view model);
// The first three characters of every airline code of liveriesByAirline.
std::vector<std::string> lf_liveryAirlines();

// Empties every table of the index, the model lists and the title lookup.
void lf_clearLiveryIndex();

} // namespace kiv
