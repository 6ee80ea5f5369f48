// The learned search of the static parking for an airport of 300 stands with a year of
// learned occupations: up to 48 sweeps over the stands and their options, the work of one
// main-loop pass.

#include "airfields/parking/park_position.hpp"
#include "airfields/parking/parking_calculation.hpp"
#include "airfields/parking/parking_lists.hpp"
#include "airfields/parking/stand_index.hpp"
#include "bench_program.hpp"
#include "core/parameters/parameter_table.hpp"

namespace {

constexpr int standCount = 300;
constexpr int aircraftPerStandAndDay = 15;

// Each stand: every weekday 15 airframes, each seen for two half-hours; the stands ahead
// spread over the day.
void yearOfOccupations() {
    kiv::parkPositions.clear();
    for (int s = 0; s < standCount; ++s) {
        std::vector<kiv::ParkPosOption> options;
        for (int day = 1; day <= 7; ++day)
            for (int a = 0; a < aircraftPerStandAndDay; ++a) {
                kiv::ParkPosOption option;
                option.airline = "KLM";
                option.type = "B738";
                option.registration = "PH-" + std::to_string(s) + "-" + std::to_string(a);
                option.callsign = "KLM" + std::to_string(s * 100 + a);
                // Every fifth stand is used only in the afternoon of Wednesday: a search at
                // Wednesday noon never finds it and sweeps its whole window.
                const int slot = s % 5 == 0 ? 25 + (a % 22) : (s * 7 + a * 3) % 47;
                if (s % 5 == 0 && day != 3) continue;
                option.halfHours.set(static_cast<std::size_t>(slot)).set(static_cast<std::size_t>(slot + 1));
                option.day = day;
                options.push_back(std::move(option));
            }
        kiv::parkPositions.emplace_back("S" + std::to_string(s), std::move(options), 50.04 + s * 4e-4, 8.56, 1.0, 30,
                                        false, false, false);
        kiv::parkPositions.back().standId = s + 1;
    }
    kiv::gf_publishStands();
}

void freshCalculation() {
    kiv::parkCandidates.clear();
    for (kiv::ParkPosition& stand : kiv::parkPositions) {
        stand.taken = stand.blocked = stand.reserved = false;
        std::int32_t seq = 0;
        for (kiv::ParkPosOption& option : stand.options) option.seq = ++seq;
    }
}

void learnedSearch(benchmark::State& state) {
    kiv::MAX_FIT.current = 47;
    kiv::PARK_SOFT.current = false;
    kiv::WEEK.current = false;
    const std::int64_t wanted = state.range(0);
    const kiv::DaySlot noon = kiv::makeDaySlot(3, 24);
    for (auto _ : state) {
        state.PauseTiming();
        freshCalculation();
        state.ResumeTiming();
        kiv::lf_searchRealThenSoft(noon, wanted, 0);
        benchmark::DoNotOptimize(kiv::parkCandidates.data());
    }
    state.counters["candidates"] = static_cast<double>(kiv::parkCandidates.size());
    state.counters["sweeps"] = kiv::realFit + 1;
}
BENCHMARK(learnedSearch)->Arg(90)->Arg(240)->Arg(300)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    kiv::bench::BenchProgram program(argc, argv);
    if (!program.argumentsKnown()) return 1;
    yearOfOccupations();
    return program.run();
}
