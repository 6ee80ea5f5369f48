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
std::shared_ptr<const StandSnapshot> published = std::make_shared<const StandSnapshot>();

std::int64_t cellOf(double value, double cell) { return static_cast<std::int64_t>(std::floor(value / cell)); }

double lonCellFor(double lat) {
    const double c = std::cos(lat * pi / 180.0);
    return latCell_deg / std::max(c, 0.01);
}

} // namespace

StandGrid::StandGrid(const std::vector<LatLon>& positions) {
    if (positions.empty()) return;
    lonCell_deg_ = lonCellFor(positions.front().lat);
    for (std::uint32_t i = 0; i < positions.size(); ++i)
        cells_[cellKey(cellOf(positions[i].lat, latCell_deg), cellOf(positions[i].lon, lonCell_deg_))].push_back(i);
}

std::int64_t StandGrid::cellKey(std::int64_t row, std::int64_t column) const {
    return row * 4000003 + column;
}

std::vector<std::uint32_t> StandGrid::near(const LatLon& position, double range_nm) const {
    std::vector<std::uint32_t> found;
    if (cells_.empty() || !(range_nm >= 0)) return found;
    const double dLat = range_nm * degreesPerNm;
    const double dLon = dLat * lonCell_deg_ / latCell_deg * 1.01 + dLat;
    const std::int64_t rowFirst = cellOf(position.lat - dLat, latCell_deg);
    const std::int64_t rowLast = cellOf(position.lat + dLat, latCell_deg);
    const std::int64_t columnFirst = cellOf(position.lon - dLon, lonCell_deg_);
    const std::int64_t columnLast = cellOf(position.lon + dLon, lonCell_deg_);
    if ((rowLast - rowFirst + 1) * (columnLast - columnFirst + 1) > static_cast<std::int64_t>(cells_.size())) {
        for (const auto& [key, indices] : cells_) found.insert(found.end(), indices.begin(), indices.end());
    } else {
        for (std::int64_t row = rowFirst; row <= rowLast; ++row)
            for (std::int64_t column = columnFirst; column <= columnLast; ++column)
                if (const auto cell = cells_.find(cellKey(row, column)); cell != cells_.end())
                    found.insert(found.end(), cell->second.begin(), cell->second.end());
    }
    std::sort(found.begin(), found.end());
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
    const std::lock_guard lock(snapshotMutex);
    snapshot->generation = ++publications;
    published = std::move(snapshot);
}

std::shared_ptr<const StandSnapshot> gf_standSnapshot() {
    const std::lock_guard lock(snapshotMutex);
    return published;
}

} // namespace kiv
