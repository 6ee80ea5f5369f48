#pragma once
// The registrations of the data base (section dbase, items db), read into the
// registration table.

#include "aircraftdata/regcode_table.hpp"

#include <pugixml.hpp>

namespace kiv {

// Adds every db item of the section dbase, in document order; of a registration that
// occurs twice the first record counts and "regcode {} already exists" is logged. An item
// without registration is not stored, though its values are unscrambled. Raises the
// scrambler's errors for the first value in document order that cannot be unscrambled,
// after the items before it were added (and their repeats logged).
void gf_readRegistrations(const pugi::xml_document& document, RegcodeTable& table);

} // namespace kiv
