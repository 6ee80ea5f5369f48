#pragma once
// Stand names of BGL parking entries. A name is a prefix from the entry's 6-bit name code
// followed by its number ("g12", "A5", "7"). Names are unique within an airport: a name
// the scenery gives again gets a letter a to f, and once the list is read each group of
// such names is lettered again by stand size, the largest stand keeping the plain name.
// Archived, generated and learned airport files name their stands by these rules.

#include "airfields/scenery/bgl/bgl_airport_data.hpp"

#include <optional>
#include <string>
#include <vector>

namespace kiv {

// The letters that begin the name of a parking entry with the name code:
//   0 none    1 "r"    2 "p"    3 "np"   4 "ep"   5 "sep"   6 "sp"
//   7 "swp"   8 "wp"   9 "nwp"  10 "g"   11 none
//   12 and above: the one character code + 53 ('A' for 12 ... 'Z' for 37, then '[' to 't')
std::string lf_parkingNamePrefix(std::uint32_t nameCode);

// The name a parking entry takes: the base name when it is free, else the base with the
// first free letter of a to f (the stand is then marked duplicateName and the airport's
// nameTaken set). Every name taken is added to the airport's set; no value when the base
// and all six letters are taken.
std::optional<std::string> lf_giveStandName(const std::string& baseName, BglAirportState& state, bool& lettered);

// One stand of a group that gets its letters again: its final and temporary names, and the
// radius the group is ordered by.
struct BglDuplicateEntry {
    std::string finalName;
    std::string temporaryName;
    double radius_m = 0;
};

// Letters every group of stands whose names the scenery gave more than once again by
// radius, largest first (equal radii keep their stand order): the base name, then a to f.
// Only names change, never the order of the stands.
void lf_reletterDuplicateIds(std::vector<BglStand>& stands);

} // namespace kiv
