// The livery scan over a generated library of 2,000 aircraft.cfg files with 40,000
// liveries in some 46,000 folders (each aircraft with two model folders and a texture
// folder per livery), against the floor of the machine. Every benchmark takes the worker
// limit N as its argument; to measure on 2 cores, pin the program (taskset -c 0,1) and
// read the /2 results.
//   floor/N: N threads list the tree together (readdir with the entries' types, a shared
//            stack of folders) and read every aircraft.cfg whole with read(2): the least any
//            scan of the library can do
//   walk/N:  the walk of the library's folder with N worker slots; every livery accepted
//   scan/N:  the whole scan as the start-up runs it, up to the list and the reports written
// "ratio" is a run's time over the time of floor/N run beside each run (so both see the
// same load of the machine); the goal is at most 2.

#include "bench_program.hpp"
#include "aircraftdata/livery_data.hpp"
#include "aircraftdata/livery_scan.hpp"
#include "aircraftdata/livery_walk.hpp"
#include "aircraftdata/scan_reports.hpp"
#include "core/worker_slots.hpp"
#include "platform/files.hpp"
#include "support/aircraft_cfg_builder.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using kiv::bench::secondsOf;

constexpr std::size_t fileCount = 2000;
constexpr std::size_t liveriesPerFile = 20;
constexpr const char* libraryFolder = "D:\\AI Library";

std::string libraryRoot;

// The floor: a shared stack of folders, each thread listing one and reading its aircraft.cfg.
class Floor {
public:
    explicit Floor(std::size_t threads) : threads_(threads) {}

    std::size_t run() {
        stack_ = {libraryRoot};
        pending_ = 1;
        std::vector<std::thread> helpers;
        for (std::size_t t = 1; t < threads_; ++t) helpers.emplace_back([this] { work(); });
        work();
        for (std::thread& helper : helpers) helper.join();
        return bytes_.load();
    }

private:
    void work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return !stack_.empty() || pending_ == 0; });
            if (stack_.empty()) return;
            std::string folder = std::move(stack_.back());
            stack_.pop_back();
            lock.unlock();
            std::vector<std::string> found = list(folder);
            lock.lock();
            for (std::string& sub : found) stack_.push_back(std::move(sub));
            pending_ += found.size();
            if (--pending_ == 0 || !found.empty()) changed_.notify_all();
        }
    }

    std::vector<std::string> list(const std::string& folder) {
        std::vector<std::string> subFolders;
        DIR* dir = ::opendir(folder.c_str());
        if (dir == nullptr) return subFolders;
        while (const dirent* entry = ::readdir(dir)) {
            if (entry->d_name[0] == '.') continue;
            if (entry->d_type == DT_DIR)
                subFolders.push_back(folder + '/' + entry->d_name);
            else if (entry->d_type == DT_REG && std::strcmp(entry->d_name, "aircraft.cfg") == 0)
                read(folder + '/' + entry->d_name);
        }
        ::closedir(dir);
        return subFolders;
    }

    void read(const std::string& path) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return;
        static thread_local std::vector<char> buffer(1 << 20);
        std::size_t total = 0;
        for (ssize_t got; (got = ::read(fd, buffer.data(), buffer.size())) > 0;) total += static_cast<std::size_t>(got);
        ::close(fd);
        bytes_ += total;
    }

    std::size_t threads_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> stack_;
    std::size_t pending_ = 0;
    std::atomic<std::size_t> bytes_{0};
};

double floorSeconds(std::size_t threads) {
    return secondsOf([threads] { benchmark::DoNotOptimize(Floor(threads).run()); });
}

void setWorkerLimit(const benchmark::State& state) {
    kiv::gf_resetWorkerSlots();
    kiv::scanWorkerLimit = static_cast<int>(state.range(0));
}

// Runs `work` as the measured step and the floor, unmeasured, beside each run; "ratio" is
// their quotient. `check` is called after each run, outside the timing.
template <typename Work, typename Check> void againstFloor(benchmark::State& state, Work work, Check check) {
    setWorkerLimit(state);
    const auto threads = static_cast<std::size_t>(state.range(0));
    double workSeconds = 0;
    double floor = 0;
    for (auto _ : state) {
        workSeconds += secondsOf(work);
        state.PauseTiming();
        if (const char* error = check()) {
            state.SkipWithError(error);
            break;
        }
        floor += floorSeconds(threads);
        state.ResumeTiming();
    }
    state.counters["ratio"] = workSeconds / floor;
    state.counters["floor_ms"] = 1000 * floor / static_cast<double>(state.iterations());
}

void floor(benchmark::State& state) {
    const auto threads = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) floorSeconds(threads);
    state.counters["files"] = static_cast<double>(fileCount);
}
BENCHMARK(floor)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void walk(benchmark::State& state) {
    againstFloor(
        state, [] { kiv::lf_searchLiveriesinFolder(1, libraryFolder); },
        []() -> const char* {
            const bool all = kiv::scannedLiveries.size() == fileCount * liveriesPerFile &&
                             kiv::incompleteSectionLines.empty();
            kiv::scannedLiveries.clear();
            kiv::lf_clearScanReports();
            return all ? nullptr : "the walk did not accept every livery";
        });
    state.counters["liveries"] = static_cast<double>(fileCount * liveriesPerFile);
}
BENCHMARK(walk)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void scan(benchmark::State& state) {
    againstFloor(
        state,
        [] {
            if (kiv::lf_scanLiveryFolders({libraryFolder}) != kiv::LiveryScanResult::written)
                throw std::runtime_error("the scan wrote no list");
        },
        []() -> const char* { return nullptr; });
}
BENCHMARK(scan)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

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
    libraryRoot = kiv::platform::nativePath(libraryFolder).string();
    if (kiv::test::writeAircraftTree(libraryRoot, spec).size() != fileCount * liveriesPerFile)
        throw std::runtime_error("the library was not written");
    kiv::platform::createDirectories("output\\errors");
    kiv::platform::createDirectories("output\\info");

    return program.run();
}
