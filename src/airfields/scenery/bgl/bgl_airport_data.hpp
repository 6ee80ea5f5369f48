#pragma once
// What the scan reads of one airport of a BGL file: its ident, name and altitude and its
// stands, in the order the scenery gives them (helipads before the parking list, then the
// parking entries in list order). A stand carries what an airport file's stand needs; the
// radius is kept in metres, as the stand record's constructor takes it.

#include "core/geodesy.hpp"

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace kiv {

struct BglStand {
    std::string name;         // unique within the airport
    double lat = 0;           // degrees
    double lon = 0;           // degrees
    double heading_rad = 0;   // a heading of 0 is kept as 2 pi
    double radius_m = 0;
    bool cargo = false;
    bool ramp = false;
    bool heli = false;
    bool duplicateName = false;             // the scenery gave the name twice; used while names get letters
    std::vector<std::string> airlineCodes;  // as the scenery assigns them, in its order
};

struct BglAirport {
    std::string ident;         // four characters
    std::string name;          // UTF-8
    std::int32_t altitude_ft = 0;
    std::string bglPath;       // the file it was read from
    std::vector<BglStand> stands;

    int helipadCount() const;
};

// What the reading of one airport keeps until the airport is done: the stand names given
// so far, whether a parking name was given twice, and the helipads accepted so far.
struct BglAirportState {
    std::unordered_set<std::string> standNames;
    bool nameTaken = false;
    int helipadNumber = 1;
    std::set<std::pair<double, double>> helipadPositions; // latitude, longitude
};

// What the scan does with each airport of a file. `begins` (may be empty) is called with
// the ident before the airport's stands are read, `read` when they are; an airport whose
// ident is not valid reaches neither.
struct BglAirportHandlers {
    std::function<void(const std::string& ident)> begins;
    std::function<void(BglAirport& airport)> read;
};

} // namespace kiv
