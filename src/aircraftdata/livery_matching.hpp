#pragma once
// Chooses the livery title of an AI aircraft from the tables built at start-up: the
// registration titles, the livery index (by airline and model, and by model alone) and
// the similar models. The walk goes from the most specific step (the aircraft's own
// registration) to the most general (any airline's livery of a similar model); how far
// it goes is MATCHING_DEPTH (1..4). A title the simulator refused once is never given
// again in the process.
//
// The matching runs on the main loop, where the tables are read-only. The records of
// refused titles, the step counters and the unmatched flights are also read by the
// reports at the final exit, on another thread, so they are kept under a lock.

#include "aircraftdata/aircraft_identity.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kiv {

// The step that found a title, 1..6: registration, airline and model, airline and
// similar model, generic, any airline with the same model, any airline with a similar model.
using MatchStep = std::uint32_t;
inline constexpr MatchStep matchStepCount = 6;

inline constexpr std::string_view privateAirline = "PVT";
inline constexpr std::string_view simShortName = "P3D";
// The creation failures after which the program stops with error 81.
inline constexpr std::size_t maxFailedLiveries = 20;

// Sets the identity's title for a live flight (left empty when nothing fits). A kept title
// raises its step's counter and sets the FSLTL flag.
void findLiveLivery(AircraftIdentity& identity);

// Sets the title of a static aircraft about to be placed on a stand, whose cargo flag it
// takes; true when the identity carries a title afterwards. The stand's name goes into the
// log line of a failed match.
bool findStaticLivery(AircraftIdentity& identity, bool standCargo, std::string_view standName);

// The simulator could not create the aircraft with its title: shown and logged, and the
// title is never given again. At the 20th failure of the process raises
// UserErrorException 81.
void liveryNotCreated(const AircraftIdentity& identity);

// The titles refused so far and the counters of the steps (index step - 1), as copies.
std::vector<std::string> gf_failedLiveries();
std::vector<std::int32_t> gf_matchStepCounts();
bool gf_isFailedLivery(std::string_view title);

// The flights for which no livery was found, by their spawn text (the live traffic fills it).
void gf_addUnmatchedFlight(const std::string& text);
bool gf_isUnmatchedFlight(const std::string& text);
void gf_clearUnmatchedFlights();

// Writes the unmatched flights into the log (with LOG on and at least one flight).
void gf_logUnmatched();
// Writes the matches per step and the refused liveries into the log.
void gf_logLiveryMatchSummary();
// Reserves room in the special-livery and category-model lists, once per process.
void gf_reserveLiveryTables();

} // namespace kiv
