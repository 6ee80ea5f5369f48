#pragma once
// Finding stands by position without visiting every stand of a large airport: a grid of
// cells about 110 m high over the stands' positions.
//
// The main loop publishes an immutable copy of the park airport's stand names and
// positions with their grid whenever it loads or empties parkPositions. Other threads (the
// simulator link, the traffic reader, the exit) look stands up in that copy, never in
// parkPositions, which the main loop may change at any moment.

#include "core/geodesy.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace kiv {

class StandGrid {
public:
    StandGrid() = default;
    explicit StandGrid(const std::vector<LatLon>& positions);

    // The indices of the positions that may lie within range_nm of `position` (a superset),
    // ascending.
    std::vector<std::uint32_t> near(const LatLon& position, double range_nm) const;

    // Like near, but nearest first and bounded, however many positions crowd the range:
    // the cells ring by ring outward from the position's cell, of each cell at most
    // `perCell` indices, those nearest to `pivot`; the walk stops once `budget` cells and
    // indices together have been looked at.
    std::vector<std::uint32_t> nearestFirst(const LatLon& position, double range_nm, std::uint32_t pivot,
                                            std::size_t perCell, std::size_t budget) const;

private:
    // The rows and columns of the cells a range covers.
    struct Box {
        std::int64_t rowFirst, rowLast, columnFirst, columnLast;
    };

    std::int64_t cellKey(std::int64_t row, std::int64_t column) const;
    // nullopt when the range may reach every cell (it reaches a pole, or the position lies
    // off the globe).
    std::optional<Box> boxAround(const LatLon& position, double range_nm) const;

    std::unordered_map<std::int64_t, std::vector<std::uint32_t>> cells_;
    double lonCell_deg_ = 0;
};

struct StandSnapshot {
    std::uint64_t generation = 0; // counts the publications
    std::vector<std::string> names;
    std::vector<LatLon> positions;
    StandGrid grid;
};

// Publishes the current parkPositions (main loop).
void gf_publishStands();
// The last published stands; never null (empty when no stands are loaded).
std::shared_ptr<const StandSnapshot> gf_standSnapshot();

} // namespace kiv
