#include "app/session.hpp"

#include "aircraftdata/livery_matching.hpp"
#include "core/geodesy.hpp"
#include "shared/exit_request.hpp"
#include "app/main_loop.hpp"
#include "app/traffic_work.hpp"
#include "core/log.hpp"
#include "core/main_loop_state.hpp"
#include "core/parameters/parameter_file.hpp"
#include "core/parameters/parameter_table.hpp"
#include "core/time_of_week.hpp"
#include "platform/clock.hpp"
#include "traffic/realtraffic/rt_api_client.hpp"
#include "traffic/realtraffic/rt_rows.hpp"
#include "traffic/realtraffic/traffic_handover.hpp"
#include "traffic/realtraffic/traffic_line.hpp"
#include "traffic/realtraffic/traffic_reader.hpp"
#include "traffic/simlink/sim_link.hpp"
#include "traffic/simlink/sim_link_state.hpp"
#include "traffic/simlink/sim_queues.hpp"
#include "traffic/simlink/user_aircraft.hpp"
#include "ui/commands.hpp"
#include "shared/control_values.hpp"
#include "shared/main_window.hpp"
#include "shared/status_line.hpp"
#include "ui/time_shift.hpp"

#include <exception>
#include <functional>
#include <thread>

namespace kiv {

namespace {

using std::chrono::milliseconds;

// The bounded waits of the start: for the session's GUID, for the first weather, for
// the first traffic, and for the history that the Traffic Reader hands over first.
constexpr int guidWaitSteps = 10;
constexpr int qnhWaitSteps = 10;
constexpr milliseconds guidWaitStep{300};
constexpr milliseconds qnhWaitStep{300};
constexpr milliseconds firstTrafficWait{15000};
constexpr milliseconds historyWait{20000};

// Sleeps, ending early when an exit is asked for; true when it was.
bool pauseOrExit(milliseconds duration) {
    return platform::sleepUnlessStopped(duration, gf_exitRequested, milliseconds(10));
}

// The user position counts as unset while the simulator link holds its first values.
LatLon userPosition(const UserAircraftBlock& block) { return {block.latitude, block.longitude}; }

void takeUserAircraft(const UserAircraftBlock& block) {
    gf_setUserAircraftPosition({userPosition(block), block.altitude});
}

// A reader thread counts as running from before it starts: the exit's check that it has
// stopped then never misses a thread that has not reached its body yet.
void startReader(RtApiClient& client, void (*body)()) {
    client.stopRequested = false;
    client.loopRunning = true;
    try {
        std::thread(body).detach();
    } catch (...) {
        client.loopRunning = false;
        throw;
    }
}

void clearSessionDisplay() {
    mainWindow.rtAuthenticated = false;
    gf_requestRedraw(infoBand);
    mainWindow.simConnected = false;
    gf_requestRedraw(infoBand);
}

// A standard account replays no past traffic: no time shift, no kept simulator time.
// Disabling the time-shift controls also clears the window's time-shift flag and repaints,
// which greys the time-shift captions.
void settleTimeShiftForAccount() {
    lf_enableTimeShiftControls(rtProfessional);
    if (rtProfessional) return;
    gf_setTimeShift(0, true);
    if (KEEP_SIM_TIME_PAR.current) {
        KEEP_SIM_TIME_PAR.current = false;
        gf_saveBoolParameter(KEEP_SIM_TIME_PAR);
        setCheck(KEEP_SIM_TIME_PAR, false);
    }
}

void waitForWeather() {
    for (int step = 0; step < guidWaitSteps && weatherReader.guid.empty(); ++step)
        if (pauseOrExit(guidWaitStep)) return;
    if (gf_exitRequested()) return;
    startReader(weatherReader, gf_weatherReader);
    for (int step = 0; step < qnhWaitSteps && mainWindow.qnh == 0; ++step) {
        if (pauseOrExit(qnhWaitStep)) return;
        lf_processRereadRequest();
    }
}

// The Traffic Reader filters its first rows against the user position: it is set before
// the reader starts.
void startTraffic() {
    {
        const std::lock_guard lock(trafficReader.boxMutex);
        trafficReader.referencePos = gf_userAircraftPosition().position;
    }
    startReader(trafficReader, gf_trafficReader);
}

void waitForFirstTraffic() {
    const bool arrived = platform::sleepUnlessStopped(
        firstTrafficWait, [] { return gf_exitRequested() || gf_serviceSeconds(trafficReader.dataTime).value_or(0) != 0; },
        milliseconds(100));
    if (!arrived) gf_log("No traffic in this region?");
}

// The history goes into the live list from the reader's thread; the main loop owns that
// list from its first pass on. From here the reader drops what history is left. An exit
// request ends the wait: the session start then ends without a main loop.
void closeHistoryHandOver() {
    if (!gf_waitForHistoryHandOver(historyWait, gf_exitRequested) && !gf_exitRequested())
        gf_logMarked("the traffic history was not handed over in time, the rest is dropped");
    gf_setMainLoopStarted(true);
}

void startSession() {
    lf_trafficSessionStart();
    gf_initSimConnect(P3D_VERSION.current);
    gf_startSimConnectThread();
    if (!lf_waitForSimulator() || gf_exitRequested()) return;
    mainWindow.rtNotStarted = false;
    gf_requestRedraw(infoBand);
    if (gf_exitRequested()) return;
    gf_setMainLoopRunning(false);
    gf_setMainLoopStarted(false);
    gf_updateQueryBox();
    gf_authenticateRt();
    mainWindow.trafficLight = 2;
    gf_requestRedraw(infoBand);
    mainWindow.weatherLight = 2;
    gf_requestRedraw(infoBand);
    settleTimeShiftForAccount();
    waitForWeather();
    if (gf_exitRequested()) return;
    startTraffic();
    if (readerError) {
        gf_showError("Reader error");
        gf_requestExit(ExitCode::systemError, 0);
    }
    waitForFirstTraffic();
    closeHistoryHandOver();
    currentDaySlot = gf_nowDaySlot();
    if (gf_exitRequested()) return;
    mainLoop();
}

} // namespace

bool lf_waitForSimulator() {
    while (!simRunning)
        if (pauseOrExit(milliseconds(100))) return false;
    if (gf_exitRequested()) return false;
    gf_requestSecondTick();
    while (!userOnGroundKnown || !gf_isPositionSet(userPosition(gf_simUserAircraft()))) {
        takeUserAircraft(gf_requestUserPosition());
        if (pauseOrExit(milliseconds(500))) return false;
    }
    gf_requestUserTitleAndModel();
    UserAircraftBlock block = gf_requestUserPosition();
    while (!gf_isPositionSet(userPosition(block))) {
        if (pauseOrExit(milliseconds(200))) return false;
        block = gf_requestUserPosition();
    }
    takeUserAircraft(block);
    return !gf_exitRequested();
}

void lf_runSession() {
    clearSessionDisplay();
    try {
        startSession();
    } catch (const std::exception& e) {
        gf_showStatus(e.what(), true);
        mainWindow.rtAuthenticated = false;
        gf_requestRedraw(infoBand);
        gf_requestExit(ExitCode::systemError, 0);
    }
}

} // namespace kiv
