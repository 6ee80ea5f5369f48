// The airport table's lookups on a table of the real table's size (44000 rows): by ICAO
// code, and the airports within 5 nm of a position, against a walk over every row.

#include "airfields/scenery/airport_table.hpp"
#include "bench_program.hpp"
#include "core/program_folders.hpp"
#include "support/airport_files.hpp"

#include <iostream>
#include <random>

namespace {

using kiv::airportTable;

constexpr std::size_t tableRows = 44000;

// The real airports when they are there, then made-up ones scattered over the land
// latitudes, up to the real table's size.
std::vector<kiv::test::AirportRow> tableRowsToRead() {
    std::vector<kiv::test::AirportRow> rows = kiv::test::openflightsAirports();
    std::mt19937 random(11);
    std::uniform_real_distribution<double> lat(-55, 70);
    std::uniform_real_distribution<double> lon(-180, 180);
    while (rows.size() < tableRows)
        rows.push_back({"Z" + std::to_string(rows.size()), "", lat(random), lon(random), 100});
    return rows;
}

std::vector<kiv::LatLon> probes() {
    std::vector<kiv::LatLon> positions;
    std::mt19937 random(5);
    for (int i = 0; i < 1024; ++i) {
        const kiv::AirportInfo& airport = airportTable[random() % airportTable.size()];
        positions.push_back({airport.lat + 0.02, airport.lon - 0.03});
    }
    return positions;
}

void BM_FindAirportByCode(benchmark::State& state) {
    std::vector<std::string> codes;
    std::mt19937 random(3);
    for (int i = 0; i < 1024; ++i) codes.push_back(airportTable[random() % airportTable.size()].code);
    std::size_t next = 0;
    for (auto _ : state) benchmark::DoNotOptimize(kiv::gf_findAirport(codes[next++ % codes.size()]));
}
BENCHMARK(BM_FindAirportByCode);

void BM_AirportsNearAPosition(benchmark::State& state) {
    const std::vector<kiv::LatLon> positions = probes();
    std::size_t next = 0;
    for (auto _ : state) benchmark::DoNotOptimize(kiv::lf_airportsNear(positions[next++ % positions.size()], 5.0));
}
BENCHMARK(BM_AirportsNearAPosition);

// What a lookup by position costs when it walks the whole table.
void BM_AirportsNearAPositionByFullWalk(benchmark::State& state) {
    const std::vector<kiv::LatLon> positions = probes();
    std::size_t next = 0;
    for (auto _ : state) {
        const kiv::LatLon& position = positions[next++ % positions.size()];
        std::size_t found = 0;
        for (const kiv::AirportInfo& airport : airportTable)
            if (kiv::gf_distanceNm(position, airport.position()) <= 5.0) ++found;
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_AirportsNearAPositionByFullWalk);

} // namespace

int main(int argc, char** argv) {
    kiv::bench::BenchProgram program(argc, argv);
    if (!program.argumentsKnown()) return 1;
    program.box().writeFile(kiv::airportsTableFile, kiv::test::airportTableXml(tableRowsToRead()));
    const double seconds = kiv::bench::secondsOf([] { kiv::gf_readAirportTable(); });
    std::cout << airportTable.size() << " airports read in " << seconds << " s\n";
    return program.run();
}
