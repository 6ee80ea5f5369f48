// Choosing the livery of a live flight against an index of 30,000 liveries: the goal is
// a few microseconds per flight, independent of the size of the index.
//   registration:   the flight's registration has a title
//   airlineModel:   the airline has liveries of the model
//   similarModel:   only a similar model of the airline has liveries
//   anyAirline:     a light aircraft of an airline without liveries, down to any airline
//   noLivery:       a heavy flight that finds nothing at any step

#include "bench_program.hpp"
#include "aircraftdata/dbase.hpp"
#include "aircraftdata/livery_data.hpp"
#include "aircraftdata/livery_index.hpp"
#include "aircraftdata/livery_matching.hpp"
#include "aircraftdata/regcode_files.hpp"
#include "aircraftdata/similar_models.hpp"
#include "core/parameters/parameter_table.hpp"
#include "support/livery_files.hpp"

#include <tuple>

namespace {

constexpr std::size_t liveryCount = 30000;

kiv::DbaseTables benchDbase() {
    kiv::DbaseTables tables;
    tables.largeModelSet = {"A319", "A320", "A321", "B737", "B738", "B739", "B752", "E190", "E195"};
    tables.heavyModelSet = {"A332", "A333", "A343", "A346", "A359", "A388", "B744",
                            "B748", "B763", "B772", "B77W", "B788", "B789", "A35K"};
    tables.buzjetModelSet = {"C56X", "CL60", "GLF5"};
    tables.rotorcraftModelSet = {"EC35", "B06"};
    tables.similarGroups = {{"A318", "A319", "A320", "A321"}, {"B737", "B738", "B739"},
                            {"A332", "A333", "A359"}, {"B772", "B77W", "B788", "B789"}};
    return tables;
}

void buildIndex() {
    kiv::gf_installDbaseTables(benchDbase());
    kiv::scannedLiveries.clear();
    for (kiv::LiveryData& livery : kiv::test::syntheticLiveries(liveryCount))
        kiv::scannedLiveries.push_back(std::move(livery));
    kiv::scannedLiveries.sort([](const kiv::LiveryData& a, const kiv::LiveryData& b) {
        return std::tie(a.airline, a.model, a.title) < std::tie(b.airline, b.model, b.title);
    });
    kiv::lf_buildLiveryIndex();
    kiv::lf_splitPaxCargo();
    kiv::lf_buildModelIndex();
    kiv::lf_buildSimilarModels();
    for (const kiv::LiveryData& livery : kiv::scannedLiveries) {
        const std::string_view title = kiv::gf_findLiveryTitle(livery.title);
        kiv::regcodeLiveries.emplace(livery.atcId, title);
        if (kiv::specialLiveries.size() < 2000 && livery.title.back() == '7') {
            kiv::specialLiveries.push_back(title);
            kiv::specialLiveryTitles.insert(title);
        }
    }
    kiv::LOG.current = false;
}

// A flight with the first airline and model of the index, or the given ones.
kiv::AircraftIdentity flight(std::string airline, std::string type, std::string registration) {
    kiv::FlightInfo info;
    info.callsign = airline + "1";
    info.airline = std::move(airline);
    info.type = std::move(type);
    info.registration = std::move(registration);
    return kiv::gf_makeAircraftIdentity(info);
}

void match(benchmark::State& state, const kiv::AircraftIdentity& identity) {
    for (auto _ : state) {
        kiv::AircraftIdentity copy = identity;
        kiv::findLiveLivery(copy);
        benchmark::DoNotOptimize(copy.liveryTitle);
    }
}

const kiv::LiveryData& firstOf(std::string_view model) {
    for (const kiv::LiveryData& livery : kiv::scannedLiveries)
        if (livery.model == model && !livery.cargo) return livery;
    return kiv::scannedLiveries.front();
}

void registration(benchmark::State& state) { match(state, flight("XXX", "A320", kiv::test::syntheticRegistration(1234))); }
void airlineModel(benchmark::State& state) { match(state, flight(firstOf("B738").airline, "B738", "D-XYZZ")); }
void similarModel(benchmark::State& state) { match(state, flight(firstOf("B738").airline, "B737", "D-XYZZ")); }
void anyAirline(benchmark::State& state) { match(state, flight("QQQ", "C172", "D-XYZZ")); }
void noLivery(benchmark::State& state) { match(state, flight("QQQ", "A35K", "D-XYZZ")); }

BENCHMARK(registration)->Unit(benchmark::kMicrosecond);
BENCHMARK(airlineModel)->Unit(benchmark::kMicrosecond);
BENCHMARK(similarModel)->Unit(benchmark::kMicrosecond);
BENCHMARK(anyAirline)->Unit(benchmark::kMicrosecond);
BENCHMARK(noLivery)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    kiv::bench::BenchProgram program(argc, argv);
    if (!program.argumentsKnown()) return 1;
    buildIndex();
    return program.run();
}
