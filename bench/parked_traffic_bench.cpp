// A parked-traffic reply of 2,000 and of 20,000 rows read as the parking code reads it: the
// transfer on its own thread (from a reply file), then on the caller's thread the rows,
// their ages, the age order and one record per stand and per callsign. The goal is linear
// time: 10 times the rows in about 10 times the time.

#include "aircraftdata/dbase.hpp"
#include "airfields/parking/park_airport.hpp"
#include "bench_program.hpp"
#include "support/dbase_writer.hpp"
#include "traffic/realtraffic/parked_traffic.hpp"
#include "traffic/realtraffic/rt_api_client.hpp"

#include <cstdlib>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>

namespace {

using nlohmann::json;

constexpr kiv::LatLon egll{51.4700, -0.4543};

// Every row on a stand and with a callsign of its own, so that every record is kept.
std::string parkedReply(int rows) {
    json data = json::object();
    for (int i = 0; i < rows; ++i)
        data[fmt::format("{:06x}", 0x400000 + i)] = {egll.lat + (i % 100) * 0.0002,
                                                     egll.lon + (i / 100) * 0.0002,
                                                     fmt::format("EGLL_{}", i),
                                                     i % 2 == 0 ? "A320" : "B738",
                                                     "",
                                                     1725117281.5 - 60.0 * (i % 1000),
                                                     fmt::format("BAW{}", i)};
    return json{{"status", 200}, {"data", data}}.dump();
}

void readParkedReply(benchmark::State& state) {
    const auto rows = static_cast<int>(state.range(0));
    const std::filesystem::path folder = std::filesystem::current_path() / fmt::format("replies{}", rows);
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "traffic", std::ios::binary) << parkedReply(rows);
    ::setenv(kiv::rtApiBaseVariable, ("file://" + folder.string() + "/").c_str(), 1);
    kiv::trafficReader.guid = "bench";
    for (auto _ : state) {
        kiv::gf_startParkedTraffic();
        std::optional<bool> read;
        while (!(read = kiv::gf_takeParkedTraffic())) {
        }
        if (!*read || std::ssize(kiv::trafficReader.parkedTraffic) != rows)
            state.SkipWithError("rows were left out");
    }
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(readParkedReply)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    kiv::bench::BenchProgram program(argc, argv);
    if (!program.argumentsKnown()) return 1;
    program.box().writeFile("dbase.xml", kiv::test::dbaseXml(kiv::test::demoDbase()));
    kiv::DbaseTables tables;
    kiv::gf_readDbaseFile("dbase.xml", tables);
    kiv::gf_installDbaseTables(std::move(tables));
    kiv::gf_setParkAirport("EGLL", egll, 83);
    return program.run();
}
