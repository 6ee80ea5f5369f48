#include "airfields/scenery/airport_table.hpp"

#include "airfields/airportfiles/apf_locations.hpp"
#include "airfields/parking/park_apf_loading.hpp"
#include "airfields/parking/park_position.hpp"
#include "core/background_job.hpp"
#include "core/deferred_effects.hpp"
#include "core/exceptions.hpp"
#include "core/log.hpp"
#include "core/program_folders.hpp"
#include "core/xml_helpers.hpp"
#include "platform/numbers.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>

#include <fmt/format.h>

namespace kiv {

std::vector<AirportInfo> airportTable;

namespace {

constexpr std::size_t reservedRows = 44000;
constexpr int latCells = 180;
constexpr int lonCells = 360;
constexpr double startBest_nm = 100.0;

std::atomic<bool> tableLoaded{false};

// (cell, row) pairs sorted by cell; rows whose position lies outside the globe's ranges
// (the file is not checked) are in `oddRows` and always looked at.
std::vector<std::pair<std::uint32_t, std::uint32_t>> cellIndex;
std::vector<std::size_t> oddRows;

int latCellOf(double lat) { return std::clamp(static_cast<int>(std::floor(lat)) + 90, 0, latCells - 1); }
int lonCellOf(double lon) {
    const int cell = static_cast<int>(std::floor(lon)) + 180;
    return ((cell % lonCells) + lonCells) % lonCells;
}
std::uint32_t cellKey(int latCell, int lonCell) { return static_cast<std::uint32_t>(latCell * lonCells + lonCell); }

void buildIndex() {
    cellIndex.clear();
    oddRows.clear();
    cellIndex.reserve(airportTable.size());
    for (std::size_t row = 0; row < airportTable.size(); ++row) {
        const AirportInfo& airport = airportTable[row];
        if (!(airport.lat >= -90 && airport.lat <= 90 && airport.lon >= -180 && airport.lon <= 180)) {
            oddRows.push_back(row);
            continue;
        }
        cellIndex.emplace_back(cellKey(latCellOf(airport.lat), lonCellOf(airport.lon)),
                               static_cast<std::uint32_t>(row));
    }
    std::sort(cellIndex.begin(), cellIndex.end());
}

void addCell(int latCell, int lonCell, std::vector<std::size_t>& rows) {
    const std::uint32_t key = cellKey(latCell, lonCell);
    auto it = std::lower_bound(cellIndex.begin(), cellIndex.end(), std::make_pair(key, std::uint32_t{0}));
    for (; it != cellIndex.end() && it->first == key; ++it) rows.push_back(it->second);
}

// Half the longitude span, degrees, that a circle of `range_nm` around a point of
// latitude up to `maxAbsLat` covers; negative when the circle reaches a pole.
double lonHalfSpan(double range_nm, double maxAbsLat) {
    if (maxAbsLat >= 89.0) return -1;
    const double arc = range_nm / 60.0 * degreesToRadians;
    const double ratio = std::sin(arc / 2) / std::cos(maxAbsLat * degreesToRadians);
    if (ratio >= 1) return -1;
    return 2 * std::asin(ratio) * radiansToDegrees + 1e-9;
}

// Both airports' nearest stands, measured on a thread of their own; the log lines of the
// measurement are kept for the decision.
struct NeighbourStands {
    NearestStand best;
    NearestStand neighbour;
    DeferredEffects effects;
};

// The measurement of the pair (best, neighbour) whose codes comparedPair holds. A
// measurement of another pair, stopped, may still be ending: the next one begins after it,
// since both download into the same file. Main loop.
BackgroundJob<NeighbourStands> comparisonJob;
std::pair<std::string, std::string> comparedPair;

NeighbourStands measureNeighbours(const AirportInfo& best, const AirportInfo& neighbour, const LatLon& position,
                                  const std::atomic<bool>& stop) {
    NeighbourStands stands;
    EffectRecorder record(stands.effects);
    stands.best = gf_readDestApfForClosestStand(best, position, stop);
    stands.neighbour = gf_readDestApfForClosestStand(neighbour, position, stop);
    return stands;
}

// What the server said of a stock file is what its probe would say.
void rememberStockAnswers(const AirportInfo& best, const AirportInfo& neighbour, const NeighbourStands& stands) {
    if (stands.best.stockFileFound) gf_rememberStockApf(best.code, *stands.best.stockFileFound);
    if (stands.neighbour.stockFileFound) gf_rememberStockApf(neighbour.code, *stands.neighbour.stockFileFound);
}

// The pair decided for `airport`, whose nearest stand `stand` is.
ClosestAirport decided(const AirportInfo& airport, const NearestStand& stand) {
    return {true, airport, stand.stockFileAsked && !stand.stockFileFound};
}

// Starts measuring the pair, or decides once both stands are measured. The answer belongs
// to the pair: a user taxiing a few metres meanwhile does not start it again.
ClosestAirport compareNeighbours(const AirportInfo& best, const AirportInfo& neighbour, const LatLon& position) {
    const std::pair<std::string, std::string> pair{best.code, neighbour.code};
    if (comparisonJob.busy() && comparedPair != pair) comparisonJob.stop();
    if (!comparisonJob.busy()) {
        comparedPair = pair;
        comparisonJob.start([best, neighbour, position](const std::atomic<bool>& stop) {
            return measureNeighbours(best, neighbour, position, stop);
        });
        return {false, std::nullopt};
    }
    std::optional<NeighbourStands> stands = comparisonJob.takeResult();
    if (!stands) return {false, std::nullopt};
    comparedPair = {};
    rememberStockAnswers(best, neighbour, *stands);
    gf_log(fmt::format("Airport {} is closest, neighbour is {}", best.code, neighbour.code));
    stands->effects.apply();
    if (stands->best.distance_nm <= stands->neighbour.distance_nm) return decided(best, stands->best);
    gf_log(fmt::format("Airport {} is closest, but stand {} at neighbouring airport {} is closest at {:.0F} meters ...",
                       best.code, stands->neighbour.standName, neighbour.code,
                       stands->neighbour.distance_nm * metresPerNm));
    return decided(neighbour, stands->neighbour);
}

} // namespace

std::string AirportInfo::displayName() const {
    const std::string name = code.empty() ? "?" : code;
    if (iata.empty()) return name;
    return fmt::format("{} ({})", name, iata);
}

void lf_addAirportFromXml(const pugi::xml_node& element, const std::string& code) {
    AirportInfo airport;
    airport.code = code;
    airport.iata = element.attribute("iata").value();
    airport.alt = static_cast<double>(platform::stof(element.attribute("alt").value()));
    airport.lat = platform::stod(element.attribute("lat").value());
    airport.lon = platform::stod(element.attribute("lon").value());
    airportTable.push_back(std::move(airport));
}

bool gf_readAirportTable() {
    if (tableLoaded) return !airportTable.empty();
    const std::string path(airportsTableFile);
    try {
        if (airportTable.capacity() < reservedRows) airportTable.reserve(reservedRows);
        pugi::xml_document document;
        const pugi::xml_parse_result loaded = gf_loadXml(document, path);
        if (!loaded) throw std::runtime_error(fmt::format("{} not loaded {}", path, loaded.description()));
        const pugi::xml_node airports = document.child("airports");
        if (!airports) throw std::runtime_error(fmt::format("{} not found", path));
        for (const pugi::xml_node element : airports.children("airport"))
            lf_addAirportFromXml(element, element.attribute("code").value());
        std::sort(airportTable.begin(), airportTable.end(),
                  [](const AirportInfo& a, const AirportInfo& b) { return a.code < b.code; });
        gf_log(fmt::format("{} airports read from \"{}\"", airportTable.size(), path));
        airportTable.shrink_to_fit();
        buildIndex();
    } catch (const std::exception& e) {
        throw UserErrorException(88, e.what());
    }
    tableLoaded = true;
    return !airportTable.empty();
}

void gf_forgetAirportTable() {
    airportTable.clear();
    cellIndex.clear();
    oddRows.clear();
    tableLoaded = false;
}

std::optional<AirportInfo> gf_findAirport(const std::string& code) {
    const auto it = std::lower_bound(airportTable.begin(), airportTable.end(), code,
                                     [](const AirportInfo& row, const std::string& wanted) { return row.code < wanted; });
    if (it == airportTable.end() || it->code != code) return std::nullopt;
    return *it;
}

std::vector<std::size_t> lf_airportsNear(const LatLon& position, double range_nm) {
    std::vector<std::size_t> rows(oddRows);
    if (std::isnan(position.lat) || std::isnan(position.lon)) return rows;
    const double latSpan = range_nm / 60.0 + 1e-9;
    const int latLow = latCellOf(position.lat - latSpan);
    const int latHigh = latCellOf(position.lat + latSpan);
    const double lonSpan = lonHalfSpan(range_nm, std::max(std::abs(position.lat - latSpan),
                                                          std::abs(position.lat + latSpan)));
    for (int latCell = latLow; latCell <= latHigh; ++latCell) {
        if (lonSpan < 0 || lonSpan >= 180) {
            for (int lonCell = 0; lonCell < lonCells; ++lonCell) addCell(latCell, lonCell, rows);
            continue;
        }
        const int lonLow = static_cast<int>(std::floor(position.lon - lonSpan));
        const int lonHigh = static_cast<int>(std::floor(position.lon + lonSpan));
        for (int lon = lonLow; lon <= lonHigh && lon - lonLow < lonCells; ++lon)
            addCell(latCell, lonCellOf(lon), rows);
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::erase_if(rows, [&](std::size_t row) {
        return !(gf_distanceNm(position, airportTable[row].position()) <= range_nm);
    });
    return rows;
}

ClosestAirport gf_findClosestAirport(const LatLon& position) {
    double bestDistance = startBest_nm;
    const AirportInfo* best = nullptr;
    const AirportInfo* neighbour = nullptr;
    // Rows farther than 5 nm never become best, so only the rows near the position are
    // walked, in table order.
    for (const std::size_t row : lf_airportsNear(position, closestAirportRange_nm)) {
        const AirportInfo& airport = airportTable[row];
        const double distance = gf_distanceNm(position, airport.position());
        if (distance <= closestAirportRange_nm && distance < bestDistance) {
            if (best) neighbour = best;
            best = &airport;
            bestDistance = distance;
        }
    }
    if (!neighbour) {
        comparedPair = {}; // a measurement still running is dropped when the next one starts
        return {true, best ? std::optional<AirportInfo>(*best) : std::nullopt};
    }
    return compareNeighbours(*best, *neighbour, position);
}

bool gf_neighbourComparisonRunning() { return comparisonJob.running(); }

void gf_stopNeighbourComparison() {
    comparisonJob.stop();
    comparedPair = {};
}

void gf_stopNeighbourComparisonAndWait() {
    comparisonJob.stopAndJoin();
    comparedPair = {};
}

} // namespace kiv
