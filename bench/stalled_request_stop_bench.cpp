// Stopping a parked-traffic request whose server has stopped answering, as the main loop
// does when the park airport goes out of sight or a new request replaces the waiting one,
// against the stop of the exit, which waits for the request's thread. The main loop's stop
// must return at once (the goal: microseconds, within one 10 ms pass); the waiting stop takes
// until libcurl next asks whether to go on, which it does about once a second while
// nothing arrives.

#include "airfields/parking/park_airport.hpp"
#include "bench_program.hpp"
#include "support/standin_server.hpp"
#include "traffic/realtraffic/parked_traffic.hpp"
#include "traffic/realtraffic/rt_api_client.hpp"

#include <cstdlib>
#include <thread>

namespace {

// A request under way at the stalled server, then the stop, timed.
void stopStalledRequest(benchmark::State& state, void (*stop)()) {
    kiv::test::StalledServer server;
    ::setenv(kiv::rtApiBaseVariable, (server.baseUrl() + "v4/").c_str(), 1);
    kiv::trafficReader.guid = "bench";
    for (auto _ : state) {
        kiv::gf_startParkedTraffic();
        // The request is sent and waits for its reply (a stopped one before it ends first).
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        state.SetIterationTime(kiv::bench::secondsOf(stop));
        server.takeConnections(); // the listening queue stays short
    }
    kiv::gf_stopParkedTrafficAndWait();
}

void mainLoopStop(benchmark::State& state) { stopStalledRequest(state, kiv::gf_stopParkedTraffic); }
BENCHMARK(mainLoopStop)->UseManualTime()->Iterations(20)->Unit(benchmark::kMicrosecond);

void exitStop(benchmark::State& state) { stopStalledRequest(state, kiv::gf_stopParkedTrafficAndWait); }
BENCHMARK(exitStop)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    kiv::bench::BenchProgram program(argc, argv);
    if (!program.argumentsKnown()) return 1;
    kiv::gf_setParkAirport("EGLL", {51.4700, -0.4543}, 83);
    return program.run();
}
