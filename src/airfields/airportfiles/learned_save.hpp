#pragma once
// Saving what was learned at the park airport into its learned file when the airport is
// left. The file is written where it was read from (or would have been), through a
// temporary file, so the old file stays whole when the write fails; what could not be
// saved is then written beside it as "<file>.unsaved".

#include <string>

namespace kiv {

// The park airport's stands were loaded and something the learned file keeps changed.
bool gf_learnedFileNeedsSaving();

// Writes the learned file of the park airport from parkPositions (dropping the archived,
// locked options of a file that is not handmade) and clears the change marks.
void lf_saveLearnedAirportFile();

// lf_saveLearnedAirportFile when gf_learnedFileNeedsSaving; the step of leaving the airport.
void gf_saveLearnedAirportFileIfChanged();

// Where the learned file of an airport of that publisher lies when its airport file did
// not say: learned\stock, learned\simaddon, or learned\thirdparty\<publisher>.
std::string lf_learnedPathByPublisher(const std::string& icao, const std::string& publisher);

} // namespace kiv
