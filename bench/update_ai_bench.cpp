// One pass of the AI traffic (gf_updateAI) with 300 live aircraft in the simulator, 200
// buffered and 256 static ones: notices, every aircraft's tick with its position block, the
// buffer swap and the paced queues. The goal is a 99th percentile of at most 0.5 ms (5 % of
// the 10 ms pass) and no heap allocation in a steady pass; the counters report both.
//   steadyPass:      no new traffic; motion steps fall due now and then
//   passWithIntake:  as steadyPass, and the two records a pass take from a live reply
//                    become new samples of known aircraft

#include "bench_program.hpp"
#include "core/main_loop_state.hpp"
#include "support/live_traffic.hpp"
#include "traffic/aircraft/ai_update.hpp"
#include "traffic/aircraft/aircraft_records.hpp"
#include "traffic/realtraffic/traffic_handover.hpp"
#include "traffic/simlink/sim_link_state.hpp"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

std::atomic<std::size_t> allocations{0};

constexpr int inSimCount = 300;
constexpr int bufferedCount = 200;
constexpr int staticCount = 256;
constexpr int passes = 20000;

kiv::AircraftIdentity identity(std::uint32_t hexid, const char* type) {
    kiv::AircraftIdentity result;
    result.callsign = "DLH" + std::to_string(hexid % 100000);
    result.type = type;
    result.airline = "DLH";
    result.hexid = hexid;
    result.category = kiv::AircraftCategory::large;
    result.liveryTitle = "DLH A320";
    return result;
}

kiv::PositionSample sample(double lat, double lon, std::int32_t due, bool airborne) {
    kiv::PositionSample s;
    s.latitude = lat;
    s.longitude = lon;
    s.altitude = airborne ? 8000 : 364;
    s.groundSpeed = airborne ? 250 : 15;
    s.track = 90;
    s.dueTick = due;
    s.airborne = airborne;
    return s;
}

// The traffic of one run: motion steps of the aircraft in the simulator fall due every
// 1000 ticks, spread over the passes.
void buildTraffic() {
    using namespace kiv;
    gf_clearLiveTraffic();
    gf_reserveAcContainers();
    mainLoopPassCount = 0;
    simLinkBroken = true; // no simulator: no requests go out
    for (int i = 0; i < inSimCount; ++i) {
        const std::uint32_t hexid = 0x500000 + i;
        LiveAircraft aircraft(sample(50, 8 + i * 0.01, 0, true), identity(hexid, "A320"), 1700000000);
        const std::int32_t offset = i * 1000 / inSimCount;
        for (int k = 1; k < 40; ++k) aircraft.samples.push_back(sample(50, 8 + i * 0.01 + k * 0.01, offset + 1000 * k, true));
        aircraft.lifeState = LifeState::inSim;
        aircraft.motionState = MotionState::airborne;
        aircraft.objectId = 100 + i;
        liveAcList.push_back(std::move(aircraft));
    }
    for (int i = 0; i < bufferedCount; ++i) {
        LiveAircraft aircraft(sample(51, 8 + i * 0.01, 1000000000, true), identity(0x600000 + i, "A320"), 1700000000);
        aircraft.samples.push_back(sample(51, 8.01 + i * 0.01, 1000001000, true));
        liveAcList.push_back(std::move(aircraft));
    }
    for (int i = 0; i < staticCount; ++i) {
        StaticAircraft parked(identity(1 + i, "A320"), i + 1, {50.03, 8.56}, 0, false);
        parked.lifeState = LifeState::inSim;
        parked.objectId = 2000 + i;
        staticAcList.push_back(std::move(parked));
    }
}

// Records a reply brings for aircraft in the simulator and buffered ones, 10 s after their
// last report each.
std::vector<kiv::TrafficRecord> buildReports(int count) {
    std::vector<kiv::TrafficRecord> reports;
    reports.reserve(count);
    for (int n = 0; n < count; ++n) {
        const int which = n % (inSimCount + bufferedCount);
        const int round = n / (inSimCount + bufferedCount) + 1;
        const bool inSim = which < inSimCount;
        const std::uint32_t hexid = inSim ? 0x500000 + which : 0x600000 + which - inSimCount;
        kiv::TrafficRecord record;
        record.callsign = "DLH" + std::to_string(hexid % 100000);
        record.type = "A320";
        record.hexId = hexid;
        record.reportTime = 1700000000 + 10.0 * round;
        record.sample = sample(inSim ? 50 : 51, 8 + which * 0.01 + (40 + round) * 0.01, 40000 + 1000 * round, true);
        reports.push_back(record);
    }
    return reports;
}

void runPasses(benchmark::State& state, bool intake) {
    buildTraffic();
    std::vector<kiv::TrafficRecord> reports = buildReports(intake ? 2 * passes : 0);
    std::vector<double> times;
    times.reserve(passes);
    std::size_t allocated = 0;
    std::size_t next = 0;
    for (auto _ : state) {
        if (intake) {
            const std::lock_guard lock(kiv::trafficHandOverMutex);
            kiv::trafficSlot.push_back(std::move(reports[next++]));
            kiv::trafficSlot.push_back(std::move(reports[next++]));
        }
        const std::size_t before = allocations.load();
        const auto start = std::chrono::steady_clock::now();
        kiv::gf_updateAI();
        const auto end = std::chrono::steady_clock::now();
        allocated += allocations.load() - before;
        const double seconds = std::chrono::duration<double>(end - start).count();
        times.push_back(seconds);
        state.SetIterationTime(seconds);
    }
    std::sort(times.begin(), times.end());
    state.counters["p99_us"] = times[times.size() * 99 / 100] * 1e6;
    state.counters["max_us"] = times.back() * 1e6;
    state.counters["allocs_per_pass"] = static_cast<double>(allocated) / static_cast<double>(times.size());
    state.counters["live_left"] = static_cast<double>(kiv::liveAcList.size());
    kiv::gf_clearLiveTraffic();
}

void steadyPass(benchmark::State& state) { runPasses(state, false); }
void passWithIntake(benchmark::State& state) { runPasses(state, true); }

BENCHMARK(steadyPass)->Iterations(passes)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(passWithIntake)->Iterations(passes)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

// Every allocation of the program is counted.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* memory = std::malloc(size ? size : 1)) return memory;
    throw std::bad_alloc();
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

int main(int argc, char** argv) {
    kiv::bench::BenchProgram program(argc, argv);
    if (!program.argumentsKnown()) return 1;
    kiv::test::installLiveTrafficData();
    return program.run();
}
