// Writing and reading an airport file of 300 stands with 50 occupations each, the size of
// a large airport's learned file.

#include "airfields/airportfiles/apf_info.hpp"
#include "airfields/airportfiles/apf_reader.hpp"
#include "airfields/airportfiles/apf_writer.hpp"
#include "bench_program.hpp"
#include "core/xml_helpers.hpp"
#include "platform/files.hpp"

namespace {

constexpr int standCount = 300;
constexpr int optionsPerStand = 50;
constexpr const char* filePath = "airports\\EDDF.xml";

// Builds the same record on each call, so the write and read benchmarks work on equal content: 300
// stands times 50 options, 15,000 in all.
kiv::ApfRecord largeAirport() {
    kiv::ApfRecord record;
    record.icao = "EDDF";
    record.airport_name = "Frankfurt am Main";
    record.publisher = "stock";
    record.altitude = 364;
    for (int s = 0; s < standCount; ++s) {
        std::vector<kiv::ParkPosOption> options;
        for (int o = 0; o < optionsPerStand; ++o) {
            kiv::ParkPosOption option;
            option.airline = "KLM";
            option.type = "B738";
            // Numbering runs on across stands, so no registration repeats: stand 2, option 5 gives
            // PH-B105.
            option.registration = "PH-B" + std::to_string(s * optionsPerStand + o);
            option.callsign = "KLM" + std::to_string(o);
            option.coupledCallsign = o % 3 == 0 ? "KLM" + std::to_string(o + 1000) : "";
            // Marks six different half hours, the modulo keeping each index within 0 to 47: option
            // 20 sets 20, 27, 34, 41, 0 and 7.
            for (int k = 0; k < 6; ++k) option.halfHours.set(static_cast<std::size_t>((o + k * 7) % 48));
            option.seq = o + 1;
            option.day = 1 + o % 7;
            option.real = o % 5 == 0 ? 0 : 1;
            options.push_back(std::move(option));
        }
        // Each stand gets its own name and latitude, from S0 at 50.04 to S299 at 50.0699.
        record.stands.emplace_back("S" + std::to_string(s), std::move(options), 50.04 + s * 1e-4, 8.56, 1.0, 30,
                                   false, s % 4 == 0, false);
    }
    return record;
}

void BM_WriteAirportFile(benchmark::State& state) {
    kiv::apfHandmade = true; // every stand in full form with its options
    const kiv::ApfRecord record = largeAirport();
    for (auto _ : state) benchmark::DoNotOptimize(record.gf_writeApf(filePath, kiv::apfModeLearned));
}
BENCHMARK(BM_WriteAirportFile)->Unit(benchmark::kMillisecond);

void BM_ReadAirportFile(benchmark::State& state) {
    kiv::apfHandmade = true;
    // Writes its own file before the timed loop, so this benchmark also works when a filter leaves
    // the write benchmark out.
    largeAirport().gf_writeApf(filePath, kiv::apfModeLearned);
    for (auto _ : state) {
        // Document and stand list are new in each pass, so their allocation and release count in
        // the time.
        pugi::xml_document document;
        kiv::gf_loadXml(document, filePath);
        std::vector<kiv::ParkPosition> stands;
        kiv::lf_readUniqueStands(document, stands);
        benchmark::DoNotOptimize(stands.data());
    }
}
BENCHMARK(BM_ReadAirportFile)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    kiv::bench::BenchProgram program(argc, argv);
    if (!program.argumentsKnown()) return 1;
    // The path is relative to the program folder that BenchProgram set up, so this has to come
    // after its construction and before run().
    kiv::platform::createDirectories("airports");
    return program.run();
}
