// The walk of an add-on scenery library and the reading of its BGL airports: a generated
// library of 3,000 BGL files in 150 add-ons, of which 300 hold an airport with 20 to 120
// stands and the others objects only, walked with 2 and with 8 worker slots. The counter
// "ratio" is a walk's time over the time to read the same BGL files whole, one after the
// other, measured beside each walk; the goal is at most 2.
//   readFiles: the 3,000 files read whole, nothing else
//   listTree:  the file layer's walk over the library with the airport-section test of
//              every file, nothing else
//   walk/N:    the library walked with N worker slots, every airport read into its stands
//   scan/N:    the whole scan of the library with N worker slots: the output folders
//              emptied, every airport linked or generated into its airport file (300
//              files written) and the scan log written; the offline-learning selection,
//              one download per generated file, is left out

#include "airfields/scenery/addon_folder_walk.hpp"
#include "airfields/scenery/apf_generation.hpp"
#include "airfields/scenery/bgl/bgl_file.hpp"
#include "airfields/scenery/scan_log.hpp"
#include "bench_program.hpp"
#include "core/folders.hpp"
#include "core/parameters/parameter_table.hpp"
#include "core/program_folders.hpp"
#include "core/text_files.hpp"
#include "app/install_detection.hpp"
#include "core/sim_install.hpp"
#include "core/worker_slots.hpp"
#include "platform/files.hpp"
#include "support/bgl_builder.hpp"

#include <atomic>
#include <fmt/format.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using kiv::bench::secondsOf;

constexpr std::size_t addonCount = 150;
constexpr std::size_t filesPerAddon = 20;
constexpr std::size_t airportsPerAddon = 2;
constexpr const char* libraryFolder = "D:\\Addon Scenery";

std::vector<std::string> bglPaths;
std::size_t expectedStands = 0;

std::string airportFile(std::size_t airport) {
    std::vector<kiv::test::BglParkingSpec> spots;
    for (std::size_t i = 0; i < 20 + airport % 101; ++i) {
        kiv::test::BglParkingSpec spot;
        spot.number = static_cast<std::uint32_t>(i + 1);
        spot.lat = 40 + 0.0001 * static_cast<double>(i);
        spot.airlineCodes = {"DLH", "BAW"};
        spots.push_back(spot);
    }
    expectedStands += spots.size();
    const std::string ident = fmt::format("E{}{}{}", static_cast<char>('A' + airport / 676 % 26),
                                          static_cast<char>('A' + airport / 26 % 26), static_cast<char>('A' + airport % 26));
    return kiv::test::bglAirportFile({kiv::test::bglAirportRecord(
        ident, airport % 2 == 0, 100000, {kiv::test::bglNameSubrecord("Field " + ident), kiv::test::bglParkingList(spots, airport % 2 == 0)})});
}

void writeLibrary(kiv::test::Sandbox& box) {
    const std::string objects = kiv::test::bglFile({{101, 1, std::string(24000, '\x11')}});
    std::size_t airport = 0;
    for (std::size_t addon = 0; addon < addonCount; ++addon)
        for (std::size_t file = 0; file < filesPerAddon; ++file) {
            const std::string path = fmt::format("{}\\Addon {:03}\\scenery\\{:03}.bgl", libraryFolder, addon, file);
            box.writeFile(path, file < airportsPerAddon ? airportFile(airport++) : objects);
            bglPaths.push_back(path);
        }
}

double readFilesSeconds() {
    return secondsOf([] {
        std::size_t bytes = 0;
        for (const std::string& path : bglPaths) bytes += kiv::platform::readFile(path).value_or("").size();
        benchmark::DoNotOptimize(bytes);
    });
}

void readFiles(benchmark::State& state) {
    for (auto _ : state) readFilesSeconds();
    state.counters["files"] = static_cast<double>(bglPaths.size());
}
BENCHMARK(readFiles)->Unit(benchmark::kMillisecond)->UseRealTime();

// The walk's floor: the tree listed and every file probed for an airport section, on one thread.
void listTree(benchmark::State& state) {
    for (auto _ : state) {
        std::size_t n = 0;
        kiv::platform::TreeWalk tree(libraryFolder);
        for (kiv::platform::FolderEntry entry; tree.next(entry);) n += kiv::lf_bglHasAirportSection(entry.path);
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(listTree)->Unit(benchmark::kMillisecond)->UseRealTime();


void walk(benchmark::State& state) {
    kiv::gf_resetWorkerSlots();
    kiv::scanWorkerLimit = static_cast<int>(state.range(0));
    std::atomic<std::size_t> stands{0};
    kiv::BglAirportHandlers handlers;
    handlers.read = [&stands](kiv::BglAirport& airport) { stands += airport.stands.size(); };
    const kiv::BglScanTask task = [&handlers](const std::string& path) { kiv::lf_toParkingPositions(path, handlers); };
    double walkSeconds = 0;
    double readSeconds = 0;
    for (auto _ : state) {
        walkSeconds += secondsOf([&task] { kiv::lf_scanAddonFolder(libraryFolder, task); });
        state.PauseTiming();
        const std::size_t read = stands.exchange(0);
        if (read != expectedStands) {
            state.SkipWithError(fmt::format("the walk read {} stands of {}", read, expectedStands).c_str());
            break;
        }
        kiv::scanLog.clear();
        readSeconds += readFilesSeconds();
        state.ResumeTiming();
    }
    state.counters["ratio"] = walkSeconds / readSeconds;
    state.counters["readFiles_ms"] = 1000 * readSeconds / static_cast<double>(state.iterations());
}
BENCHMARK(walk)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void scan(benchmark::State& state) {
    kiv::gf_resetWorkerSlots();
    kiv::scanWorkerLimit = static_cast<int>(state.range(0));
    double scanSeconds = 0;
    double readSeconds = 0;
    for (auto _ : state) {
        scanSeconds += secondsOf([] {
            kiv::gf_emptyFolder(kiv::myOrbxFolder);
            kiv::gf_emptyFolder(kiv::myThirdpartyFolder);
            kiv::gf_forgetGeneratedApfs();
            kiv::lf_scanAddonFolder(libraryFolder, kiv::lf_scanBglFile);
            kiv::gf_writeLinesToFile(kiv::scanLog, kiv::airportsScanLogFile);
        });
        state.PauseTiming();
        kiv::scanLog.clear();
        const std::size_t generated = kiv::gf_listIcaoFiles(kiv::myThirdpartyFolder, ".XML").size();
        if (generated != airportsPerAddon * addonCount) {
            state.SkipWithError(fmt::format("the scan generated {} airport files", generated).c_str());
            break;
        }
        readSeconds += readFilesSeconds();
        state.ResumeTiming();
    }
    state.counters["ratio"] = scanSeconds / readSeconds;
    state.counters["readFiles_ms"] = 1000 * readSeconds / static_cast<double>(state.iterations());
}
BENCHMARK(scan)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    kiv::bench::BenchProgram program(argc, argv);
    if (!program.argumentsKnown()) return 1;
    kiv::SIM_INSTALL_PATH.setCurrent("C:\\Program Files\\Lockheed Martin\\Prepar3D v5\\");
    kiv::lf_setStockAirportsPath();
    writeLibrary(program.box());
    for (const std::string_view folder : {kiv::outputFolder, kiv::outputInfoFolder, kiv::airportsFolder,
                                          kiv::myOrbxFolder, kiv::myThirdpartyFolder})
        kiv::platform::createDirectories(folder);
    if (bglPaths.size() != addonCount * filesPerAddon) throw std::runtime_error("the library was not written");
    return program.run();
}
