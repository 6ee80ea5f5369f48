// Reading a 10 MB UTF-16 little-endian text file into UTF-8 lines, against a plain read
// of the same bytes. The counter ratio_to_plain_read is the decoding read's time divided
// by the plain read's.

#include "bench_program.hpp"
#include "core/text_files.hpp"
#include "platform/files.hpp"

#include <string>
#include <vector>

namespace {

using kiv::bench::secondsOf;

constexpr const char* fileName = "aircraft.cfg";
constexpr std::size_t fileSize = 10 * 1024 * 1024;

// An aircraft.cfg-like text with some non-ASCII titles, in UTF-16 LE with its mark and CR LF.
std::string makeUtf16File() {
    const std::u16string lines[] = {
        u"[fltsim.12]\r\n",
        u"title=Airbus A320-214 Air France F-GKXA\r\n",
        u"atc_parent_id=F-GKXA\r\n",
        u"ui_variation=Air France \u00C9dition sp\u00E9ciale\r\n",
        u"description=Z\u00FCrich \u2013 Gen\u00E8ve shuttle\r\n",
        u"\r\n",
    };
    std::string bytes = "\xFF\xFE";
    bytes.reserve(fileSize + 256);
    while (bytes.size() < fileSize) {
        for (const std::u16string& line : lines) {
            for (const char16_t unit : line) {
                bytes += static_cast<char>(unit & 0xFF);
                bytes += static_cast<char>(unit >> 8);
            }
        }
    }
    return bytes;
}

double plainReadSeconds() {
    double best = 1e9;
    for (int i = 0; i < 5; ++i)
        best = std::min(best, secondsOf([] { benchmark::DoNotOptimize(kiv::platform::readFile(fileName)); }));
    return best;
}

void readPlain(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(kiv::platform::readFile(fileName));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fileSize));
}
BENCHMARK(readPlain)->Unit(benchmark::kMillisecond);

void readUtf16Lines(benchmark::State& state) {
    const double plain = plainReadSeconds();
    double decoding = 0;
    for (auto _ : state) {
        std::vector<std::string> lines;
        decoding += secondsOf([&] { kiv::gf_readExtTextFileToStringVector(fileName, lines); });
        benchmark::DoNotOptimize(lines.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fileSize));
    state.counters["ratio_to_plain_read"] = decoding / static_cast<double>(state.iterations()) / plain;
}
BENCHMARK(readUtf16Lines)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    kiv::bench::BenchProgram program(argc, argv);
    if (!program.argumentsKnown()) return 1;
    program.box().writeFile(fileName, makeUtf16File());
    return program.run();
}
