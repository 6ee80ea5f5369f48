// Lines per second through the log: eight threads writing plain lines, and detail lines
// that the caller skips because the LOG switch is off.

#include "bench_program.hpp"
#include "core/log.hpp"

#include <atomic>

#include <fmt/format.h>

namespace {

// Stands for the LOG parameter, which callers test before their detail lines.
std::atomic<bool> detailLogging{false};

void logPlainLines(benchmark::State& state) {
    for (auto _ : state) kiv::gf_log("AFR1234 A320 LFPG-EHAM matched by airline and model: Air France F-GKXA");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(logPlainLines)->Threads(1)->UseRealTime();
BENCHMARK(logPlainLines)->Threads(8)->UseRealTime();

// Arg 0: LOG off, the detail lines are skipped; arg 1: LOG on, they are formatted and written.
void logDetailLines(benchmark::State& state) {
    detailLogging.store(state.range(0) != 0, std::memory_order_relaxed);
    int hexid = 10001;
    for (auto _ : state) {
        if (detailLogging.load(std::memory_order_relaxed))
            kiv::gf_logIndented(fmt::format("hexid {} moved {:.1f} nm on the ground", hexid, 0.25));
        benchmark::DoNotOptimize(++hexid);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(logDetailLines)->Arg(0)->Threads(8)->UseRealTime();
BENCHMARK(logDetailLines)->Arg(1)->Threads(8)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    kiv::bench::BenchProgram program(argc, argv);
    if (!program.argumentsKnown()) return 1;
    return program.run();
}
