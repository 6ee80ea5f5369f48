/*
 * Turns the sorted scannedLiveries into the lookup tables that matching reads. lf_buildLiveryIndex
 * comes first, because it fills liveriesByAirline, which owns the title characters;
 * lf_splitPaxCargo and lf_buildModelIndex then regroup those titles as views, by kind and by
 * model. A rebuild of the owner table therefore leaves the derived tables dangling until they are
 * rebuilt too. Nothing here locks, so building and clearing must not overlap with lookups.
 */
#include "aircraftdata/livery_index.hpp"

#include "aircraftdata/livery_data.hpp"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <unordered_set>

namespace kiv {

TextMap<ModelLiveries> liveriesByAirline;
std::array<AirlineModelTitles, 2> liveriesByKind;
// The references name elements of the arrays, so a change through either is seen through both.
// constinit has them bound at compile time, before any dynamic initialisation could read them.
constinit AirlineModelTitles& paxLiveries = liveriesByKind[paxIndex];
constinit AirlineModelTitles& cargoLiveries = liveriesByKind[cargoIndex];
std::array<ModelTitles, 2> liveriesByModelKind;
constinit ModelTitles& paxLiveriesByModel = liveriesByModelKind[paxIndex];
constinit ModelTitles& cargoLiveriesByModel = liveriesByModelKind[cargoIndex];
std::vector<std::string> lightModels;
std::vector<std::string> buzjetModels;
std::vector<std::string> rotorcraftModels;

namespace {

// Room for the liveries of one model and for the running lists of the model index, so
// that a typical installation needs no reallocation while building.
constexpr std::size_t modelEntriesReserved = 4048;
constexpr std::size_t runningViewsReserved = 15000;

// Every stored title, for the lookup of a title text. Holds views of liveriesByAirline;
// the first title inserted wins when two liveries share one.
std::unordered_set<std::string_view> storedTitles;

// A model's entries moved into a list of exactly their size.
LiveryEntries lf_exactCopy(LiveryEntries& entries) {
    // Moving an entry leaves its StoredTitle with a null pointer but the old size, so the source
    // has to be emptied before anyone calls view() on it. clear() also keeps the reserved capacity
    // for the next model.
    LiveryEntries stored;
    stored.reserve(entries.size());
    std::move(entries.begin(), entries.end(), std::back_inserter(stored));
    entries.clear();
    return stored;
}

// Building from the iterator range allocates for the actual count; the running list keeps its
// large capacity for the next model.
TitleViews lf_exactViews(const TitleViews& views) {
    return TitleViews(views.begin(), views.end());
}

void lf_indexStoredTitles() {
    storedTitles.clear();
    // Counting first lets the set reserve its buckets once instead of rehashing while it fills.
    std::size_t count = 0;
    for (const auto& [airline, models] : liveriesByAirline)
        for (const auto& [model, entries] : models)
            count += entries.size();
    storedTitles.reserve(count);
    for (const auto& [airline, models] : liveriesByAirline)
        for (const auto& [model, entries] : models)
            for (const LiveryEntry& entry : entries)
                if (!entry.title.view().empty()) storedTitles.insert(entry.title.view());
}

// A model's titles of one kind, in the entries' order.
TitleViews lf_titlesOfKind(const LiveryEntries& entries, bool cargo) {
    TitleViews titles;
    for (const LiveryEntry& entry : entries)
        if (entry.cargo == cargo) titles.push_back(entry.title.view());
    return titles;
}

// The views point at keys and titles of liveriesByAirline, so that table must not change while
// records exist.
struct ModelRecord {
    std::string_view model;
    std::string_view title;
    bool cargo;
};

} // namespace

// The block is not zeroed first, since it is overwritten at once, and gets no terminating null:
// use view() with its size, never as a C string.
StoredTitle::StoredTitle(std::string_view text)
    : chars_(std::make_unique_for_overwrite<char[]>(text.size())), size_(text.size()) {
    // An empty view may carry a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (size_ != 0) std::memcpy(chars_.get(), text.data(), size_);
}

// Collects entries until the model or airline changes, then files the finished run. airline and
// model are views of strings in scannedLiveries, so that list must stay unchanged until the last
// storeModels.
void lf_buildLiveryIndex() {
    liveriesByAirline.clear();
    std::string_view airline;
    std::string_view model;
    LiveryEntries entries;
    entries.reserve(modelEntriesReserved);
    ModelLiveries models;
    // The sorted input brings each airline, and each model of an airline, in one run; a
    // key met a second time (unsorted input) keeps its first liveries.
    const auto storeEntries = [&] {
        // lf_exactCopy runs while the arguments are evaluated, so entries is emptied even if the
        // model exists already; otherwise the rejected liveries would slip into the next model's
        // run.
        if (!entries.empty()) models.try_emplace(std::string(model), lf_exactCopy(entries));
    };
    const auto storeModels = [&] {
        if (!models.empty()) liveriesByAirline.try_emplace(std::string(airline), std::move(models));
        // try_emplace leaves its argument unmoved when the key exists, so only this assignment
        // guarantees an empty map for the next airline.
        models = ModelLiveries();
    };
    for (const LiveryData& livery : scannedLiveries) {
        if (livery.model != model) {
            storeEntries();
            model = livery.model;
        }
        // Needs its own storeEntries: from AFR/B738 to KLM/B738 the model test above does not
        // fire, and AFR's titles would end up under KLM. When both change, the second call finds
        // entries empty and does nothing.
        if (livery.airline != airline) {
            storeEntries();
            storeModels();
            airline = livery.airline;
        }
        entries.push_back(LiveryEntry{StoredTitle(livery.title), livery.cargo});
    }
    // No change follows the last run, so it is filed here, entries before models.
    storeEntries();
    storeModels();
    lf_indexStoredTitles();
}

// Three B738 entries of one airline, two passenger and one cargo, give two titles under B738 in
// its passenger table and one in its cargo table.
void lf_splitPaxCargo() {
    paxLiveries.clear();
    cargoLiveries.clear();
    for (const auto& [airline, models] : liveriesByAirline) {
        ModelTitles pax;
        ModelTitles cargo;
        for (const auto& [model, entries] : models) {
            if (TitleViews titles = lf_titlesOfKind(entries, true); !titles.empty())
                cargo.emplace(model, std::move(titles));
            if (TitleViews titles = lf_titlesOfKind(entries, false); !titles.empty())
                pax.emplace(model, std::move(titles));
        }
        if (!cargo.empty()) cargoLiveries.emplace(airline, std::move(cargo));
        if (!pax.empty()) paxLiveries.emplace(airline, std::move(pax));
    }
}

// Called at every change of model, also before the first record, when both lists are empty and
// nothing is stored.
void lf_storeModelIndex(std::string_view model, TitleViews& cargo, TitleViews& pax) {
    if (!cargo.empty()) cargoLiveriesByModel.try_emplace(std::string(model), lf_exactViews(cargo));
    if (!pax.empty()) paxLiveriesByModel.try_emplace(std::string(model), lf_exactViews(pax));
    cargo.clear();
    pax.clear();
}

void lf_buildModelIndex() {
    paxLiveriesByModel.clear();
    cargoLiveriesByModel.clear();
    std::vector<ModelRecord> records;
    for (const auto& [airline, models] : liveriesByAirline)
        for (const auto& [model, entries] : models)
            for (const LiveryEntry& entry : entries)
                records.push_back({model, entry.title.view(), entry.cargo});
    // The owner table is grouped by airline first, so one model is scattered over it: AFR/B738,
    // FDX/B77L, KLM/B738 has to become B738, B738, B77L before runs can be cut. Only the model is
    // compared and std::sort is not stable, so the order of titles within a model is unspecified.
    std::sort(records.begin(), records.end(),
              [](const ModelRecord& a, const ModelRecord& b) { return a.model < b.model; });
    TitleViews cargo;
    TitleViews pax;
    cargo.reserve(runningViewsReserved);
    pax.reserve(runningViewsReserved);
    std::string_view current;
    for (const ModelRecord& record : records) {
        if (record.model != current) {
            lf_storeModelIndex(current, cargo, pax);
            current = record.model;
        }
        (record.cargo ? cargo : pax).push_back(record.title);
    }
    lf_storeModelIndex(current, cargo, pax);
}

// The result points into the index and not into the argument, so it may outlive the caller's text.
std::string_view gf_findLiveryTitle(std::string_view title) {
    const auto found = storedTitles.find(title);
    return found == storedTitles.end() ? std::string_view() : *found;
}

bool lf_airlineHasModel(std::string_view airline, std::string_view model) {
    const auto found = liveriesByAirline.find(airline);
    return found != liveriesByAirline.end() && found->second.contains(model);
}

bool lf_modelHasLiveries(std::string_view model) {
    return paxLiveriesByModel.contains(model) || cargoLiveriesByModel.contains(model);
}

// The cut can produce repeats: codes ABC1 and ABC2 would both yield ABC. Shorter codes come back
// whole.
std::vector<std::string> lf_liveryAirlines() {
    std::vector<std::string> airlines;
    airlines.reserve(liveriesByAirline.size());
    for (const auto& [airline, models] : liveriesByAirline)
        airlines.push_back(airline.substr(0, 3));
    return airlines;
}

void lf_clearLiveryIndex() {
    // Views first, then the titles they point into.
    storedTitles.clear();
    // Clearing the arrays also empties the pax and cargo tables, which are references into them.
    for (ModelTitles& table : liveriesByModelKind)
        table.clear();
    for (AirlineModelTitles& table : liveriesByKind)
        table.clear();
    lightModels.clear();
    buzjetModels.clear();
    rotorcraftModels.clear();
    liveriesByAirline.clear();
}

} // namespace kiv
