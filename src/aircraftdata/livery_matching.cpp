/*
 * Chooses an installed livery title for a live flight or for an aircraft on a stand. Both entry
 * points try the registration first and then lf_matchBeyondRegcode, which goes from the flight's
 * own airline and type to ever looser substitutes as far as MATCHING_DEPTH allows. An empty
 * liveryTitle means "not found yet" throughout, and helpers report success by filling it.
 * lf_keepResult finally discards a title the simulator has refused. Titles are views into tables
 * built elsewhere, which must stay in place while an identity carries one.
 */
#include "aircraftdata/livery_matching.hpp"

#include "aircraftdata/dbase.hpp"
#include "aircraftdata/livery_index.hpp"
#include "aircraftdata/regcode_files.hpp"
#include "aircraftdata/regcode_table.hpp"
#include "aircraftdata/similar_models.hpp"
#include "aircraftdata/livery_match_state.hpp"
#include "core/log.hpp"
#include "core/parameters/parameter_table.hpp"
#include "platform/random.hpp"

#include <algorithm>
#include <fmt/format.h>
#include <optional>

namespace kiv {

namespace {

// Draws from the full list before the special titles are filtered out.
constexpr int maxSpecialDraws = 5;

// A random index below n; for n = 1 no number is drawn.
std::size_t lf_randomIndex(std::size_t n) {
    // n must not be 0, as the remainder would divide by zero; both callers test for an empty list
    // first.
    return n == 1 ? 0 : platform::threadRandomEngine()() % n;
}

bool lf_isSpecial(std::string_view title) {
    return specialLiveryTitles.contains(title);
}

// A random title of the list that is not special; empty when every one is.
void lf_pickRandomLivery(AircraftIdentity& identity, const TitleViews& candidates) {
    // No candidates leaves the title as it was, which callers read as not found.
    if (candidates.empty()) return;
    identity.liveryTitle = candidates[lf_randomIndex(candidates.size())];
    if (specialLiveries.empty()) return;
    // Redrawing avoids a copy of the list in the usual case. The draw above is number one; after
    // five special draws in a row the rest are filtered out, which also ends the loop when every
    // candidate is special.
    for (int drawn = 1; lf_isSpecial(identity.liveryTitle); ++drawn) {
        if (drawn == maxSpecialDraws) {
            TitleViews usable;
            std::copy_if(candidates.begin(), candidates.end(), std::back_inserter(usable),
                         [](std::string_view title) { return !lf_isSpecial(title); });
            // With nothing usable the special title drawn last must be wiped, or callers would
            // take it for a match.
            identity.liveryTitle = usable.empty() ? std::string_view{} : usable[lf_randomIndex(usable.size())];
            return;
        }
        identity.liveryTitle = candidates[lf_randomIndex(candidates.size())];
    }
}

// An unknown airline or model leaves the title untouched, so the caller can go on to the next
// table.
void lf_matchAirlineModel(AircraftIdentity& identity, std::string_view airline, std::string_view model,
                          std::size_t table) {
    const AirlineModelTitles& titles = liveriesByKind[table];
    const auto models = titles.find(airline);
    if (models == titles.end()) return;
    const auto found = models->second.find(model);
    if (found == models->second.end()) return;
    lf_pickRandomLivery(identity, found->second);
}

// Cargo liveries for a cargo flight, then its airline's passenger liveries of the model;
// a passenger flight never gets a cargo livery.
bool lf_tryPair(AircraftIdentity& identity, std::string_view airline, std::string_view model) {
    // The title must be empty on entry: success is judged by it alone, and an old title would pass
    // as a match.
    lf_matchAirlineModel(identity, airline, model, identity.cargo ? cargoIndex : paxIndex);
    if (identity.cargo && identity.liveryTitle.empty()) lf_matchAirlineModel(identity, airline, model, paxIndex);
    return !identity.liveryTitle.empty();
}

// A cargo flight looks only at cargo liveries here; unlike lf_tryPair there is no fallback to
// passenger ones.
bool matchAnyAirline(AircraftIdentity& identity, std::string_view model) {
    const ModelTitles& titles = identity.cargo ? cargoLiveriesByModel : paxLiveriesByModel;
    if (const auto found = titles.find(model); found != titles.end()) lf_pickRandomLivery(identity, found->second);
    return !identity.liveryTitle.empty();
}

// The first spelling with an entry wins. Aircraft type, cargo flag and special titles play no part
// in this step.
bool matchByRegcode(AircraftIdentity& identity) {
    if (identity.registration.empty()) return false;
    for (const std::string& spelling : gf_regcodeCandidates(identity.registration)) {
        if (const auto found = regcodeLiveries.find(spelling); found != regcodeLiveries.end()) {
            identity.liveryTitle = found->second;
            return true;
        }
    }
    return false;
}

bool lf_smallCategory(AircraftCategory category) {
    return category == AircraftCategory::light || category == AircraftCategory::buzjets ||
           category == AircraftCategory::rotorcraft;
}

// Sets step only on success, so the caller's 0 survives as "nothing found".
void matchGeneric(AircraftIdentity& identity, std::int32_t depth, MatchStep& step) {
    const bool small = lf_smallCategory(identity.category);
    // Depth 4 admits a generic livery for any category, depth 3 only for the small ones. A private
    // flight is left out at depth 3 because lf_matchBeyondRegcode has already tried the same pair.
    if (depth == 4 || (depth == 3 && small && identity.airline != privateAirline)) {
        if (lf_tryPair(identity, genericAirline, identity.type)) {
            step = 4;
            return;
        }
    }
    // Larger aircraft stop here, so they never borrow another airline's livery through the model
    // index.
    if (!small) return;
    if (matchAnyAirline(identity, identity.type)) {
        step = 5;
        return;
    }
    for (const std::string& similar : similarModels(identity.type)) {
        if (matchAnyAirline(identity, similar)) {
            step = 6;
            return;
        }
    }
}

// Walks the similar models of the flight's airline with `airline` until a pair sets a
// title; a live flight skips the models of another category.
bool lf_trySimilar(AircraftIdentity& identity, std::string_view airline, const ModelCodes& models, bool live) {
    for (const std::string& similar : models) {
        // For live flights this keeps a similar model of another category from standing in;
        // aircraft on stands accept it.
        if (live && gf_modelCategory(similar) != identity.category) continue;
        if (lf_tryPair(identity, airline, similar)) return true;
    }
    return false;
}

// The steps after the registration; 0 when nothing was found.
MatchStep lf_matchBeyondRegcode(AircraftIdentity& identity, bool live) {
    // Below 2 only the registration counts. Depth 2 adds the exact type, 3 adds similar models and
    // the substitutes for small categories, 4 adds generic liveries for the rest.
    const std::int32_t depth = MATCHING_DEPTH.current;
    if (depth < 2) return 0;
    // Private flights try the generic livery before any under their own code, and it is reported
    // as step 4 although it is tried first.
    if (identity.airline == privateAirline && lf_tryPair(identity, genericAirline, identity.type)) return 4;
    // A live flight without an airline skips the airline steps and can match only through
    // matchGeneric; a stand aircraft tries them even with an empty code.
    const bool tryAirline = !live || !identity.airline.empty();
    // The registration's own airline, when the data base names an operator for it.
    const std::optional<RegcodeRecord> record = gf_findRegcodeRecord(identity.registration);
    const bool hasOperator = record && !record->operatorAirline.empty();
    if (tryAirline && lf_tryPair(identity, identity.airline, identity.type)) return 2;
    if (tryAirline && hasOperator && lf_tryPair(identity, record->airline, identity.type)) return 2;
    if (depth < 3) return 0;
    if (tryAirline) {
        // Fetched once and used for both airlines; every similar model is tried with the flight's
        // airline before the registration's airline gets a turn.
        const ModelCodes similar = airlineSimilarModels(identity);
        if (lf_trySimilar(identity, identity.airline, similar, live)) return 3;
        if (hasOperator && lf_trySimilar(identity, record->airline, similar, live)) return 3;
    }
    MatchStep step = 0;
    matchGeneric(identity, depth, step);
    return step;
}

// Drops a title the simulator refused before; otherwise counts a live match and logs it.
// False when dropped.
bool lf_keepResult(AircraftIdentity& identity, MatchStep step, bool live) {
    // A refused title ends this search without trying looser steps. A later call may still
    // succeed, since the draw is random.
    if (gf_isFailedLivery(identity.liveryTitle)) {
        identity.liveryTitle = {};
        return false;
    }
    // Aircraft on stands are logged but not counted, so the summary covers live matches only.
    if (live) lf_countMatch(step);
    if (LOG.current)
        gf_log(fmt::format("          {} ={}= {}", identity.identityText(), step, identity.liveryTitle));
    return true;
}

} // namespace

void findLiveLivery(AircraftIdentity& identity) {
    MatchStep step = 1;
    if (!matchByRegcode(identity)) step = lf_matchBeyondRegcode(identity, true);
    // Step 0 comes only with an empty title, so this test also keeps it away from the counters.
    if (identity.liveryTitle.empty() || !lf_keepResult(identity, step, true)) return;
    // Written only for a kept match; without one the flag keeps its former value.
    identity.fsltlLivery = identity.liveryTitle.find("FSLTL_") != std::string_view::npos;
}

bool findStaticLivery(AircraftIdentity& identity, bool standCargo, std::string_view standName) {
    // A title already assigned is kept as it is, without another check against the refused ones.
    if (!identity.liveryTitle.empty()) {
        if (LOG.current) gf_log(fmt::format("          {} =s= {}", identity.identityText(), identity.liveryTitle));
        return true;
    }
    MatchStep step = 1;
    if (!matchByRegcode(identity)) {
        // Must precede the call below, where the flag selects the cargo or passenger tables. The
        // stand's value stays in the identity even if nothing matches; after a registration match
        // the original flag remains.
        identity.cargo = standCargo;
        step = lf_matchBeyondRegcode(identity, false);
    }
    if (!identity.liveryTitle.empty() && lf_keepResult(identity, step, false)) return true;
    if (LOG.current) gf_log(fmt::format("{:8}: {} no livery match ...", standName, identity.routeSuffixText()));
    return false;
}

} // namespace kiv
