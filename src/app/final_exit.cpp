#include "app/final_exit.hpp"

#include "aircraftdata/livery_list_file.hpp"
#include "aircraftdata/livery_matching.hpp"
#include "airfields/parking/park_airport.hpp"
#include "airfields/parking/park_airport_choice.hpp"
#include "shared/exit_request.hpp"
#include "app/main_loop.hpp"
#include "app/parking_work.hpp"
#include "app/session_reset.hpp"
#include "app/startup.hpp"
#include "app/traffic_work.hpp"
#include "core/log.hpp"
#include "core/main_loop_state.hpp"
#include "core/parameters/parameter_file.hpp"
#include "core/parameters/parameter_table.hpp"
#include "core/sim_install.hpp"
#include "core/strings.hpp"
#include "core/version.hpp"
#include "platform/clock.hpp"
#include "traffic/aircraft/traffic_radius.hpp"
#include "traffic/realtraffic/rt_api_client.hpp"
#include "traffic/simlink/flight_plans.hpp"
#include "traffic/simlink/sim_link.hpp"
#include "traffic/simlink/sim_link_state.hpp"
#include "traffic/simlink/sim_queues.hpp"
#include "ui/aircraft_requests.hpp"
#include "ui/commands.hpp"
#include "shared/main_window.hpp"
#include "shared/status_line.hpp"
#include "ui/time_shift.hpp"

#include <string_view>

#include <fmt/format.h>

namespace kiv {

namespace {

void waitSeconds(double seconds) {
    platform::clock().sleepFor(std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::duration<double>(seconds)));
}

bool isRestart(ExitCode code) { return code == ExitCode::restart || code == ExitCode::restartIpp; }

void postToMainWindow(platform::UINT message) {
    if (const platform::HWND window = mainWindow.windowHandle.load()) platform::PostMessage(window, message, 0, 0);
}

// What a final exit keeps or forgets of the user's settings.
void settleSettingsForFinalExit() {
    restarting = false;
    lf_storeStringParameter(DESTINATION, "");
    lf_storeStringParameter(BLOCK_CALLSIGN, "");
    timeShiftActive = false;
    if (!KEEP_SIM_TIME_PAR.current) {
        SIM_TIME.current = false;
        gf_saveBoolParameter(SIM_TIME);
        lf_resetTimeShift();
    } else if (SIM_TIME.current) {
        lf_resetTimeShift();
    }
}

// The bounds of the waits of an exit. The worker (start-up, session start, main loop) ends
// on the exit flags: its longest step is a request to a service in progress.
constexpr std::chrono::seconds workerEndLimit{45};
constexpr std::chrono::seconds creationAnswerLimit{5};
constexpr std::chrono::seconds removalFlushLimit{3};

// How an exit ends after its steps.
enum class ExitEnd {
    restart,   // the next start-up runs in this process
    finalExit, // the program ends
    stuck,     // a thread did not stop in time: the program ends, nothing is reset beside it
    takenOver, // a newer exit request ended a restart's count-down and carries on
};

// A thread that did not stop within its bound: the program ends without resetting or
// restarting beside it, and its end does not pass for a success.
ExitEnd endBesideRunningThread(std::string_view what) {
    gf_logMarked(fmt::format("FinalExit: {} has not stopped, {} ends", what, productTag));
    exitCode = ExitCode::systemError;
    settleSettingsForFinalExit();
    return ExitEnd::stuck;
}

// The removals queued for the simulator are sent by the SimConnect thread at its next frame.
void waitForRemovalsSent() {
    platform::sleepUnlessStopped(
        removalFlushLimit,
        [] {
            const std::lock_guard lock(simConnectMutex);
            return removalQueue.empty() || simConnectHandle.load() == nullptr;
        },
        std::chrono::milliseconds(10));
}

// Stops every thread of the session in turn, each wait bounded: the worker with the main
// loop, the readers, then (after the injected aircraft were removed) the SimConnect thread.
ExitEnd stopSession(ExitCode code) {
    if (!gf_waitForStartUpWorkerEnd(workerEndLimit)) return endBesideRunningThread("the start-up worker");
    if (gf_endRtSession() == RtSessionEnd::readersRunning) return endBesideRunningThread("a RealTraffic reader");
    lf_queueInjectedRemovals();
    if (!lf_removeAnsweredCreations(creationAnswerLimit))
        gf_logMarked("FinalExit: creations sent to the simulator were not all answered");
    waitSeconds(1);
    waitForRemovalsSent();
    if (code == ExitCode::systemError) {
        waitSeconds(5);
    } else if (code == ExitCode::userClosedSim) {
        gf_log(fmt::format("User closed {}", productTag));
        userClosed = true;
    }
    gf_stopSimConnectThread();
    lf_trafficSessionEnd();
    gf_removeFlightPlanFolder();
    return isRestart(code) ? ExitEnd::restart : ExitEnd::finalExit;
}

// The steps of an exit up to the decision between a restart and the end. `handedOver` is
// set once this exit has cleared exitInProgress, from where a newer request may start an
// exit of its own.
ExitEnd runExit(std::int32_t delaySeconds, bool& handedOver) {
    const ExitCode code = exitCode.load();
    gf_log(fmt::format("Exiting: {}", gf_exitCodeName(code)));
    if (code == ExitCode::restart) gf_showStatus("Prepare for a restart ...", true);
    const ExitEnd stopped = stopSession(code);
    if (stopped == ExitEnd::stuck) return stopped;
    if (stopped == ExitEnd::finalExit) {
        settleSettingsForFinalExit();
        gf_logLiveryMatchSummary();
        gf_logUnmatched();
        lf_releaseParkAirport();
        lf_stopAirportFileTransfers();
        lf_trafficFinalExit();
        return stopped;
    }
    restarting = true;
    if (SIM_TIME.current) lf_resetTimeShift();
    lf_releaseParkAirport();
    gf_resetSessionState();
    lf_resetRunTimeState();
    // From here a newer request may start an exit of its own. The code goes back first: a
    // request right after the flag is given back sets its own code, which must stay.
    handedOver = true;
    exitCode = ExitCode::notYetSet;
    exitInProgress = false;
    return lf_restartCountdown(delaySeconds) ? ExitEnd::restart : ExitEnd::takenOver;
}

// After a failure inside the exit: reports it and ends the program, unless a newer exit
// request has taken over (it then carries out its own exit).
void endAfterFailure(bool handedOver) {
    const bool ownsExit = !handedOver || !exitInProgress.exchange(true);
    try {
        gf_reportException("FinalExit"); // its request for code 5 is ignored: an exit is in progress
    } catch (...) {
    }
    if (!ownsExit) return;
    // The program ends on a failure: its process must not report success.
    exitCode = ExitCode::systemError;
    restarting = false;
    postToMainWindow(WM_APP_FINAL_EXIT);
}

} // namespace

