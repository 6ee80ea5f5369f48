// What a download server that misbehaves costs the user, in seconds of the main loop, which
// runs its passes every 10 ms here as in the program:
//   gateFlight/<server>/<place>: a session start on the ground at an airport whose file is
//       only on the server (one airport, or between two such neighbours), with a server that
//       takes the request and never answers, or one that answers at once. The figure is the
//       time until a flight standing at its gate is created (goal: about 10 s at most), and
//       whether it starts on its stand (it does with a server that answers).
//   tricklingStockFile: approaching a listed airport whose file is only on a server that
//       sends it at 20 bytes a second, with the checks every 16 s. The figure is the time
//       from "in sight" until the airport is left with its failure (goal: about 150 s at
//       most); it runs for as long, so it is one iteration.

#include "airfields/airportfiles/apf_locations.hpp"
#include "airfields/parking/park_airport.hpp"
#include "airfields/parking/park_airport_choice.hpp"
#include "airfields/parking/park_airport_list.hpp"
#include "airfields/parking/park_apf_loading.hpp"
#include "airfields/scenery/airport_table.hpp"
#include "bench_program.hpp"
#include "core/downloader.hpp"
#include "core/main_loop_state.hpp"
#include "core/parameters/parameter_table.hpp"
#include "core/program_folders.hpp"
#include "platform/files.hpp"
#include "support/airport_files.hpp"
#include "support/live_traffic.hpp"
#include "support/sandbox.hpp"
#include "support/standin_server.hpp"
#include "traffic/aircraft/aircraft_records.hpp"
#include "traffic/aircraft/live_lifecycle.hpp"
#include "traffic/aircraft/live_traffic_state.hpp"
#include "traffic/simlink/user_aircraft.hpp"

#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include <fmt/format.h>

namespace {

using namespace kiv;

const LatLon egelsbach{49.9614, 8.6436};
constexpr auto passInterval = std::chrono::milliseconds(10);
constexpr int passesPerCheck = 1600; // 16 s

void userAt(LatLon position, bool onGround, double heightFt) {
    test::placeUserAircraft(position, onGround, heightFt);
    mainUserBlock.latitude = position.lat;
    mainUserBlock.longitude = position.lon;
}

// A flight standing at Egelsbach's apron: three reports of the same spot, 10 s apart.
void reportGateFlight() {
    AircraftIdentity identity;
    identity.callsign = "DLH1";
    identity.registration = "D-AIZZ";
    identity.type = "A320";
    identity.hexid = 0x400001;
    identity.category = AircraftCategory::large;
    std::vector<PositionSample> samples(3);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        PositionSample& s = samples[i];
        s.latitude = egelsbach.lat;
        s.longitude = egelsbach.lon;
        s.stopped = true;
        s.altitude = 386;
        s.dueTick = gf_tick() + 1000 * static_cast<std::int32_t>(i);
    }
    liveAcList.emplace_back(samples.front(), identity, 1700000000);
    liveAcList.back().samples.assign(samples.begin(), samples.end());
}

// Main-loop passes every 10 ms, the park-airport check every 16 s, until `done` holds;
// the seconds they took.
double passUntil(const std::function<bool()>& done) {
    const auto start = std::chrono::steady_clock::now();
    for (int pass = 1; !done(); ++pass) {
        std::this_thread::sleep_for(passInterval);
        ++mainLoopPassCount;
        if (pass % passesPerCheck == 0) gf_checkForParkAirportUpdates(false);
        gf_takeParkAirportAnswers();
        for (LiveAircraft& aircraft : liveAcList)
            if (aircraft.lifeState == LifeState::buffered) updateLiveAc(aircraft);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void endIteration() {
    gf_resetParkedAircraft();
    gf_forgetStockProbe();
    gf_stopNeighbourComparisonAndWait();
    liveAcList.clear();
}

const test::Sandbox* sandbox = nullptr;

std::string stockFile(const std::string& name, LatLon stand) {
    const std::string parkpos = fmt::format("<parkpos id=\"S1\" latitude=\"{}\" longitude=\"{}\" radius=\"20\"/>",
                                            stand.lat, stand.lon);
    return test::airportFileXml({{"airport_name", name}, {"altitude", "386"}}, parkpos);
}

void gateFlight(benchmark::State& state, bool serverAnswers, LatLon user) {
    std::optional<test::ServedDownloads> served;
    std::optional<test::StalledServer> stalled;
    std::optional<test::ScopedEnvironment> stalling;
    if (serverAnswers) {
        served.emplace(sandbox->root());
        served->serve("P3D/archive/stock/EDFE.xml", stockFile("Egelsbach", egelsbach));
        served->serve("P3D/archive/stock/EDDF.xml", stockFile("Frankfurt", {50.0333, 8.5706}));
    } else {
        stalled.emplace();
        stalling.emplace(downloadBaseVariable, stalled->baseUrl() + "downloads/");
    }
    test::installLiveTrafficData();
    for (auto _ : state) {
        userAt(user, true, 0);
        gf_checkForParkAirportUpdates(true);
        reportGateFlight();
        const double seconds = passUntil([] { return liveAcList.front().lifeState != LifeState::buffered; });
        state.SetIterationTime(seconds);
        state.counters["wait_s"] = seconds;
        state.counters["on_stand"] = liveAcList.front().motionState == MotionState::parked ? 1 : 0;
        endIteration();
        if (stalled) stalled->takeConnections(); // its queue of connections stays short
    }
}

const LatLon nearEgelsbach{egelsbach.lat - 0.0030, egelsbach.lon};
// 2.2 nm from Egelsbach, 2.9 nm from Frankfurt, whose files are both only on the server.
const LatLon betweenNeighbours{49.9930, 8.6140};

BENCHMARK_CAPTURE(gateFlight, stalled/oneAirport, false, nearEgelsbach)
    ->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(gateFlight, stalled/twoNeighbours, false, betweenNeighbours)
    ->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(gateFlight, answering/oneAirport, true, nearEgelsbach)
    ->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(gateFlight, answering/twoNeighbours, true, betweenNeighbours)
    ->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

void tricklingStockFile(benchmark::State& state) {
    const test::CannedServer trickle("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n<",
                                     std::chrono::milliseconds(50));
    const test::ScopedEnvironment base(downloadBaseVariable, trickle.baseUrl() + "downloads/");
    for (auto _ : state) {
        userAt({egelsbach.lat + 10.0 / 60.0, egelsbach.lon}, false, 3000);
        gf_checkForParkAirportUpdates(false);
        const double seconds = passUntil([] { return currentParkAirport.code.empty(); });
        state.SetIterationTime(seconds);
        state.counters["to_failure_s"] = seconds;
        endIteration();
    }
}
BENCHMARK(tricklingStockFile)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv) {
    kiv::bench::BenchProgram program(argc, argv);
    if (!program.argumentsKnown()) return 1;
    sandbox = &program.box();
    kiv::platform::createDirectories(kiv::inputFolder);
    kiv::lf_createFolders();
    program.box().writeFile(kiv::airportsTableFile,
                            kiv::test::airportTableXml({{"EDDF", "FRA", 50.0333, 8.5706, 364},
                                                        {"EDFE", "", 49.9614, 8.6436, 386}}));
    kiv::gf_readAirportTable();
    program.box().writeFile(kiv::myParkAirportsFile, "EDFE\r\n");
    kiv::lf_readMyParkAirports();
    kiv::AIRPORT_RANGE.current = 20;
    kiv::AIRPORT_HEIGHT.current = 18000;
    return program.run();
}
