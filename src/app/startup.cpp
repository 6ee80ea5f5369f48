/*
 * Carries the program from unread parameters to a running session on a detached worker thread. The
 * worker loads the parameters first, because the later steps read them, then sets the controls,
 * reads the tables, scans liveries and, when switched on, airports, and at last runs the session
 * on the same thread. An exit request is checked between the long steps, and an exception from any
 * step ends the start and is reported. A shared count of workers lets a restart wait until the
 * previous one has ended.
 */
#include "app/startup.hpp"

#include "aircraftdata/dbase.hpp"
#include "aircraftdata/livery_scan.hpp"
#include "airfields/parking/park_airport_list.hpp"
#include "airfields/scenery/airport_scan.hpp"
#include "airfields/scenery/airport_table.hpp"
#include "app/install_detection.hpp"
#include "core/exceptions.hpp"
#include "shared/exit_request.hpp"
#include "app/session.hpp"
#include "core/folders.hpp"
#include "core/log.hpp"
#include "core/main_loop_state.hpp"
#include "core/parameters/parameter_file.hpp"
#include "core/parameters/parameter_table.hpp"
#include "core/program_folders.hpp"
#include "app/self_update.hpp"
#include "core/sim_install.hpp"
#include "core/time_of_week.hpp"
#include "core/version.hpp"
#include "core/worker_slots.hpp"
#include "platform/clock.hpp"
#include "platform/files.hpp"
#include "shared/parameter_lists.hpp"
#include "shared/parking_controls.hpp"
#include "traffic/aircraft/traffic_radius.hpp"
#include "traffic/realtraffic/rt_credential.hpp"
#include "traffic/simlink/flight_plans.hpp"
#include "ui/commands.hpp"
#include "shared/control_values.hpp"
#include "shared/main_window.hpp"
#include "shared/status_line.hpp"
#include "ui/time_shift.hpp"

#include <algorithm>
#include <thread>
#include <fmt/args.h>
#include <fmt/format.h>

