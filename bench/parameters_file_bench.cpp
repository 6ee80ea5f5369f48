// Loading parameters.xml and a single-key save, for a file that holds the user's settings
// and a run of nested elements at 1x (20,000 levels) and 10x (200,000 levels). Both steps
// should cost time and memory in proportion to the file: "peakHeap_MB" is the most heap
// the step held at once, "file_KB" what it left on disk.

#include "bench_program.hpp"
#include "core/parameters/parameter_file.hpp"
#include "core/parameters/parameter_table.hpp"
#include "core/program_folders.hpp"
#include "platform/files.hpp"
#include "shared/parameter_lists.hpp"

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include <malloc.h>
#include <pugixml.hpp>

namespace {

std::atomic<std::size_t> heapBytes{0};
std::atomic<std::size_t> peakHeapBytes{0};

void countAllocation(void* block) {
    if (block == nullptr) throw std::bad_alloc();
    const std::size_t now = heapBytes += malloc_usable_size(block);
    std::size_t peak = peakHeapBytes.load();
    while (now > peak && !peakHeapBytes.compare_exchange_weak(peak, now)) {
    }
}

void* countedAllocate(std::size_t size) {
    void* block = std::malloc(size == 0 ? 1 : size);
    countAllocation(block);
    return block;
}

void countedFree(void* block) {
    if (block == nullptr) return;
    heapBytes -= malloc_usable_size(block);
    std::free(block);
}

std::string nestedParametersFile(std::int64_t levels) {
    std::string text = "<parameters><parameter name=\"LOG\" value=\"false\" />";
    for (std::int64_t i = 0; i < levels; ++i) text += "<a>";
    for (std::int64_t i = 0; i < levels; ++i) text += "</a>";
    return text + "<parameter name=\"MAX_LIVE\" value=\"120\" /></parameters>";
}

// Runs `step` on a fresh nested file in every iteration and reports its peak heap.
template <typename Step> void onNestedFile(benchmark::State& state, Step step) {
    const std::string content = nestedParametersFile(state.range(0));
    std::size_t peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        kiv::platform::writeFileReplacing(kiv::gf_parametersFilePath(), content);
        peakHeapBytes = heapBytes.load();
        const std::size_t before = heapBytes.load();
        state.ResumeTiming();
        step();
        peak = std::max(peak, peakHeapBytes.load() - before);
    }
    if (kiv::MAX_LIVE.current != 120) state.SkipWithError("the settings were not kept");
    state.counters["peakHeap_MB"] = static_cast<double>(peak) / 1e6;
    state.counters["file_KB"] = static_cast<double>(kiv::platform::fileSize(kiv::gf_parametersFilePath())) / 1e3;
    state.counters["input_KB"] = static_cast<double>(content.size()) / 1e3;
}

void loadNestedFile(benchmark::State& state) {
    onNestedFile(state, [] { kiv::gf_loadParameters(kiv::gf_parameterLists()); });
}
BENCHMARK(loadNestedFile)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond)->UseRealTime();

void saveOneKeyOfNestedFile(benchmark::State& state) {
    kiv::MAX_LIVE.current = 120;
    onNestedFile(state, [] { kiv::gf_saveIntParameter(kiv::AIRPORT_RANGE); });
}
BENCHMARK(saveOneKeyOfNestedFile)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

// Every heap block of the program and, through the functions set in main, of the XML library
// is counted.
void* operator new(std::size_t size) { return countedAllocate(size); }
void operator delete(void* block) noexcept { countedFree(block); }
void operator delete(void* block, std::size_t) noexcept { countedFree(block); }

int main(int argc, char** argv) {
    pugi::set_memory_management_functions(countedAllocate, countedFree);
    kiv::bench::BenchProgram program(argc, argv);
    if (!program.argumentsKnown()) return 1;
    kiv::platform::createDirectories(kiv::gf_dataFolder());
    return program.run();
}
