#include "app/main_loop.hpp"

#include "aircraftdata/livery_matching.hpp"
#include "airfields/parking/park_airport.hpp"
#include "airfields/parking/parking_state.hpp"
#include "shared/exit_request.hpp"
#include "app/parking_work.hpp"
#include "app/startup.hpp"
#include "app/traffic_work.hpp"
#include "core/log.hpp"
#include "core/main_loop_state.hpp"
#include "core/parameters/parameter_table.hpp"
#include "core/time_of_week.hpp"
#include "platform/clock.hpp"
#include "platform/timer.hpp"
#include "shared/parking_controls.hpp"
#include "traffic/aircraft/traffic_radius.hpp"
#include "traffic/realtraffic/rt_api_client.hpp"
#include "traffic/realtraffic/traffic_handover.hpp"
#include "traffic/realtraffic/traffic_line.hpp"
#include "traffic/realtraffic/traffic_reader.hpp"
#include "traffic/simlink/sim_link_state.hpp"
#include "traffic/simlink/sim_queues.hpp"
#include "traffic/simlink/user_aircraft.hpp"
#include "ui/aircraft_requests.hpp"
#include "ui/commands.hpp"
#include "shared/control_values.hpp"
#include "ui/edit_boxes.hpp"
#include "shared/main_window.hpp"
#include "shared/status_line.hpp"
#include "ui/time_shift.hpp"

#include <chrono>
#include <new>

#include <fmt/format.h>

