// Building every livery table at start-up from a LiveriesScanned.xml of 30,000 liveries and
// an AIG-regcodes.xml of 30,000 registration entries served by the stand-in download
// server, with a user registration file beside it. The goal for the whole build
// (processScannedLiveries) is under one second on one core.
//   readScannedLiveries:     the list file read and sorted, nothing else
//   processScannedLiveries:  the whole build: list file, livery index, registrations
//                            (download, unzip, unscramble, bind), model index, similar
//                            models, category statistics

#include "bench_program.hpp"
#include "aircraftdata/dbase.hpp"
#include "aircraftdata/livery_index.hpp"
#include "aircraftdata/livery_list_file.hpp"
#include "aircraftdata/regcode_files.hpp"
#include "core/downloader.hpp"
#include "core/program_folders.hpp"
#include "platform/files.hpp"
#include "support/livery_files.hpp"
#include "support/standin_server.hpp"

#include <filesystem>
#include <fmt/format.h>
#include <string>

namespace {

constexpr std::size_t liveryCount = 30000;
constexpr std::size_t registrationEntryCount = 30000;

kiv::DbaseTables benchDbase() {
    kiv::DbaseTables tables;
    tables.largeModelSet = {"A319", "A320", "A321", "B737", "B738", "B739", "B752", "E190", "E195"};
    tables.heavyModelSet = {"A332", "A333", "A343", "A346", "A359", "A388", "B744",
                            "B748", "B763", "B772", "B77W", "B788", "B789"};
    tables.buzjetModelSet = {"C56X", "CL60", "GLF5"};
    tables.rotorcraftModelSet = {"EC35", "B06"};
    tables.highPerfModelSet = {"F16"};
    tables.similarGroups = {{"A319", "A320", "A321"}, {"B737", "B738", "B739"},
                            {"A332", "A333", "A359"}, {"B772", "B77W", "B788", "B789"},
                            {"E170", "E190", "E195"}, {"CRJ7", "CRJ9"}};
    return tables;
}

// Registration entries for installed titles, one in ten for a title that is not
// installed, one in twenty special, one in fifty a do-not-use title.
std::vector<kiv::test::AigLivery> benchRegcodes(const std::vector<kiv::LiveryData>& liveries) {
    std::vector<kiv::test::AigLivery> entries;
    entries.reserve(registrationEntryCount);
    for (std::size_t n = 0; n < registrationEntryCount; ++n) {
        const std::string title =
            n % 10 == 9 ? fmt::format("not installed {}", n) : liveries[(n * 7) % liveries.size()].title;
        if (n % 50 == 49) {
            entries.push_back({title, {}, std::nullopt});
            continue;
        }
        entries.push_back(
            {title,
             {kiv::test::syntheticRegistration(liveryCount + n), kiv::test::syntheticRegistration(n)},
             n % 20 == 0 ? std::optional<std::string>("true") : std::nullopt});
    }
    return entries;
}

void readScannedLiveries(benchmark::State& state) {
    for (auto _ : state) {
        kiv::lf_readScannedLiveries();
        benchmark::DoNotOptimize(kiv::scannedLiveries.size());
    }
    state.counters["liveries"] = static_cast<double>(kiv::scannedLiveries.size());
    kiv::scannedLiveries.clear();
}
BENCHMARK(readScannedLiveries)->Unit(benchmark::kMillisecond)->UseRealTime();

void processScannedLiveries(benchmark::State& state) {
    for (auto _ : state) {
        kiv::gf_clearLiveryTables();
        kiv::lf_processScannedLiveries();
        benchmark::DoNotOptimize(kiv::regcodeLiveries.size());
    }
    state.counters["models"] =
        static_cast<double>(kiv::paxLiveriesByModel.size() + kiv::cargoLiveriesByModel.size());
    state.counters["registrations"] = static_cast<double>(kiv::regcodeLiveries.size());
}
BENCHMARK(processScannedLiveries)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    kiv::bench::BenchProgram program(argc, argv);
    if (!program.argumentsKnown()) return 1;
    kiv::test::Sandbox& box = program.box();
    for (const std::string_view folder :
         {kiv::inputFolder, kiv::outputFolder, kiv::outputInfoFolder, kiv::myRegcodesFolder})
        kiv::platform::createDirectory(folder);
    kiv::gf_installDbaseTables(benchDbase());

    const std::vector<kiv::LiveryData> liveries = kiv::test::syntheticLiveries(liveryCount);
    box.writeFile(kiv::liveriesScannedFile, kiv::test::liveriesScannedXml(liveries));
    std::string userLines;
    for (std::size_t n = 0; n < 200; ++n)
        userLines += fmt::format("{};{},{}\r\n", liveries[n * 3].title, kiv::test::syntheticRegistration(n),
                                 kiv::test::syntheticRegistration(2 * liveryCount + n));
    box.writeFile("input\\my_regcodes\\mine.txt", userLines);

    const kiv::test::ServedDownloads downloads(box.root());
    kiv::test::writeAigRegcodesZip(downloads.folder(), benchRegcodes(liveries));

    return program.run();
}
