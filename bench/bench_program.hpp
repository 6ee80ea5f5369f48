#pragma once
// What every benchmark program shares: a sandboxed program folder with its log open, the
// argument check, and a stopwatch for benchmarks that time one step against another.

#include "core/log.hpp"
#include "support/sandbox.hpp"

#include <benchmark/benchmark.h>
#include <chrono>

namespace kiv::bench {

// Seconds that `work` takes on the steady clock.
double secondsOf(const auto& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Made first in main: takes the benchmark arguments, then lays out a stand-in machine and
// program folder (the current folder) and opens the log. Set up the benchmarks' files in
// box(), then return run().
class BenchProgram {
public:
    BenchProgram(int& argc, char** argv) {
        benchmark::Initialize(&argc, argv);
        argumentsKnown_ = !benchmark::ReportUnrecognizedArguments(argc, argv);
        gf_openLogFile();
    }
    ~BenchProgram() { gf_closeLogFile(); }
    BenchProgram(const BenchProgram&) = delete;
    BenchProgram& operator=(const BenchProgram&) = delete;

    bool argumentsKnown() const { return argumentsKnown_; }
    test::Sandbox& box() { return box_; }

    // main's exit code.
    int run() {
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        return 0;
    }

private:
    bool argumentsKnown_ = false;
    test::Sandbox box_;
};

} // namespace kiv::bench
