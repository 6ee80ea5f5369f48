/*
 * Builds two lookup tables of substitute models from the similar groups and the livery index, and
 * answers queries from them in random order. The build first writes each group member's
 * substitutes as a comma line, sorts and splits these into similarWithLiveries, then narrows that
 * table per airline into airlineSimilar. The tables have no lock, so no lookup may run during a
 * build, and the livery index must be filled before it.
 */
#include "aircraftdata/similar_models.hpp"

#include "aircraftdata/dbase.hpp"
#include "aircraftdata/livery_index.hpp"
#include "core/log.hpp"
#include "platform/random.hpp"

#include <algorithm>
#include <fmt/format.h>

namespace kiv {

TextMap<ModelCodes> similarWithLiveries;
TextMap<TextMap<ModelCodes>> airlineSimilar;

namespace {

// For each member of each group, the line "M,X,Y" of M and the other members that have
// liveries; only lines with at least one other member.
std::vector<std::string> lf_similarLines() {
    std::vector<std::string> lines;
    for (const std::vector<std::string>& group : similarGroups) {
        std::vector<bool> hasLiveries(group.size());
        for (std::size_t i = 0; i < group.size(); ++i)
            hasLiveries[i] = lf_modelHasLiveries(group[i]);
        // A member without liveries still gets a line, as it needs substitutes most. In the group
        // A, B, C with liveries for A and C only, the lines are "A,C", "B,A,C" and "C,A".
        for (std::size_t i = 0; i < group.size(); ++i) {
            std::string line = group[i];
            for (std::size_t j = 0; j < group.size(); ++j) {
                if (j == i || !hasLiveries[j]) continue;
                line += ',';
                line += group[j];
            }
            // An unchanged length means no other member has liveries, so a list in
            // similarWithLiveries is never empty.
            if (line.size() > group[i].size()) lines.push_back(std::move(line));
        }
    }
    return lines;
}

ModelCodes lf_splitAtCommas(std::string_view line) {
    ModelCodes fields;
    std::size_t start = 0;
    for (std::size_t comma = line.find(','); comma != std::string_view::npos; comma = line.find(',', start)) {
        fields.emplace_back(line.substr(start, comma - start));
        start = comma + 1;
    }
    // The rest after the last comma is always added, so even a line without commas gives one field
    // and the caller may take front().
    fields.emplace_back(line.substr(start));
    return fields;
}

// The airline's table: for each model of which it has no livery, the similar models of
// which it has liveries.
TextMap<ModelCodes> lf_airlineTable(std::string_view airline) {
    TextMap<ModelCodes> table;
    for (const auto& [model, similar] : similarWithLiveries) {
        // An airline that has the model itself needs no substitute. If it has A but neither B nor
        // C, and B lists A and C, its table maps B to A alone.
        if (lf_airlineHasModel(airline, model)) continue;
        ModelCodes own;
        for (const std::string& candidate : similar)
            if (lf_airlineHasModel(airline, candidate)) own.push_back(candidate);
        if (!own.empty()) table.emplace(model, std::move(own));
    }
    return table;
}

ModelCodes lf_shuffled(ModelCodes models) {
    // The list came in by value, so shuffling leaves the shared table in group order.
    if (models.size() >= 2) std::shuffle(models.begin(), models.end(), platform::threadRandomEngine());
    return models;
}

const std::vector<std::string>* lf_categoryModels(AircraftCategory category) {
    switch (category) {
    case AircraftCategory::light:
        return &lightModels;
    case AircraftCategory::buzjets:
        return &buzjetModels;
    case AircraftCategory::rotorcraft:
        return &rotorcraftModels;
    default:
        return nullptr;
    }
}

} // namespace

void lf_buildSimilarModels() {
    similarWithLiveries.clear();
    airlineSimilar.clear();
    std::vector<std::string> lines = lf_similarLines();
    // Sorting settles which line wins for a model in two groups: of "A,B" and "A,C" the first is
    // kept and the other ignored by try_emplace, not merged.
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    for (const std::string& line : lines) {
        ModelCodes fields = lf_splitAtCommas(line);
        std::string key = std::move(fields.front());
        fields.erase(fields.begin());
        similarWithLiveries.try_emplace(std::move(key), std::move(fields));
    }
    // This must follow the loop above, since lf_airlineTable reads the finished
    // similarWithLiveries.
    for (const std::string& airline : lf_liveryAirlines()) {
        TextMap<ModelCodes> table = lf_airlineTable(airline);
        if (!table.empty()) airlineSimilar.try_emplace(airline, std::move(table));
    }
    gf_log(fmt::format("{} similar model definitions", similarWithLiveries.size()));
}

ModelCodes similarModels(std::string_view model) {
    if (const auto found = similarWithLiveries.find(model); found != similarWithLiveries.end())
        return lf_shuffled(found->second);
    const std::vector<std::string>* candidates = lf_categoryModels(gf_modelCategory(model));
    if (candidates == nullptr || candidates->empty()) return {};
    if (candidates->size() == 1) return {candidates->front()};
    // The remainder keeps the index in range: with 5 candidates it is 0 to 4. The empty list was
    // returned earlier, so the divisor is never zero.
    const std::size_t index = platform::threadRandomEngine()() % candidates->size();
    return {(*candidates)[index]};
}

ModelCodes airlineSimilarModels(const AircraftIdentity& identity) {
    const auto airline = airlineSimilar.find(identity.airline);
    if (airline == airlineSimilar.end()) return {};
    const auto models = airline->second.find(identity.type);
    // Nothing is found either when the airline has liveries of the type itself, so an empty answer
    // does not mean the type is missing.
    if (models == airline->second.end()) return {};
    return lf_shuffled(models->second);
}

} // namespace kiv
