// Reading a data base of 300,000 registrations, against a plain pugixml parse of the same
// file. The counter "ratio" is a reading's time over the time of a plain parse run beside
// each reading (so both see the same load of the machine). Every run, the parse and the
// steps alike, starts from a heap whose free memory was given back to the system, as at
// start-up (the step gives it back when it ends): a parse into memory that an earlier run
// left mapped would time the page faults of the one and not of the other. The goal is at
// most 1.5 for the whole step.
//   plainParse:    pugixml parses the unzipped file, nothing else runs
//   readDbaseFile: the file read into fresh tables (every section, every registration)
//   readDbase:     the whole start-up step: download, unzip (both in core/downloader),
//                  the file written, read, install, remove

#include "bench_program.hpp"
#include "aircraftdata/dbase.hpp"
#include "core/text_files.hpp"
#include "platform/files.hpp"
#include "platform/memory.hpp"
#include "support/dbase_writer.hpp"
#include "support/standin_server.hpp"

#include <filesystem>
#include <string>

#include <pugixml.hpp>

namespace {

using kiv::bench::secondsOf;

constexpr std::size_t registrationCount = 300000;

double plainParseSeconds() {
    kiv::platform::releaseFreeMemory();
    static const std::string path = kiv::platform::nativePath(kiv::dbaseFile).string();
    return secondsOf([] {
        pugi::xml_document document;
        benchmark::DoNotOptimize(document.load_file(path.c_str()));
    });
}

// Runs `work` as the measured step and a plain parse of the same file, unmeasured, beside
// each run, so that both see the same load of the machine; "ratio" is their quotient.
template <typename Work> void againstPlainParse(benchmark::State& state, Work work) {
    double workSeconds = 0;
    double parseSeconds = 0;
    kiv::platform::releaseFreeMemory();
    for (auto _ : state) {
        workSeconds += secondsOf(work);
        state.PauseTiming();
        parseSeconds += plainParseSeconds();
        kiv::platform::releaseFreeMemory();
        state.ResumeTiming();
    }
    state.counters["ratio"] = workSeconds / parseSeconds;
    state.counters["plainParse_ms"] = 1000 * parseSeconds / static_cast<double>(state.iterations());
}

void plainParse(benchmark::State& state) {
    for (auto _ : state)
        plainParseSeconds();
    state.counters["bytes"] = static_cast<double>(kiv::platform::fileSize(kiv::dbaseFile));
}
BENCHMARK(plainParse)->Unit(benchmark::kMillisecond)->UseRealTime();

void readDbaseFile(benchmark::State& state) {
    againstPlainParse(state, [] {
        kiv::DbaseTables tables;
        kiv::gf_readDbaseFile(kiv::dbaseFile, tables);
        benchmark::DoNotOptimize(tables.regcodeTable.size());
    });
}
BENCHMARK(readDbaseFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void readDbase(benchmark::State& state) {
    const std::string unzipped = kiv::platform::readFile(kiv::dbaseFile).value_or("");
    againstPlainParse(state, [&] {
        kiv::gf_readDbase();
        kiv::platform::writeFile(kiv::dbaseFile, unzipped); // for the plain parse: gf_readDbase removed it
    });
    state.counters["registrations"] = static_cast<double>(kiv::regcodeTable.size());
}
BENCHMARK(readDbase)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    kiv::bench::BenchProgram program(argc, argv);
    if (!program.argumentsKnown()) return 1;
    kiv::test::Sandbox& box = program.box();
    kiv::platform::createDirectory("input");

    const kiv::test::DbaseContent content = kiv::test::syntheticDbase(registrationCount);
    kiv::gf_writeTextFile(kiv::test::dbaseXml(content), kiv::dbaseFile, false); // as the download writes it
    const kiv::test::ServedDownloads downloads(box.root());
    kiv::test::writeDbaseZip(downloads.folder(), content);

    return program.run();
}
