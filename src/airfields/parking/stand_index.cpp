/*
 * Sorts stand positions into a hash map of latitude and longitude cells, so a search visits the
 * cells around a point instead of the whole list. A range becomes a box of cells: near returns the
 * indices in it sorted, nearestFirst walks it in rings within a budget, and neither measures a
 * distance. gf_publishStands builds a complete snapshot, whose names, positions and grid share one
 * index, and swaps it in under a mutex that gf_standSnapshot also takes.
 */
#include "airfields/parking/stand_index.hpp"

#include "airfields/parking/park_position.hpp"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace kiv {

namespace {

constexpr double latCell_deg = 0.001; // about 110 m
constexpr double degreesPerNm = 1.0 / 60.0;

std::mutex snapshotMutex;
std::uint64_t publications = 0; // under snapshotMutex
// Starts as an empty snapshot, so readers get a valid pointer before the first publication.
std::shared_ptr<const StandSnapshot> published = std::make_shared<const StandSnapshot>();

// Floor, not truncation: -0.0005 belongs to cell -1, whereas a plain cast would merge it with cell
// 0.
std::int64_t cellOf(double value, double cell) { return static_cast<std::int64_t>(std::floor(value / cell)); }

constexpr double halfGlobe_nm = 180.0 * 60.0;

// Half the longitude span, degrees, that a circle of dLat degrees' radius around a point
// of that latitude covers (a little more); negative when the circle reaches a pole.
double lonHalfSpan(double lat, double dLat) {
    // The circle's edge farthest from the equator, where a degree of longitude is shortest, gives
    // a span wide enough for the whole circle.
    const double maxAbsLat = std::abs(lat) + dLat;
    if (maxAbsLat >= 89.0) return -1;
    const double ratio = std::sin(dLat * pi / 360.0) / std::cos(maxAbsLat * pi / 180.0);
    if (ratio >= 1) return -1;
    // The extra 1 percent and 1e-9 keep rounding from cutting off a stand at the rim. Latitude 60
    // with dLat 0.01 gives about 0.0202 degrees.
    return 2 * std::asin(ratio) * 180.0 / pi * 1.01 + 1e-9;
}

double lonCellFor(double lat) {
    const double c = std::cos(lat * pi / 180.0);
    // Widens the cell as meridians converge, to 0.002 degrees at latitude 60; the floor of 0.01
    // prevents a division by nearly zero at the poles.
    return latCell_deg / std::max(c, 0.01);
}

} // namespace

StandGrid::StandGrid(const std::vector<LatLon>& positions) {
    if (positions.empty()) return;
    // One width serves the whole grid, taken from the first position, because keys made with
    // different widths would not match.
    lonCell_deg_ = lonCellFor(positions.front().lat);
    // Indices enter in rising order, which the binary search in nearestFirst relies on.
    for (std::uint32_t i = 0; i < positions.size(); ++i)
        cells_[cellKey(cellOf(positions[i].lat, latCell_deg), cellOf(positions[i].lon, lonCell_deg_))].push_back(i);
}

std::int64_t StandGrid::cellKey(std::int64_t row, std::int64_t column) const {
    // Columns on the globe span about 360000 values, far below the factor, so two cells do not
    // share a key.
    return row * 4000003 + column;
}

std::optional<StandGrid::Box> StandGrid::boxAround(const LatLon& position, double range_nm) const {
    // Beyond half the globe every stand may be near.
    const double dLat = std::min(range_nm, halfGlobe_nm) * degreesPerNm;
    const double dLon = lonHalfSpan(position.lat, dLat);
    // Written as a negation so that a NaN coordinate also ends here.
    if (dLon < 0 || !(std::abs(position.lat) <= 90 && std::abs(position.lon) <= 180)) return std::nullopt;
    return Box{cellOf(position.lat - dLat, latCell_deg), cellOf(position.lat + dLat, latCell_deg),
               cellOf(position.lon - dLon, lonCell_deg_), cellOf(position.lon + dLon, lonCell_deg_)};
}

