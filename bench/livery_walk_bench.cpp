// The walk of a livery folder: a generated library of 2,000 aircraft.cfg files with 40,000
// liveries, each aircraft with two model folders and a texture folder per livery, walked
// with 2 and with 8 worker slots. The counter "ratio" is a walk's time over the time to
// read the same aircraft.cfg files into lines one after the other, measured beside each
// walk (so both see the same load of the machine); the goal is at most 3.
//   readFiles: the 2,000 files read by their byte-order mark into lines, nothing else
//   listTree:  the file layer's walk over the same tree, nothing else: the floor of a walk,
//              which lists some 46,000 folders one after the other (its "ratio" likewise)
//   walk/N:    the folder walked with N worker slots; every livery accepted

#include "bench_program.hpp"
#include "aircraftdata/livery_data.hpp"
#include "aircraftdata/livery_scan.hpp"
#include "aircraftdata/livery_walk.hpp"
#include "aircraftdata/scan_reports.hpp"
#include "core/text_files.hpp"
#include "core/worker_slots.hpp"
#include "platform/files.hpp"
#include "support/aircraft_cfg_builder.hpp"

#include <fmt/format.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using kiv::bench::secondsOf;

constexpr std::size_t fileCount = 2000;
constexpr std::size_t liveriesPerFile = 20;
constexpr const char* libraryFolder = "D:\\AI Library";

std::vector<std::string> cfgPaths;

double readFilesSeconds() {
    return secondsOf([] {
        std::size_t lines = 0;
        for (const std::string& path : cfgPaths) {
            std::vector<std::string> fileLines;
            fileLines.reserve(4048);
            kiv::gf_readExtTextFileToStringVector(path, fileLines);
            lines += fileLines.size();
        }
        benchmark::DoNotOptimize(lines);
    });
}

void readFiles(benchmark::State& state) {
    for (auto _ : state)
        readFilesSeconds();
    state.counters["files"] = static_cast<double>(cfgPaths.size());
}
BENCHMARK(readFiles)->Unit(benchmark::kMillisecond)->UseRealTime();

void listTree(benchmark::State& state) {
    double listSeconds = 0;
    double readSeconds = 0;
    std::size_t entries = 0;
    for (auto _ : state) {
        listSeconds += secondsOf([&] {
            entries = 0;
            kiv::platform::TreeWalk tree(libraryFolder);
            for (kiv::platform::FolderEntry entry; tree.next(entry);)
                ++entries;
        });
        state.PauseTiming();
        readSeconds += readFilesSeconds();
        state.ResumeTiming();
    }
    state.counters["ratio"] = listSeconds / readSeconds;
    state.counters["entries"] = static_cast<double>(entries);
}
BENCHMARK(listTree)->Unit(benchmark::kMillisecond)->UseRealTime();

void walk(benchmark::State& state) {
    kiv::gf_resetWorkerSlots();
    kiv::scanWorkerLimit = static_cast<int>(state.range(0));
    double walkSeconds = 0;
    double readSeconds = 0;
    for (auto _ : state) {
        walkSeconds += secondsOf([] { kiv::lf_searchLiveriesinFolder(1, libraryFolder); });
        state.PauseTiming();
        if (kiv::scannedLiveries.size() != fileCount * liveriesPerFile ||
            !kiv::incompleteSectionLines.empty())
            state.SkipWithError("the walk did not accept every livery");
        kiv::scannedLiveries.clear();
        kiv::lf_clearScanReports();
        readSeconds += readFilesSeconds();
        state.ResumeTiming();
    }
    state.counters["ratio"] = walkSeconds / readSeconds;
    state.counters["readFiles_ms"] = 1000 * readSeconds / static_cast<double>(state.iterations());
    state.counters["liveries"] = static_cast<double>(fileCount * liveriesPerFile);
}
BENCHMARK(walk)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    kiv::bench::BenchProgram program(argc, argv);
    if (!program.argumentsKnown()) return 1;

    kiv::test::DbaseContent content;
    content.aircrafts = {"A320", "A321", "B738", "B77W", "E190", "DH8D"};
    content.large = {"A320", "A321", "B738", "E190"};
    content.heavy = {"B77W"};
    content.icaoAirlines = {"DLH", "KLM", "BAW", "EZY", "RYR", "UAE", "AFR", "IBE", "SAS", "AUA"};
    kiv::test::installDbaseTables(content);

    kiv::test::AircraftTreeSpec spec;
    spec.files = fileCount;
    spec.liveriesPerFile = liveriesPerFile;
    spec.models = content.aircrafts;
    spec.airlines = content.icaoAirlines;
    kiv::test::writeAircraftTree(kiv::platform::nativePath(libraryFolder), spec);
    kiv::platform::TreeWalk files(libraryFolder);
    for (kiv::platform::FolderEntry entry; files.next(entry);)
        if (entry.name == "aircraft.cfg") cfgPaths.push_back(entry.path);
    if (cfgPaths.size() != fileCount) throw std::runtime_error("the library was not written");

    return program.run();
}
