#pragma once
// The path tests of the airport scan: which folders are the simulator's own scenery and
// which files are BGL files. All are case-sensitive substring or equality tests on the
// path texts, as the simulator's own folders are spelled.

#include <string_view>

namespace kiv {

// True when the path names one of the simulator's own scenery folders ("\World", "\BASE",
// "\0006", "\Cities", ... 45 names, see the source); "\0303" and "\world" are not among them.
bool lf_isStockSceneryPath(std::string_view path);

// True when the path contains the stock airport scenery folder (gf_stockAirportsPath). An
// empty stock path is found in every path.
bool lf_isInStockScenery(std::string_view path);

// True for the extensions ".BGL" and ".bgl" only.
bool lf_hasBglExtension(std::string_view extension);

} // namespace kiv
