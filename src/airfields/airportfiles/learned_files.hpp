#pragma once
// Learned airport files: what the program learned and the user set at one airport, read on
// top of the stands of the airport's own file. A learned file is an airport file (format in
// apf_writer.hpp) below airports\learned that carries
//   - the airport's own values of eleven parking and traffic settings,
//   - stands whose radius or cargo flag was changed (radius_change, cargo_change),
//   - stands the user added by hand (manual="true", full position and radius),
//   - the occupations learned from live traffic (`opt` children),
// or, when its parameters hold `handmade`, the airport's complete stand set, which then
// replaces the stands of the airport's file.

#include "airfields/airportfiles/apf_reading.hpp"
#include "airfields/parking/park_position.hpp"

#include <string>
#include <vector>

#include <pugixml.hpp>

namespace kiv {

// Reads the learned file at `path` into reading.stands (reading.handmade tells whether it
// replaced them) and applies its settings, through gf_onMainLoop, so that reading off the
// loop leaves them to the main loop. A file that cannot be loaded, is refused by its meta
// check or fails part way is kept as a copy beside it ("EGLL.0.xml") before anything can
// replace it; reading.info.learnedReadInPart is then set. Raises nothing: every failure
// ends in the log.
void lf_readLearned(const std::string& path, ApfReading& reading);

// Merges one learned `parkpos` into the stand when the stand has that name: changed radius
// and cargo, and the learned options the stand does not have yet (isSameOption), numbered
// on from its last option. False when the names differ.
bool mergeLearnedParkPos(const pugi::xml_node& parkpos, const std::string& name, ParkPosition& stand);

// The name of the copy kept of a learned file that was not read whole: "x.xml" -> "x.0.xml".
std::string lf_learnedCopyPath(const std::string& path);

} // namespace kiv
