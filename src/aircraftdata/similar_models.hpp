#pragma once
// Models that stand in for a model without installed liveries: the other members of its
// similar group of the data base that have liveries, or, for the small categories, any
// model of the category that has liveries. Built once from the data base's similarGroups
// and the livery index; afterwards only read (the lookups draw from the calling thread's
// random engine).

#include "aircraftdata/text_tables.hpp"
#include "aircraftdata/aircraft_identity.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace kiv {

using ModelCodes = std::vector<std::string>;

// Model code -> the other members of its similar group that have liveries, in group order.
extern TextMap<ModelCodes> similarWithLiveries;
// Airline code -> model code (of which the airline has no livery) -> the models of the
// model's similarWithLiveries list of which the airline has liveries.
extern TextMap<TextMap<ModelCodes>> airlineSimilar;

// Builds both tables anew from similarGroups and the livery index.
void lf_buildSimilarModels();

// The models to try in place of `model`, in a fresh random order on each call: its
// similarWithLiveries list; without one, for Light, Buzjets and Rotorcraft one model of
// the category drawn at random; otherwise none.
ModelCodes similarModels(std::string_view model);

// The models similar to the identity's type of which its airline has liveries, in a fresh
// random order on each call; none when the table holds nothing for them.
ModelCodes airlineSimilarModels(const AircraftIdentity& identity);

} // namespace kiv