std::vector<std::uint32_t> StandGrid::near(const LatLon& position, double range_nm) const {
    std::vector<std::uint32_t> found;
    if (cells_.empty() || !(range_nm >= 0)) return found;
    const std::optional<Box> box = boxAround(position, range_nm);
    // When the box has more cells than the grid has filled ones, walking the filled ones is
    // cheaper.
    if (!box || (box->rowLast - box->rowFirst + 1) * (box->columnLast - box->columnFirst + 1) >
                    static_cast<std::int64_t>(cells_.size())) {
        for (const auto& [key, indices] : cells_) found.insert(found.end(), indices.begin(), indices.end());
    } else {
        for (std::int64_t row = box->rowFirst; row <= box->rowLast; ++row)
            for (std::int64_t column = box->columnFirst; column <= box->columnLast; ++column)
                if (const auto cell = cells_.find(cellKey(row, column)); cell != cells_.end())
                    found.insert(found.end(), cell->second.begin(), cell->second.end());
    }
    // The hash map and the box walk yield cells in no index order.
    std::sort(found.begin(), found.end());
    return found;
}

std::vector<std::uint32_t> StandGrid::nearestFirst(const LatLon& position, double range_nm, std::uint32_t pivot,
                                                   std::size_t perCell, std::size_t budget) const {
    std::vector<std::uint32_t> found;
    if (cells_.empty() || !(range_nm >= 0)) return found;
    std::size_t spent = 0;
    // A cell's indices are ascending: from the pivot's place outward, the nearer one first.
    const auto take = [&](const std::vector<std::uint32_t>& indices) {
        auto below = std::lower_bound(indices.begin(), indices.end(), pivot);
        auto above = below;
        const auto belowIsNearer = [&] {
            // A tie goes to the lower index. Indices 2, 5, 9 with pivot 6 come out as 5, 9, 2.
            return above == indices.end() || (below != indices.begin() && pivot - *(below - 1) <= *above - pivot);
        };
        for (std::size_t taken = 0; taken < std::min(perCell, indices.size()) && spent < budget; ++taken, ++spent)
            found.push_back(belowIsNearer() ? *--below : *above++);
    };
    const auto visit = [&](std::int64_t row, std::int64_t column) {
        // Empty cells cost budget too, which bounds the walk over sparse ground.
        ++spent;
        if (const auto cell = cells_.find(cellKey(row, column)); cell != cells_.end()) take(cell->second);
    };
    const std::optional<Box> box = boxAround(position, range_nm);
    if (!box) {
        // Without a box there is no centre to start from, so cells come in the map's order, not
        // nearest first.
        for (auto cell = cells_.begin(); cell != cells_.end() && spent < budget; ++cell) {
            ++spent;
            take(cell->second);
        }
        return found;
    }
    const std::int64_t row0 = cellOf(position.lat, latCell_deg);
    const std::int64_t column0 = cellOf(position.lon, lonCell_deg_);
    const std::int64_t lastRing = std::max({row0 - box->rowFirst, box->rowLast - row0, column0 - box->columnFirst,
                                            box->columnLast - column0});
    for (std::int64_t ring = 0; ring <= lastRing && spent < budget; ++ring) {
        const std::int64_t rowFirst = std::max(box->rowFirst, row0 - ring);
        const std::int64_t rowLast = std::min(box->rowLast, row0 + ring);
        const std::int64_t columnFirst = std::max(box->columnFirst, column0 - ring);
        const std::int64_t columnLast = std::min(box->columnLast, column0 + ring);
        for (std::int64_t row = rowFirst; row <= rowLast && spent < budget; ++row) {
            // The ring's top and bottom rows are walked whole, the rows between at their two ends,
            // so no cell is visited twice; ring 0 is the single centre cell.
            if (row == row0 - ring || row == row0 + ring) {
                for (std::int64_t column = columnFirst; column <= columnLast && spent < budget; ++column)
                    visit(row, column);
            } else {
                if (column0 - ring >= box->columnFirst) visit(row, column0 - ring);
                if (column0 + ring <= box->columnLast && spent < budget) visit(row, column0 + ring);
            }
        }
    }
    return found;
}

void gf_publishStands() {
    auto snapshot = std::make_shared<StandSnapshot>();
    snapshot->names.reserve(parkPositions.size());
    snapshot->positions.reserve(parkPositions.size());
    for (const ParkPosition& stand : parkPositions) {
        snapshot->names.push_back(stand.name);
        snapshot->positions.push_back(stand.position());
    }
    snapshot->grid = StandGrid(snapshot->positions);
    // Locked after the building is done, so readers wait for the swap alone; a reader holding the
    // old snapshot keeps it alive.
    const std::lock_guard lock(snapshotMutex);
    snapshot->generation = ++publications;
    published = std::move(snapshot);
}

std::shared_ptr<const StandSnapshot> gf_standSnapshot() {
    const std::lock_guard lock(snapshotMutex);
    return published;
}

} // namespace kiv
