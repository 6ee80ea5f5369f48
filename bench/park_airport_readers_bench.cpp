// The readers of the park airport's files and of BGL scenery on inputs 1x and 10x the size
// of a large real one: each should cost about ten times as much at 10x. Then the whole
// load of a 1,000-stand airport with a year of learned occupations.
//
//   bench_park_airport_readers_bench --benchmark_filter=Neighbour

#include "airfields/airportfiles/apf_info.hpp"
#include "airfields/airportfiles/apf_locations.hpp"
#include "airfields/airportfiles/learned_files.hpp"
#include "airfields/parking/park_airport.hpp"
#include "airfields/parking/park_apf_loading.hpp"
#include "airfields/parking/park_position.hpp"
#include "airfields/scenery/bgl/bgl_file.hpp"
#include "airfields/scenery/scan_log.hpp"
#include "bench_program.hpp"
#include "core/program_folders.hpp"
#include "platform/files.hpp"
#include "support/airport_files.hpp"
#include "support/bgl_builder.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

namespace {

using kiv::ParkPosition;

constexpr double metreLat = 1.0 / 111120.0;

// Stands in rows 60 m apart, 30 m radius: each overlaps a few neighbours, as at a terminal.
std::vector<ParkPosition> standRows(std::int64_t count) {
    std::vector<ParkPosition> stands;
    for (std::int64_t i = 0; i < count; ++i)
        stands.emplace_back("S" + std::to_string(i), std::vector<kiv::ParkPosOption>{}, 50.0 + (i / 100) * 60 * metreLat,
                            8.5 + (i % 100) * 45 * metreLat * 1.55, 0.0, 30, false, false, false);
    for (std::size_t i = 0; i < stands.size(); ++i) stands[i].standId = static_cast<std::int32_t>(i + 1);
    return stands;
}

void BM_NeighbourSearch(benchmark::State& state) {
    std::vector<ParkPosition> stands = standRows(state.range(0));
    for (auto _ : state) {
        kiv::lf_findOverlappingStands(stands);
        benchmark::DoNotOptimize(stands.data());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_NeighbourSearch)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity();

// Every stand on one spot, as a hostile or broken file may put them: each overlaps all
// others, yet the search keeps a few neighbours per stand, in time linear in the stands.
void BM_NeighbourSearchOneSpot(benchmark::State& state) {
    std::vector<ParkPosition> stands;
    for (std::int64_t i = 0; i < state.range(0); ++i)
        stands.emplace_back("S" + std::to_string(i), std::vector<kiv::ParkPosOption>{}, 50.0, 8.5, 0.0, 30, false,
                            false, false);
    for (std::size_t i = 0; i < stands.size(); ++i) stands[i].standId = static_cast<std::int32_t>(i + 1);
    for (auto _ : state) {
        kiv::lf_findOverlappingStands(stands);
        benchmark::DoNotOptimize(stands.data());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_NeighbourSearchOneSpot)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity();

std::string meta() {
    return "<meta><info name=\"author\" value=\"a\"/><info name=\"version\" value=\"b\"/>"
           "<info name=\"date\" value=\"c\"/></meta>";
}

std::string learnedFile(const std::string& stands) {
    return "<?xml version=\"1.0\"?>" + meta() +
           "<parameters><parameter name=\"altitude\" value=\"364\"/></parameters><parkpositions>" + stands +
           "</parkpositions>";
}

void readLearned(benchmark::State& state, const std::string& file, std::vector<ParkPosition> base) {
    const std::string path = "airports\\learned\\stock\\EDDF.xml";
    kiv::platform::createDirectories("airports\\learned\\stock");
    kiv::platform::writeFileReplacing(path, file);
    for (auto _ : state) {
        kiv::ApfReading reading;
        reading.stands = base;
        kiv::lf_readLearned(path, reading);
        benchmark::DoNotOptimize(reading.stands.data());
    }
    state.SetComplexityN(state.range(0));
}

// Stands added by hand, each with its position.
void BM_LearnedManualStands(benchmark::State& state) {
    std::string stands;
    for (std::int64_t i = 0; i < state.range(0); ++i)
        stands += fmt::format("<parkpos id=\"M{}\" manual=\"true\" latitude=\"{}\" longitude=\"8.5\" radius=\"20\"/>", i,
                              50.0 + static_cast<double>(i) * 1e-4);
    readLearned(state, learnedFile(stands), {});
}
BENCHMARK(BM_LearnedManualStands)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity();

// One stand learned over and over: options of many registrations.
void BM_LearnedOptionsOfOneStand(benchmark::State& state) {
    std::string options;
    for (std::int64_t i = 0; i < state.range(0); ++i)
        options += fmt::format("<opt reg=\"D-A{}\" airl=\"DLH\" type=\"A320\" day=\"{}\" hh=\"{},{}\" cs=\"DLH{}\"/>", i,
                               1 + i % 7, i % 48, (i + 1) % 48, i);
    readLearned(state, learnedFile("<parkpos id=\"S0\">" + options + "</parkpos>"), standRows(1));
}
BENCHMARK(BM_LearnedOptionsOfOneStand)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity();

void readBgl(benchmark::State& state, const std::string& bytes) {
    const kiv::bgl::BglFile file("bench.bgl", bytes);
    std::size_t stands = 0;
    kiv::BglAirportHandlers handlers;
    handlers.read = [&stands](kiv::BglAirport& airport) { stands += airport.stands.size(); };
    for (auto _ : state) {
        kiv::lf_readBglAirports(file, handlers);
        kiv::scanLog.clear();
    }
    benchmark::DoNotOptimize(stands);
    state.SetComplexityN(state.range(0));
}

// Parking names given seven times each: the base name and its letters a to f.
void BM_BglDuplicateStandNames(benchmark::State& state) {
    std::vector<kiv::test::BglParkingSpec> entries;
    for (std::int64_t i = 0; i < state.range(0); ++i) {
        kiv::test::BglParkingSpec entry;
        entry.number = static_cast<std::uint32_t>(i / 7 + 1);
        entry.radius_m = static_cast<float>(10 + i % 7);
        entry.lat = 50.0 + static_cast<double>(i) * 1e-5;
        entries.push_back(entry);
    }
    readBgl(state, kiv::test::bglAirportFile(
                       {kiv::test::bglAirportRecord("EDDF", false, 0, {kiv::test::bglParkingList(entries, false)})}));
}
BENCHMARK(BM_BglDuplicateStandNames)->Arg(4000)->Arg(40000)->Unit(benchmark::kMillisecond)->Complexity();

// Airport sections one after the other, each with a record of another kind, and an airport
// at the end: every section's walk runs on to the end of the file.
void BM_BglManySections(benchmark::State& state) {
    std::vector<kiv::test::BglSectionSpec> sections;
    for (std::int64_t i = 0; i + 1 < state.range(0); ++i)
        sections.push_back({3, 1, kiv::test::bglRecord(0x0099, std::string(34, '\x01'))});
    sections.push_back({3, 1, kiv::test::bglAirportRecord("EDDF", false, 0, {})});
    readBgl(state, kiv::test::bglFile(sections));
}
BENCHMARK(BM_BglManySections)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_BglHelipads(benchmark::State& state) {
    std::vector<std::string> subrecords;
    for (std::int64_t i = 0; i < state.range(0); ++i)
        subrecords.push_back(kiv::test::bglHelipadSubrecord({50.0 + static_cast<double>(i) * 1e-5, 8.5, 30, 0}));
    readBgl(state, kiv::test::bglAirportFile({kiv::test::bglAirportRecord("EDDF", false, 0, subrecords)}));
}
BENCHMARK(BM_BglHelipads)->Arg(3000)->Arg(30000)->Unit(benchmark::kMillisecond)->Complexity();

// A large airport: 1,000 stands, and a learned file of a year: on every stand each weekday
// 20 registrations, each over a few half-hours.
void writeLargeAirport() {
    std::string archived;
    std::string learned;
    for (int s = 0; s < 1000; ++s) {
        const double lat = 50.0 + (s / 50) * 60 * metreLat;
        const double lon = 8.5 + (s % 50) * 45 * metreLat * 1.55;
        archived += fmt::format("<parkpos id=\"S{}\" latitude=\"{:.7f}\" longitude=\"{:.7f}\" heading=\"90\" "
                                "radius=\"30\"/>",
                                s, lat, lon);
        std::string options;
        for (int day = 1; day <= 7; ++day)
            for (int r = 0; r < 20; ++r)
                options += fmt::format("<opt reg=\"D-A{}{}\" airl=\"DLH\" type=\"A320\" day=\"{}\" hh=\"{},{},{}\" "
                                       "cs=\"DLH{}\"/>",
                                       s, r, day, (r * 2) % 48, (r * 2 + 1) % 48, (r * 2 + 2) % 48, r);
        learned += fmt::format("<parkpos id=\"S{}\">{}</parkpos>", s, options);
    }
    kiv::platform::writeFileReplacing("airports\\my_ORBX\\EDDF.xml", learnedFile(archived));
    kiv::platform::writeFileReplacing("airports\\learned\\simaddon\\EDDF.xml", learnedFile(learned));
    kiv::gf_setParkAirport("EDDF", {50.0, 8.5}, 0);
}

void countLoaded(benchmark::State& state) {
    std::size_t options = 0;
    for (const ParkPosition& stand : kiv::parkPositions) options += stand.options.size();
    state.counters["stands"] = static_cast<double>(kiv::parkPositions.size());
    state.counters["options"] = static_cast<double>(options);
}

// The whole load, from the start of the reading until a pass has taken it over: the time
// the reading runs off the main loop.
void BM_LoadLargeAirport(benchmark::State& state) {
    writeLargeAirport();
    for (auto _ : state) {
        kiv::parkPositions.clear();
        kiv::apfInfo = kiv::ApfInfo{};
        kiv::QualityFactor qf = 0;
        benchmark::DoNotOptimize(kiv::test::loadParkAirportFile("airports\\my_ORBX\\EDDF.xml", kiv::apfInfo, qf));
    }
    countLoaded(state);
}
BENCHMARK(BM_LoadLargeAirport)->Unit(benchmark::kMillisecond);

// What stays on the main loop: the one pass that takes the read airport over (stands,
// neighbours, stand grid, settings, log lines, window). The passes before it, which find
// the reading still running, are timed apart ("waiting pass").
void BM_TakeOverLargeAirport(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    writeLargeAirport();
    Clock::duration waiting{};
    std::int64_t waitingPasses = 0;
    for (auto _ : state) {
        kiv::parkPositions.clear();
        kiv::apfInfo = kiv::ApfInfo{};
        kiv::QualityFactor qf = 0;
        if (kiv::gf_startReadingApf("airports\\my_ORBX\\EDDF.xml")) state.SkipWithError("not started");
        for (;;) {
            const Clock::time_point begin = Clock::now();
            const std::optional<std::string> text = kiv::gf_takeApfReading(kiv::apfInfo, qf);
            const Clock::duration pass = Clock::now() - begin;
            if (text) {
                state.SetIterationTime(std::chrono::duration<double>(pass).count());
                break;
            }
            waiting += pass;
            ++waitingPasses;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    countLoaded(state);
    state.counters["waiting pass us"] =
        std::chrono::duration<double, std::micro>(waiting).count() / static_cast<double>(std::max<std::int64_t>(1, waitingPasses));
}
BENCHMARK(BM_TakeOverLargeAirport)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    kiv::bench::BenchProgram program(argc, argv);
    if (!program.argumentsKnown()) return 1;
    kiv::platform::createDirectories(kiv::inputFolder);
    kiv::lf_createFolders();
    return program.run();
}