void lf_resetTimeShift() {
    for (IntTbParameter* box : {&TIME_SHIFT_DAYS, &TIME_SHIFT_HOURS, &TIME_SHIFT_MINS}) {
        box->setValueClamped(0);
        gf_saveIntParameter(*box);
    }
}

void lf_resetRunTimeState() {
    gf_clearError();
    if (liveryTablesResetRequested.exchange(false)) gf_clearLiveryTables();
    gf_resetRtClients();
    if (exitCode.load() == ExitCode::restart) {
        for (BoolParameter* scan : {&SCAN_LIVERIES, &SCAN_AIRPORTS}) {
            scan->current = false;
            gf_saveBoolParameter(*scan);
        }
    }
    dialogParent = nullptr;
    readerError = false;
    userClosed = false;
    flightNotRunning = false;
    rtProfessional = false;
    gf_setUserAircraftPosition({});
    reevaluateRequested = false;
    secondCounter = 0;
    parkingCollectPhase = false;
    blockCallsignRequested = false;
    navLightsRequested = false;
    maxLiveRequested = false;
    injectedRemovalRequested = false;
    gf_forgetStockAirportsPath();
    gf_resetSimLink();
    gf_setTrafficRadius(LATERAL_RANGE.current);
    mainWindow.resetDisplayValues();
}

bool lf_restartCountdown(std::int32_t seconds) {
    if (seconds == 0) return true;
    gf_log(fmt::format("Restarting after {} seconds\n\n\n\n\n", seconds));
    for (std::int32_t i = 0; i < seconds; ++i) {
        if (gf_exitRequested()) return false;
        gf_showStatus(fmt::format("Restarting after {} second{}", seconds - i, gf_pluralSuffix(seconds - i)), false);
        waitSeconds(1);
    }
    return !gf_exitRequested();
}

void FinalExit(std::int32_t delaySeconds) {
    bool handedOver = false;
    try {
        switch (runExit(delaySeconds, handedOver)) {
        case ExitEnd::restart:
            // exitInProgress was cleared before the count-down; clearing it again here would
            // drop the flag of a request that arrived just after the count-down.
            postToMainWindow(WM_APP_START_WORKER);
            break;
        case ExitEnd::finalExit:
            exitInProgress = false;
            postToMainWindow(WM_APP_FINAL_EXIT);
            break;
        case ExitEnd::stuck:
            // exitInProgress stays set: no other exit runs beside the thread that is stuck.
            postToMainWindow(WM_APP_FINAL_EXIT);
            break;
        case ExitEnd::takenOver: break;
        }
    } catch (...) {
        // Whatever failed, the program must still end.
        endAfterFailure(handedOver);
    }
}

} // namespace kiv
