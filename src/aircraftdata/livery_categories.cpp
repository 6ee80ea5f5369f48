// What the livery index logs per aircraft category and of the generic liveries, and the
// model lists of the small categories that it fills along the way.

#include "aircraftdata/dbase.hpp"
#include "aircraftdata/livery_index.hpp"
#include "core/log.hpp"
#include "core/parameters/parameter_file.hpp"
#include "core/parameters/parameter_table.hpp"
#include "core/strings.hpp"
#include "shared/control_values.hpp"

#include <algorithm>
#include <fmt/format.h>

namespace kiv {

namespace {

// A list of 45 models is logged as lines of 20, 20 and 5.
constexpr std::size_t modelsPerLine = 20;

// The traffic option of a category that is switched off while no livery of it is
// installed, and the log line that says so; nullptr for the other categories.
struct CategoryOption {
    BoolParameter* option;
    const char* switchedOffText;
};

CategoryOption lf_categoryOption(AircraftCategory category) {
    switch (category) {
    case AircraftCategory::rotorcraft:
        return {&HELICOPTERS, "{} temporary switched off because you do not have Helicopters installed"};
    case AircraftCategory::highPerf:
        return {&HIGH_PERF_AIRCRAFT,
                "{} temporary switched off because you do not have High Perf aircraft installed"};
    case AircraftCategory::light:
        return {&LIGHT_AIRCRAFT,
                "{} temporary switched off because you do not have light aircraft installed"};
    default:
        return {nullptr, nullptr};
    }
}

// No livery of the category: its option goes off (saved once, the box unchecked with it)
// and its box is disabled so that it cannot be switched on again.
void lf_switchCategoryOff(AircraftCategory category) {
    const CategoryOption entry = lf_categoryOption(category);
    if (entry.option == nullptr) return;
    // Only an option that is still on is changed, saved and logged; on a later pass it is already
    // off, so the message is not repeated.
    if (entry.option->current) {
        setCheck(*entry.option, false);
        gf_saveBoolParameter(*entry.option);
        // The text is picked at run time, so fmt::runtime is needed to pass it as a format string;
        // its {} takes the option's key.
        gf_log(fmt::format(fmt::runtime(entry.switchedOffText), entry.option->key));
    }
    // Stands outside the test above, so the box is disabled even when the option was already off.
    gf_enableControl(*entry.option, false);
}

// Gives back only the box that lf_switchCategoryOff disabled. The option's value is not touched
// here, so one that was switched off stays off.
void lf_enableCategoryOption(AircraftCategory category) {
    const CategoryOption entry = lf_categoryOption(category);
    if (entry.option != nullptr) gf_enableControl(*entry.option, true);
}

// One record per title of every model of the category; the number of such models.
std::size_t lf_collectCategory(const ModelTitles& table, AircraftCategory category,
                               std::vector<CategoryRecord>& records) {
    // Counts models, not titles: a model with three titles adds three records but one to the
    // count.
    std::size_t models = 0;
    for (const auto& [model, titles] : table) {
        if (gf_modelCategory(model) != category) continue;
        for (const std::string_view title : titles)
            records.push_back({model, title});
        ++models;
    }
    return models;
}

// Pax are named even when there are none, cargo only when there is some: 1 and 0 give "1 pax
// liverie", 0 and 2 give "0 pax liveries and 2 cargo liveries".
std::string lf_countText(std::size_t pax, std::size_t cargo) {
    const std::string cargoText =
        cargo == 0 ? std::string() : fmt::format(" and {} cargo liverie{}", cargo, cargo > 1 ? "s" : "");
    return fmt::format("{} pax liverie{}{}", pax, pax == 1 ? "" : "s", cargoText);
}

// std::unique drops only neighbouring repeats, so the sort has to come first.
void lf_sortUnique(std::vector<std::string>& codes) {
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
}

} // namespace

// The flags are tested in order and the first one set picks the list that receives the models;
// with none set the models are only logged. The lists are appended to and not emptied here, so a
// second call with the same models stores them twice.
void lf_logModelList(bool light, bool buzjet, bool rotorcraft, const std::vector<std::string>& models) {
    std::string line = "  ";
    std::size_t count = 0;
    for (const std::string& model : models) {
        if (light)
            lightModels.push_back(model);
        else if (buzjet)
            buzjetModels.push_back(model);
        else if (rotorcraft)
            rotorcraftModels.push_back(model);
        line += model;
        line += ',';
        // A full line is written without its last comma and the count restarts, so exactly 40
        // models give two lines and leave nothing for the block after the loop.
        if (++count == modelsPerLine) {
            line.pop_back();
            gf_log(line);
            line = "  ";
            count = 0;
        }
    }
    if (count != 0) {
        line.pop_back();
        gf_log(line);
    }
}

// The records hold one entry per title, so a model with three pax and two cargo titles arrives
// five times; sorting and removing repeats leaves it once in the log and in the model list.
void lf_listCategoryModels(bool light, bool buzjet, bool rotorcraft, const std::vector<CategoryRecord>& pax,
                           const std::vector<CategoryRecord>& cargo) {
    std::vector<std::string> models;
    models.reserve(pax.size() + cargo.size());
    for (const auto* records : {&pax, &cargo})
        for (const CategoryRecord& record : *records)
            models.emplace_back(record.model);
    lf_sortUnique(models);
    lf_logModelList(light, buzjet, rotorcraft, models);
}

void lf_logCategory(AircraftCategory category) {
    const std::string_view name = gf_categoryName(category);
    std::vector<CategoryRecord> pax;
    std::vector<CategoryRecord> cargo;
    // A model with both pax and cargo liveries is counted twice in this sum, which is only
    // compared with zero.
    std::size_t models = lf_collectCategory(paxLiveriesByModel, category, pax);
    models += lf_collectCategory(cargoLiveriesByModel, category, cargo);
    if (pax.empty() && cargo.empty()) {
        gf_log(fmt::format("Category {}: No livery found", name));
        lf_switchCategoryOff(category);
        return;
    }
    gf_log(fmt::format("Category {}: {}", name, lf_countText(pax.size(), cargo.size())));
    if (models != 0)
        lf_listCategoryModels(category == AircraftCategory::light, category == AircraftCategory::buzjets,
                              category == AircraftCategory::rotorcraft, pax, cargo);
    lf_enableCategoryOption(category);
}

// No value means that the generic airline has no entry at all, which the caller logs differently
// from a list of models.
std::optional<std::vector<std::string>> lf_genericModels() {
    const auto found = liveriesByAirline.find(genericAirline);
    if (found == liveriesByAirline.end()) return std::nullopt;
    std::vector<std::string> models;
    models.reserve(found->second.size());
    for (const auto& [model, entries] : found->second)
        models.push_back(model);
    return models;
}

void lf_logGenericLiveries() {
    std::optional<std::vector<std::string>> models = lf_genericModels();
    if (!models) {
        gf_log("No generic liveries");
        return;
    }
    lf_sortUnique(*models);
    gf_log(fmt::format("{} model{} have a generic livery", models->size(),
                       gf_pluralSuffix(static_cast<int>(models->size()))));
    // With all flags false the generic models are logged without entering a category's model list.
    lf_logModelList(false, false, false, *models);
}

} // namespace kiv
