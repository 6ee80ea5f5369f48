/*
 * Turns a click on a button or check box of the window into its effect. lf_HandleWMCOMMAND tries
 * the three buttons first, then goes through a table that pairs each check box's parameter with a
 * function to run after the toggle. The effects update controls, parameters and the status line
 * directly, but leave longer work, such as a reread, the removal of static aircraft or a new look
 * at parking, to atomic flags that are only set here.
 */
#include "ui/commands.hpp"

#include "airfields/parking/parking_state.hpp"
#include "shared/exit_request.hpp"
#include "core/log.hpp"
#include "core/main_loop_state.hpp"
#include "core/parameters/parameter_file.hpp"
#include "core/parameters/parameter_table.hpp"
#include "core/strings.hpp"
#include "core/version.hpp"
#include "shared/parking_controls.hpp"
#include "traffic/aircraft/traffic_radius.hpp"
#include "traffic/simlink/sim_link_state.hpp"
#include "ui/aircraft_requests.hpp"
#include "shared/control_values.hpp"
#include "shared/main_window.hpp"
#include "shared/status_line.hpp"
#include "ui/time_shift.hpp"

#include <functional>

#include <fmt/format.h>

namespace kiv {

namespace p = platform;

std::atomic<bool> rereadRequested{false};
std::atomic<bool> flushStaticRequested{false};
std::atomic<bool> reevaluateRequested{false};
std::atomic<bool> ptOnlyChanged{false};
std::atomic<bool> liveryTablesResetRequested{false};

namespace {

void show(std::string_view text) { gf_showStatus(text, false); }

// What a check box does after it was toggled and saved.
struct CheckBoxEffect {
    // A reference, so the value passed on after a toggle is the parameter's current one and not a
    // copy from when the table was built.
    BoolParameter& parameter;
    std::function<void(bool on)> apply;
};

// Three outcomes: switched off, the status is cleared; switched on before the simulator was ever
// connected, the program restarts to scan; switched on later, a message says the scan comes with
// the next start.
void scanChanged(bool on, std::string_view what) {
    if (!on) {
        gf_clearStatus();
    } else if (simNeverConnected) {
        // The restart empties the livery tables once nothing uses them any more.
        if (what == "liveries") liveryTablesResetRequested = true;
        // The reset flag above is set before the exit is asked for, so the restart finds it
        // already there.
        gf_showStatus(fmt::format("Your {} will be scanned", what), true);
        gf_requestExit(ExitCode::restartIpp, 2);
    } else if (what == "liveries") {
        show(fmt::format("Your liveries will be scanned at the next start of {}, recommended after you have "
                         "add/removed AI aircraft models/liveries",
                         productTag));
    } else {
        show(fmt::format("Your airports will be scanned at the next start of {}, recommended after you have "
                         "add/removed airports",
                         productTag));
    }
}

// On: the radius the user set is kept while the automatic radius is in effect. Off: that
// radius is in effect again.
void autoRangeChanged(bool on) {
    parametersChanged = true;
    gf_enableControl(LATERAL_RANGE, !on);
    gf_enableControl(AUTO_RANGE_ABOVE_HEIGHT, on);
    if (on) {
        // Must come before gf_applyAutoRange, which may change the radius. If the user had set 40
        // nm, 40 is what switching off brings back; saved afterwards, it could be the automatic
        // value.
        configuredLateralRange = LATERAL_RANGE.current.load();
        gf_applyAutoRange();
        return;
    }
    // Automatic mode ends before the saved radius is put back; showIntValue then brings the field
    // in line with it.
    autoGroundRange = false;
    gf_setTrafficRadius(configuredLateralRange.load());
    showIntValue(LATERAL_RANGE);
    gf_clearStatus();
}

// "on: show the text; off: clear", or the other way round.
std::function<void(bool)> messageWhen(bool whenOn, std::string text) {
    // The closure owns its text, because the table keeps it long after this function has returned.
    return [whenOn, text = std::move(text)](bool on) {
        if (on == whenOn) {
            show(text);
        } else {
            gf_clearStatus();
        }
    };
}

const std::vector<CheckBoxEffect>& checkBoxEffects() {
    // Built once, on the first command. Boxes with an empty effect need their entry too, since a
    // box is toggled only through the loop over this table.
    static const std::vector<CheckBoxEffect> effects = {
        {RT_PARKTRAFFIC_ONLY,
         [](bool on) {
             gf_enableParkingControls();
             parametersChanged = true;
             // Set only by switching on; switching off withdraws a change that was not yet taken
             // up.
             ptOnlyChanged = on;
             lf_announceParkingResponse();
             gf_requestRedraw(statisticsBand);
         }},
        {KEEP_SIM_TIME_PAR, [](bool) {}},
        {SIM_TIME, [](bool) { gf_applySimTime(); }},
        {NAV_LIGHTS_WHILE_PARKED, [](bool) { navLightsRequested.exchange(true); }},
        {AUTO_RANGE, autoRangeChanged},
        {SCAN_LIVERIES, [](bool on) { scanChanged(on, "liveries"); }},
        {SCAN_AIRPORTS, [](bool on) { scanChanged(on, "airports"); }},
        {LIG_AUTOMATIC, messageWhen(false, "The liveries defined by your lfolder parameters will be scanned")},
        {LIG_PRIORITIZE, messageWhen(true, "Liveries in lower lfolders that are already available will be skipped")},
        {AFG_AUTOMATIC, messageWhen(false, "The airports defined by your afolder parameters will be scanned")},
        {PARK_SOFT, [](bool) { lf_announceParkingResponse(); }},
        {PARK_FAKE, [](bool) { lf_announceParkingResponse(); }},
        {WEEK, [](bool) { lf_announceParkingResponse(); }},
        {INITIAL_LOAD_ONLY,
         [](bool on) {
             // Builds the message function and calls it at once, so the box shows or clears its
             // text like the plain entries do and can add a step of its own.
             messageWhen(true, "Initial Load Only: static parked aircraft are generated once, no renewal every 20 "
                               "minutes")(on);
             if (parkingActive) parametersChanged = true;
         }},
        {COLLISION_LIVE_PARKED_GND,
         messageWhen(false, "Be aware, no collision avoidance with live aircraft vs parked static on the ground")},
        {COLLISION_USER_GND, messageWhen(false, "Be aware, no collision avoidance with user aircraft on the ground")},
        {COLLISION_USER_AIR, messageWhen(false, "Be aware, no collision avoidance with user aircraft in the air")},
        {SUPPRESS_STUB, messageWhen(true, "Exclude FSLTL-liveries titles ending with _STUB from scan")},
        {LOG, [](bool) {}},
        {LIGHT_AIRCRAFT, [](bool) {}},
        {HELICOPTERS, [](bool) {}},
        {HIGH_PERF_AIRCRAFT, [](bool) {}},
        {STRAIGHT_PBS_ONLY, [](bool) {}},
        {ALWAYS_ON_TOP,
         [](bool on) {
             messageWhen(true, fmt::format("{}'s window will remain visible", productTag))(on);
             gf_applyTopmost(on);
         }},
        {LEARN_SOFT,
         [](bool) {
             // Without active parking there is nothing to re-evaluate, so the change is not
             // announced.
             if (parkingActive) parametersChanged = true;
         }},
        {GUID_CHANGES,
         messageWhen(false, "Be aware, no more livery updates: you miss correct data for Learn, LittleNavMap, etc..")},
    };
    return effects;
}

bool handleButton(std::uint16_t controlId) {
    if (controlId == unblockButton.controlId) {
        // With no callsign entered there is nothing to lift, so the user gets a message instead of
        // a call.
        if (BLOCK_CALLSIGN.currentValue().empty()) {
            show("Nothing to block or unblock...");
        } else {
            lf_unblockCallsign();
        }
        return true;
    }
    if (controlId == rereadButton.controlId) {
        rereadRequested = true;
        // The button is disabled along with the destination field, so neither can be used again
        // until something enables them.
        gf_enableControl(rereadButton, false);
        gf_enableControl(DESTINATION, false);
        return true;
    }
    if (controlId == flushStaticButton.controlId) {
        show("All static parked aircraft will be removed ...");
        flushStaticRequested = true;
        gf_enableControl(flushStaticButton, false);
        return true;
    }
    return false;
}

} // namespace

bool lf_HandleWMCOMMAND(p::HWND hwnd, std::uint16_t controlId) {
    bool handled = false;
    try {
        handled = handleButton(controlId);
        for (const CheckBoxEffect& effect : checkBoxEffects()) {
            // A click taken by a button, or by an earlier check box, goes no further, so at most
            // one effect runs per command.
            if (handled) break;
            if (gf_toggleBoolParameter(hwnd, controlId, effect.parameter)) {
                handled = true;
                // Runs after the toggle, so the effect sees the new value.
                effect.apply(effect.parameter.current);
            }
        }
    } catch (const std::exception& e) {
        gf_logMarked(fmt::format("{} exception {}", "lf_HandleWMCOMMAND", e.what()));
        // The exception stops here instead of leaving through the window procedure, and the
        // command counts as handled. A box that was already toggled keeps its new value.
        handled = true;
    }
    // Redrawn for every command, even an unhandled one, because the captions take their colours
    // from the parameters.
    gf_requestRedraw(controlsBand);
    return handled;
}

void lf_announceParkingResponse() {
    if (!parkingActive) return;
    parametersChanged = true;
    // With initial load only there is no renewal to announce: parametersChanged is set, but no
    // re-evaluation is requested.
    if (INITIAL_LOAD_ONLY.current) {
        gf_clearStatus();
        return;
    }
    // The time to the next multiple of 15: at 37 the remainder is 7 and the message says 8
    // seconds. On a multiple itself it says 15, so the range is 1 to 15 and never 0.
    const int seconds = 15 - secondCounter % 15;
    show(fmt::format("{} will respond in {} second{} ...", productTag, seconds, gf_pluralSuffix(seconds)));
    reevaluateRequested = true;
}

void lf_enableTimeShiftControls(bool enable) {
    for (const ParameterControl* control : std::initializer_list<const ParameterControl*>{
             &TIME_SHIFT_DAYS, &TIME_SHIFT_HOURS, &TIME_SHIFT_MINS, &SIM_TIME, &KEEP_SIM_TIME_PAR})
        gf_enableControl(*control, enable);
    // Disabling also drops the flag that colours the time-shift captions; enabling leaves that
    // flag as it is.
    if (!enable) {
        mainWindow.timeShiftEnabled = false;
        gf_requestRedraw(infoBand);
    }
}

void gf_applyTopmost(bool topmost) {
    // The four zeros are ignored because of the two flags, so the window keeps its place and size
    // and only its stacking changes.
    p::SetWindowPos(mainWindow.windowHandle.load(), topmost ? p::HWND_TOPMOST : p::HWND_NOTOPMOST, 0, 0, 0, 0,
                    p::SWP_NOMOVE | p::SWP_NOSIZE);
}

} // namespace kiv
