// The motion of one live aircraft: one tick of movement (moveOneTick) in each phase, and
// the motion step (nextPosMain) on the ground with turns, in the air, and on a take-off
// run. The goal is well under 1 us per aircraft and tick, so that 300 aircraft take a small
// share of the 10 ms pass; the motion step runs only once per reported point.

#include "bench_program.hpp"
#include "support/motion_fixture.hpp"
#include "traffic/aircraft/live_traffic_state.hpp"
#include "traffic/motion/motion_driver.hpp"

#include <cmath>

namespace {

using namespace kiv;
using test::airSample;
using test::groundSample;
using test::offsetPos;

constexpr LatLon home{50.0379, 8.5622};
constexpr std::int32_t start = 100000;

// A track of n points every 300 ticks: on the ground zig-zagging by 40 degrees every 60 m,
// in the air straight on.
std::vector<PositionSample> track(bool ground, int n, std::int32_t firstDue) {
    std::vector<PositionSample> points;
    LatLon at = home;
    for (int i = 0; i < n; ++i) {
        const std::int32_t due = firstDue + i * 300;
        points.push_back(ground ? groundSample(at, 15, due) : airSample(at, 5000, 250, -500, due));
        at = ground ? offsetPos(at, i % 2 ? 20 : 340, 60) : offsetPos(at, 90, 250 * 1852.0 / 1200);
    }
    return points;
}

LiveAircraft aircraftOn(bool ground, MotionState state, int n = 2) {
    return test::placedAircraft(test::motionIdentity(AircraftCategory::large), track(ground, n, start), ground, state);
}

void moveOneTickTaxi(benchmark::State& state) {
    LiveAircraft ac = aircraftOn(true, MotionState::taxi);
    ac.turnOnSpot = true;
    ac.targetCourse = 1.0;
    ac.latitudeStep = 1e-7;
    for (auto _ : state) moveOneTick(ac);
    benchmark::DoNotOptimize(ac.latitude);
}
BENCHMARK(moveOneTickTaxi);

void moveOneTickCurve(benchmark::State& state) {
    LiveAircraft ac = aircraftOn(true, MotionState::taxi);
    ac.curve = {home.lat, home.lon, 0, 100, 60, 1, 0, 50};
    ac.curveParamStep = 1e-9;
    for (auto _ : state) moveOneTick(ac);
    benchmark::DoNotOptimize(ac.latitude);
}
BENCHMARK(moveOneTickCurve);

void moveOneTickAir(benchmark::State& state) {
    LiveAircraft ac = aircraftOn(false, MotionState::airborne);
    ac.headingStep = 1e-6;
    ac.pitchStep = 1e-9;
    ac.climbStep = -0.01;
    ac.latitudeStep = 1e-7;
    for (auto _ : state) moveOneTick(ac);
    benchmark::DoNotOptimize(ac.altitude);
}
BENCHMARK(moveOneTickAir);

void moveOneTickClimbOut(benchmark::State& state) {
    LiveAircraft ac = aircraftOn(false, MotionState::takeOff);
    ac.climbStep = 0.3;
    ac.heightAboveGround = 500; // the climb-out never ends
    for (auto _ : state) moveOneTick(ac);
    benchmark::DoNotOptimize(ac.altitude);
}
BENCHMARK(moveOneTickClimbOut);

void moveOneTickFlare(benchmark::State& state) {
    LiveAircraft ac = aircraftOn(false, MotionState::airborne);
    ac.approach = true;
    ac.heightAboveGround = 15;
    for (auto _ : state) moveOneTick(ac);
    benchmark::DoNotOptimize(ac.pitch);
}
BENCHMARK(moveOneTickFlare);

// The motion step over a long track; refilled (outside the timing) when it runs short.
void nextPosMainOn(benchmark::State& state, bool ground, bool takeOffRun) {
    constexpr int points = 4096;
    LiveAircraft ac = aircraftOn(ground, MotionState::taxi, points);
    ac.motionState = ground ? MotionState::taxi : MotionState::airborne;
    ac.takeOffRun = takeOffRun;
    ac.heightAboveGround = ground ? 0 : 4600;
    for (auto _ : state) {
        if (ac.samples.size() < 8 || ac.lifeState != LifeState::inSim) {
            state.PauseTiming();
            ac = aircraftOn(ground, MotionState::taxi, points);
            ac.motionState = ground ? MotionState::taxi : MotionState::airborne;
            ac.takeOffRun = takeOffRun;
            ac.heightAboveGround = ground ? 0 : 4600;
            test::takeEventTexts();
            state.ResumeTiming();
        }
        test::setNow(ac.samples.front().dueTick);
        nextPosMain(ac);
    }
    test::takeEventTexts();
}
void nextPosMainTaxiTurns(benchmark::State& state) { nextPosMainOn(state, true, false); }
void nextPosMainTakeOffRun(benchmark::State& state) { nextPosMainOn(state, true, true); }
void nextPosMainAir(benchmark::State& state) { nextPosMainOn(state, false, false); }
BENCHMARK(nextPosMainTaxiTurns);
BENCHMARK(nextPosMainTakeOffRun);
BENCHMARK(nextPosMainAir);

} // namespace

int main(int argc, char** argv) {
    kiv::bench::BenchProgram program(argc, argv);
    if (!program.argumentsKnown()) return 1;
    return program.run();
}
