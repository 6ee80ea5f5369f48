/*
 * Tells stock scenery from add-ons by case-sensitive substring searches in the path, and
 * recognises the BGL extension.
 */
#include "airfields/scenery/scenery_paths.hpp"

#include "core/sim_install.hpp"

#include <algorithm>
#include <array>
#include <string>

namespace kiv {

namespace {

// The size must equal the number of names: a larger one would leave empty entries at the end, and
// an empty name is found in every path.
constexpr std::array<std::string_view, 45> stockSceneryFolders = {
    "\\Cities", "\\CITIES", "\\cities", "\\World", "\\BASE", "\\0006", "\\0007", "\\0103", "\\0106",
    "\\0107",   "\\0206",   "\\0207",   "\\0307",  "\\0407", "\\0505", "\\0506", "\\0507", "\\0606",
    "\\0607",   "\\0706",   "\\0707",   "\\0805",  "\\0806", "\\0807", "\\0900", "\\0906", "\\0907",
    "\\1000",   "\\1006",   "\\1007",   "\\1100",  "\\1102", "\\1107", "\\AFRI", "\\ASIA", "\\AUST",
    "\\EURE",   "\\EURW",   "\\NAMC",   "\\NAME",  "\\NAMW", "\\OCEN", "\\SAME", "\\Global", "\\Bathymetry",
};

} // namespace

bool lf_isStockSceneryPath(std::string_view path) {
    // The leading backslash ties a name to the start of a folder: "Scenery\World" matches,
    // "Scenery\MyWorld" does not.
    return std::ranges::any_of(stockSceneryFolders,
                               [path](std::string_view name) { return path.find(name) != std::string_view::npos; });
}

bool lf_isInStockScenery(std::string_view path) {
    return path.find(gf_stockAirportsPath()) != std::string_view::npos;
}

// The dot is part of the extension compared.
bool lf_hasBglExtension(std::string_view extension) { return extension == ".BGL" || extension == ".bgl"; }

} // namespace kiv