namespace kiv {

std::atomic<bool> flightNotRunning{false};
std::atomic<bool> parkingCollectPhase{false};

namespace {

using namespace std::chrono_literals;

constexpr auto passPeriod = 10ms;
constexpr int passesPerHousekeeping = 100;
// The simulator clock is followed only when it jumps by this much or more.
constexpr long long simClockJump_s = 30;

// Counts the passes of a pause down to the next housekeeping.
int pauseCountdown = passesPerHousekeeping;

// Logs "{name}: {what}" for an exception leaving a part of a pass, and lets it go on up.
template <class Work> void logAndRethrow(const char* name, Work&& work) {
    try {
        work();
    } catch (const std::bad_alloc& e) {
        gf_log(fmt::format("{}: {}", name, e.what()));
        throw;
    } catch (const std::exception& e) {
        gf_log(fmt::format("{}: {}", name, e.what()));
        throw;
    }
}

// The 1 ms timer resolution, withdrawn however the loop ends.
struct TimerResolution {
    TimerResolution() { platform::timeBeginPeriod(1); }
    ~TimerResolution() { platform::timeEndPeriod(1); }
    TimerResolution(const TimerResolution&) = delete;
    TimerResolution& operator=(const TimerResolution&) = delete;
};

void followSimClock() {
    if (!rtProfessional || !SIM_TIME.current) return;
    const long long simSeconds = simEpochSeconds.load();
    if (std::llabs(simSeconds - simTimeApplied.load()) >= simClockJump_s)
        // "Now" of the program follows the time shift; the shift itself is measured
        // against the wall clock.
        gf_setTimeShift(gf_simClockShiftMinutes(simSeconds, platform::utcSeconds()), false);
    simTimeApplied = simSeconds;
}

// The "Flush static" button: the static aircraft go, and only the initial load is kept
// up to the next start. The button, disabled by its click, is given back once the work is
// done, unless the park airport was left or a parking calculation holds the controls.
void flushStatics() {
    if (!flushStaticRequested.exchange(false)) return;
    lf_removeAllStaticAircraft();
    if (!INITIAL_LOAD_ONLY.current) {
        INITIAL_LOAD_ONLY.current = true;
        setCheck(INITIAL_LOAD_ONLY, true);
    }
    if (parkingActive && !parkingRunning) gf_enableControl(flushStaticButton, true);
}

void parkingPhaseOne() {
    parkingCollectPhase = true;
    gf_lockParkingControls();
    trafficReader.collectSeen.exchange(true);
}

void parkingPhaseTwo() {
    parkingCollectPhase = false;
    const bool optionChanged = ptOnlyChanged.load();
    gf_clearError();
    if (lf_adjustParkingAtParkAirport(optionChanged)) {
        ptOnlyChanged = false;
    } else if (!lf_parkingStepUnderWay()) {
        // No parking code took the controls over: they are given back here. A step under
        // way (an airport chosen or loading) gives them back when its placing ends.
        gf_unlockParkingControls();
    }
    reevaluateRequested = false;
}

// The work of every 60 seconds, with the 20-minute and 24-hour work inside it.
void everyMinute(int c) {
    mainWindow.minutesToRenewal = 20 - ((c / 60) % 20);
    gf_requestRedraw(controlsBand);
    if (c % 1200 != 0) return;
    gf_logUnmatched();
    if (parkingActive && (!INITIAL_LOAD_ONLY.current || RT_PARKTRAFFIC_ONLY.current) && !reevaluateRequested)
        reevaluateRequested = true;
    if (c % 86400 != 0) return;
    secondCounter = 0;
    gf_logLiveryMatchSummary();
    lf_trafficEveryDay();
}

} // namespace

int gf_simClockShiftMinutes(long long simSeconds, long long wallClockSeconds) {
    const long long minutes = (wallClockSeconds - simSeconds) / 60;
    if (minutes <= 0) return 0;
    return static_cast<int>(std::min<long long>(minutes, maxTimeShiftMinutes));
}

void lf_processRereadRequest() {
    if (!rereadRequested || parkingRunning) return;
    lf_rereadParkAirports();
    gf_enableControl(rereadButton, true);
    gf_enableControl(DESTINATION, true);
    rereadRequested = false;
}

void lf_everySecond() {
    if (flightNotRunning.exchange(false)) {
        gf_log(fmt::format("{} Flight resumed", gf_clockText()));
        gf_setMainLoopRunning(true);
    }
    gf_statusSecondTick();
    gf_updateLiveCounts();
    currentDaySlot = gf_nowDaySlot();
    followSimClock();
    ++secondCounter;
    flushStatics();
    lf_trafficEverySecond();
    lf_parkingEverySecond();
}

void lf_every30Seconds() {
    logAndRethrow("lf_every30Seconds", [] {
        // The flights refused at a lower matching depth are matched again.
        if (matchingDepthRaised.exchange(false)) gf_clearUnmatchedFlights();
        if (AUTO_RANGE.current) gf_applyAutoRange();
        if (readerError) {
            gf_showError("1001: RT error");
            gf_requestExit(ExitCode::systemError, 0);
        }
        const int c = secondCounter;
        if (c % 60 == 0) everyMinute(c);
    });
}

void lf_every15Seconds() {
    logAndRethrow("lf_every15Seconds", [] {
        if (reevaluateRequested) {
            if (!parkingCollectPhase)
                parkingPhaseOne();
            else
                parkingPhaseTwo();
        }
        if (secondCounter % 30 == 0) lf_every30Seconds();
    });
}

void lf_every5Seconds() {
    logAndRethrow("lf_every5Seconds", [] {
        gf_updateReaderLights();
        {
            const LatLon user = gf_userAircraftPosition().position;
            const std::lock_guard lock(trafficReader.boxMutex);
            trafficReader.referencePos = user;
        }
        gf_updateQueryBox();
        lf_keepReservedStandFree();
        lf_processRereadRequest();
        if (secondCounter % 15 == 0) lf_every15Seconds();
    });
}

void lf_workSimNotRunning() {
    logAndRethrow("lf_workSimNotRunning", [] {
        if (!flightNotRunning) {
            gf_setMainLoopRunning(false);
            flightNotRunning = true;
            pauseCountdown = passesPerHousekeeping;
            {
                const std::lock_guard lock(simConnectMutex);
                positionBufferA.clear();
                positionBufferB.clear();
            }
            gf_log(fmt::format("{} Flight not running", gf_clockText()));
        }
        lf_trafficPassWithoutFlight();
        if (--pauseCountdown > 0) return;
        lf_processRereadRequest();
        gf_updateQueryBox();
        pauseCountdown = passesPerHousekeeping;
        gf_updateLiveCounts();
        currentDaySlot = gf_nowDaySlot();
    });
}

bool lf_workSKVN() {
    bool goOn = true;
    logAndRethrow("lf_workSKVN", [&goOn] {
        lf_finishParkedTrafficRequest();
        if (!simRunning) {
            lf_workSimNotRunning();
            goOn = !gf_exitRequested();
            return;
        }
        lf_trafficPass();
        lf_takeParkAirportAnswers();
        bool tick = true;
        if (!secondTickPending.compare_exchange_strong(tick, false)) return;
        lf_everySecond();
        if (gf_exitRequested()) {
            goOn = false;
            return;
        }
        const int c = secondCounter;
        if (c % 15 == 0) {
            lf_every5Seconds();
            return;
        }
        if (c % 16 == 0 && !parkingCollectPhase) lf_checkParkAirport(false);
        if (c % 61 == 0) lf_removeStaticTwins();
    });
    return goOn;
}

void mainLoop() {
    try {
        lf_checkParkAirport(true);
        gf_updateReaderLights();
        secondCounter = 0;
        auto next = platform::clock().steadyNow() + passPeriod;
        currentDaySlot = gf_nowDaySlot();
        gf_setMainLoopRunning(true);
        const TimerResolution resolution;
        while (lf_workSKVN()) {
            const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - platform::clock().steadyNow());
            if (wait >= 1ms) platform::clock().sleepFor(next - platform::clock().steadyNow());
            if (secondTickPending) next = platform::clock().steadyNow();
            next += passPeriod;
        }
    } catch (...) {
        gf_reportException("mainLoop");
    }
    gf_setMainLoopRunning(false);
}

} // namespace kiv