namespace kiv {

// Set only after gf_readDbase has returned, so a start that failed while reading it tries again,
// while a restart after a success skips the reading.
std::atomic<bool> dbaseRead{false};

namespace {

// The start-up workers that run now: normally none or one.
std::atomic<int> runningWorkers{0};

// Holds one count for as long as it lives, so that every return and exception gives it back.
// Copying is forbidden because a copy would be counted down without having been counted up.
struct RunningWorker {
    RunningWorker() { ++runningWorkers; }
    ~RunningWorker() { --runningWorkers; }
    RunningWorker(const RunningWorker&) = delete;
    RunningWorker& operator=(const RunningWorker&) = delete;
};

// Runs before anything is loaded or created: the exception leaves for the handler in
// lf_startUpSKVN, so a start from the wrong folder goes no further.
void checkProgramFolder() {
    if (platform::fileType(docsFolder) != platform::FileType::directory)
        throw UserErrorException(41, gf_formatWithProgramName("{} must be run from the {} folder!"));
}

void enable(const ParameterControl& control) { gf_enableControl(control, true); }
void disable(const ParameterControl& control) { gf_enableControl(control, false); }

// The controls the start sets once the parameters are loaded.
void setStartControls() {
    enable(LIG_PRIORITIZE);
    disable(parking_percentage);
    gf_clearEditBox(parking_percentage.controlId);
    // The value follows from MAX_FIT alone, as half of it plus one half: a MAX_FIT of 3 gives 2.0.
    MAX_FIT_FL.current = static_cast<float>(MAX_FIT.current) * 0.5f + 0.5f;
    disable(MAX_FIT_FL);
    gf_clearEditBox(MAX_FIT_FL.controlId);
    for (const BoolParameter* flag : {&SCAN_LIVERIES, &LIG_AUTOMATIC, &SCAN_AIRPORTS, &AFG_AUTOMATIC,
                                      &LIGHT_AIRCRAFT, &HELICOPTERS, &HIGH_PERF_AIRCRAFT})
        enable(*flag);
    disable(DESTINATION);
    enable(AIRPORT_RANGE);
    enable(AIRPORT_HEIGHT);
    // Keeps the range as loaded; gf_applyAutoRange runs only later in the start.
    configuredLateralRange = LATERAL_RANGE.current.load();
    for (const BoolParameter* flag : {&INITIAL_LOAD_ONLY, &PARK_SOFT, &STRAIGHT_PBS_ONLY, &PARK_FAKE, &WEEK})
        enable(*flag);
    disable(flushStaticButton);
    enable(NAV_LIGHTS_WHILE_PARKED);
    enable(MATCHING_DEPTH);
    enable(COLLISION_USER_GND);
}

// A missing livery list turns the livery scan on.
void requireLiveryList() {
    // Nothing is done when the scan is on already. Otherwise the flag is set, saved and shown
    // here, before gf_scanLiveries is called.
    if (platform::exists(liveriesScannedFile) || SCAN_LIVERIES.current) return;
    gf_showStatus(fmt::format("File {} is gone, rescan liveries", liveriesScannedFile), true);
    SCAN_LIVERIES.current = true;
    gf_saveBoolParameter(SCAN_LIVERIES);
    setCheck(SCAN_LIVERIES, true);
    gf_requestRedraw(controlsBand);
}

// The RealTraffic service must not be called again within 2 seconds of the last call.
void holdForRtRevisit(std::int64_t elapsedSeconds) {
    const std::int64_t hold = lf_rtRevisitHold(elapsedSeconds);
    if (hold <= 0) return;
    gf_showStatus(fmt::format("Holding for {} seconds... (RT API cannnot be revisited within 2 seconds)", hold), true);
    // The pause ends early on an exit request, which lf_startUpSKVN checks soon afterwards.
    platform::sleepUnlessStopped(std::chrono::seconds(hold), gf_exitRequested);
}

void countAddonAirportFiles() {
    mainWindow.simaddonCount = static_cast<std::uint64_t>(gf_countRegularFiles(std::string(myOrbxFolder)));
    mainWindow.thirdpartyCount = static_cast<std::uint64_t>(gf_countRegularFiles(std::string(myThirdpartyFolder)));
    gf_requestRedraw(infoBand);
}

} // namespace

// The format is only known at run time, hence vformat. The tag is passed twice because each {}
// takes the next argument, and a placeholder without one would make fmt throw.
std::string gf_formatWithProgramName(std::string_view format) {
    return fmt::vformat(format, fmt::make_format_args(productTag, productTag));
}

// With 0 seconds elapsed the hold is 2, with 1 it is 1, and from 2 on it is 0. A clock that was
// set back gives a negative value: -5 would mean 7 seconds, which the upper bound cuts to 3.
std::int64_t lf_rtRevisitHold(std::int64_t elapsedSeconds) {
    if (elapsedSeconds >= 2) return 0;
    return std::clamp<std::int64_t>(2 - elapsedSeconds, 0, maxRtRevisitHold_s);
}

void lf_initTimeShiftControls() {
    enable(RT_PARKTRAFFIC_ONLY);
    gf_enableParkingControls();
    enable(CUSTOM_MAX_PARK);
    parking_percentage.current = 30;
    showIntValue(parking_percentage);
    enable(AUTO_RANGE);
    // The range can be edited by hand only while the automatic range is off; the height limit
    // below is the reverse.
    gf_enableControl(LATERAL_RANGE, !AUTO_RANGE.current);
    enable(COLLISION_USER_AIR);
    enable(COLLISION_LIVE_PARKED_GND);
    enable(GUID_CHANGES);
    disable(LEARN_SOFT);
    enable(BLOCK_CALLSIGN);
    gf_enableControl(AUTO_RANGE_ABOVE_HEIGHT, AUTO_RANGE.current);
    enable(MAX_LIVE);
    gf_enableControl(unblockButton, !BLOCK_CALLSIGN.currentValue().empty());
    enable(KEEP_SIM_TIME_PAR);
    // Simulator time goes before a stored shift. Without it, three default values leave the boxes
    // empty, and anything else is applied as one total in minutes.
    if (SIM_TIME.current) {
        gf_applySimTime();
    } else if (TIME_SHIFT_DAYS.current == TIME_SHIFT_DAYS.defaultValue &&
               TIME_SHIFT_HOURS.current == TIME_SHIFT_HOURS.defaultValue &&
               TIME_SHIFT_MINS.current == TIME_SHIFT_MINS.defaultValue) {
        for (const IntTbParameter* box : {&TIME_SHIFT_DAYS, &TIME_SHIFT_HOURS, &TIME_SHIFT_MINS})
            gf_clearEditBox(box->controlId);
    } else {
        // 1 day, 2 hours and 30 minutes become 1440 + 120 + 30 = 1590 minutes.
        gf_setTimeShift(1440 * TIME_SHIFT_DAYS.current + 60 * TIME_SHIFT_HOURS.current + TIME_SHIFT_MINS.current,
                        true);
    }
    for (const ParameterControl* control : std::initializer_list<const ParameterControl*>{
             &TIME_SHIFT_DAYS, &TIME_SHIFT_HOURS, &TIME_SHIFT_MINS, &SIM_TIME, &KEEP_SIM_TIME_PAR})
        enable(*control);
}

void gf_loadAllParameters() {
    // The version check may switch the scans on, so it has to follow the loading, which could
    // otherwise overwrite that.
    gf_loadParameters(gf_parameterLists());
    gf_checkVersionUpdate();
    gf_setTrafficRadius(LATERAL_RANGE.current);
}

void lf_startUpInit() {
    gf_loadAllParameters();
    gf_requestRedraw(infoBand);
    lf_createFolders();
    configuredMaxLive = MAX_LIVE.current.load();
    gf_loadRtCredential();
    // A newer version raises an exception here, which ends the start before the data base and the
    // airport table are read. A restart does not ask again.
    if (!restarting) gf_checkForNewVersion();
    lf_initTimeShiftControls();
    lf_storeStringParameter(PROGRAM_INSTALL_PATH, platform::currentFolder());
    currentDaySlot = gf_nowDaySlot();
    if (!dbaseRead) {
        gf_readDbase();
        dbaseRead = true;
    }
    ALL_INSTALL_PATH.setCurrent(SIM_INSTALL_PATH.currentValue());
    enable(ALL_INSTALL_PATH);
    showStringValue(ALL_INSTALL_PATH);
    // The stored path wins; detection runs only when there is none.
    if (ALL_INSTALL_PATH.currentValue().empty()) lf_detectP3dInstallPath();
    gf_requestRedraw(controlsBand);
    setStartControls();
    gf_readAirportTable();
}

// Needs the airport table, so it must run after lf_startUpInit. An unknown airport is skipped
// without an error.
void lf_applyStoredDestination() {
    const std::string destination = DESTINATION.currentValue();
    if (destination.empty()) return;
    if (const std::optional<AirportInfo> airport = gf_findAirport(destination))
        gf_setDestination(destination, airport->position());
}

// The sleep reports true as soon as its condition holds, here a count of zero, and looks again
// every 10 milliseconds.
bool gf_waitForStartUpWorkerEnd(std::chrono::nanoseconds limit) {
    return platform::sleepUnlessStopped(
        limit, [] { return runningWorkers.load() == 0; }, std::chrono::milliseconds(10));
}

void gf_startStartUpWorker() {
    ++runningWorkers;
    try {
        std::thread([] {
            lf_startUpSKVN();
            --runningWorkers;
        }).detach();
    } catch (...) {
        // No thread was started, so nobody else would take this count back, and later waits would
        // run to their limit.
        --runningWorkers;
        throw;
    }
}

void lf_startUpSKVN() {
    // A second count beside the one from gf_startStartUpWorker; the total reaches zero only when
    // both are given back.
    const RunningWorker running;
    try {
        checkProgramFolder();
        lf_startUpInit();
        // Measured before the scans, so the time they take does not shorten the hold further down.
        const std::int64_t elapsed = static_cast<std::int32_t>(platform::utcSeconds() - LAST_EPOCH_TIME.current);
        lf_setStockAirportsPath();
        gf_resetWorkerSlots();
        requireLiveryList();
        gf_scanLiveries();
        if (gf_exitRequested()) return;
        if (SCAN_AIRPORTS.current) {
            mainWindow.simaddonCount = 0;
            mainWindow.thirdpartyCount = 0;
            gf_requestRedraw(infoBand);
            gf_scanAddonAirports();
        }
        holdForRtRevisit(elapsed);
        countAddonAirportFiles();
        if (gf_exitRequested()) {
            gf_requestExit(ExitCode::userClosedSim, 1);
            return;
        }
        gf_createFlightPlanFolder();
        lf_readMyParkAirports();
        enable(rereadButton);
        lf_applyStoredDestination();
        gf_applyTopmost(ALWAYS_ON_TOP.current);
        if (AUTO_RANGE.current) {
            gf_applyAutoRange();
            disable(LATERAL_RANGE);
        }
        // Returns only when the session is over, so the worker stays counted for the whole main
        // loop.
        lf_runSession();
    } catch (...) {
        // Nothing may leave the thread's function: an uncaught exception there would terminate the
        // whole process.
        gf_reportException("lf_startUpSKVN");
    }
}

} // namespace kiv
