#pragma once
// The add-on airport scan, run by the start-up worker when SCAN_AIRPORTS is on: the
// scenery folders (from the simulator's scenery.cfg and scenery_add-ons.xml, or the
// user's afolder0 to afolder9) are walked in parallel, every BGL airport becomes a link
// file or a generated airport file in airports\my_ORBX and airports\my_thirdparty, the
// scan's lines go to output\info\AirportsScanLog.txt, and generated files that suit
// offline learning are copied into TBLO. SCAN_AIRPORTS is switched off at the end.
//
//   ++++++++++++++++++++++++ airports scan automatic  starts +++++++++++++++++++++++++++++
//   output\info\AirportsScanLog.txt written
//   Airports scan successful
//   -------------------------- airports scan ends    ----------------------------

#include "core/parameters/parameter.hpp"

#include <array>
#include <atomic>
#include <string>
#include <vector>

namespace kiv {

// The airport files the last scan copied into TBLO.
extern std::atomic<int> offlineLearningCount;

// The whole scan. Raises UserErrorException 49 when the user's folders are asked for and
// none is set, 42 when one lies in the stock scenery, 5 when an output folder cannot be
// emptied; SCAN_AIRPORTS then stays on.
void gf_scanAddonAirports();

// Appends the non-empty values of the folder parameters, in order. Raises
// UserErrorException 42 naming the parameter whose value contains the stock airport path.
void lf_collectAfolders(const std::array<StringParameter, 10>& parameters, std::vector<std::string>& folders);

// Walks every folder, writes the scan log and makes the offline-learning copies; true when
// the scan made a link or generated file.
bool lf_runAirportsScan(const std::vector<std::string>& folders);

// Walks one folder when it exists, is a folder and lies outside the stock scenery.
void lf_scanAfolder(const std::string& folder);

// Copies the generated airport files that suit offline learning into TBLO (removed first).
void lf_copyForOfflineLearning();

} // namespace kiv
