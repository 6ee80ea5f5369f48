#pragma once
// The scenery publisher of a BGL file, named from the file's path: "simaddon" for ORBX
// sceneries, else the first publisher of the data base one of whose names occurs in the
// path (also as a case-insensitive expression), else "unknown". The expressions are
// compiled once, when the data base is read, so the parallel scan tasks share them.

#include <string>
#include <string_view>

namespace kiv {

std::string gf_publisherFromFileName(std::string_view path);

} // namespace kiv
