/*
 * Carries out the time shift, the blocked callsign, the destination and the install path that the
 * user enters. A typed callsign or destination is checked and compared with the current value; a
 * refused one is answered with a status text and the old value is put back in its box. Accepted
 * values are stored before request flags, reader offsets or a restart make them take effect.
 * gf_setTimeShift keeps the total in minutes, the day, hour and minute boxes and both readers in
 * step.
 */
#include "ui/time_shift.hpp"

#include "airfields/parking/park_airport_choice.hpp"
#include "airfields/scenery/airport_table.hpp"
#include "shared/exit_request.hpp"
#include "core/log.hpp"
#include "core/version.hpp"
#include "platform/files.hpp"
#include "core/parameters/parameter_file.hpp"
#include "core/parameters/parameter_table.hpp"
#include "core/strings.hpp"
#include "traffic/realtraffic/rt_api_client.hpp"
#include "traffic/simlink/user_aircraft.hpp"
#include "ui/aircraft_requests.hpp"
#include "ui/commands.hpp"
#include "shared/control_values.hpp"
#include "shared/status_line.hpp"

#include <fmt/format.h>

namespace kiv {

std::atomic<bool> blockCallsignRequested{false};
std::atomic<std::int64_t> simTimeApplied{0};

namespace {

void showAndLog(const std::string& text) { gf_showStatus(text, true); }

// a to z become A to Z; other bytes stay.
std::string upperAscii(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// Only an existing folder is taken as the simulator's install path. A failing test (no
// access, say) is logged and counts as not existing.
bool isExistingFolder(const std::string& path) {
    try {
        return platform::fileType(path) == platform::FileType::directory;
    } catch (const std::exception& e) {
        gf_logMarked(fmt::format("install path {}: {}", path, e.what()));
        return false;
    }
}

void storeAndShow(IntTbParameter& box, int value) {
    box.setValueClamped(value);
    gf_saveIntParameter(box);
    showIntValue(box);
}

} // namespace

void lf_splitTimeShift(int minutes) {
    // 1590 minutes give 1 day, (1590 - 1440) / 60 = 2 hours and 1590 % 60 = 30 minutes. The days
    // must be stored first, since the hours are worked out from the stored, clamped value.
    storeAndShow(TIME_SHIFT_DAYS, minutes / 1440);
    storeAndShow(TIME_SHIFT_HOURS, (minutes - TIME_SHIFT_DAYS.current * 1440) / 60);
    storeAndShow(TIME_SHIFT_MINS, minutes % 60);
}

void gf_applySimTime() {
    if (SIM_TIME.current) {
        simTimeApplied = 0;
    } else {
        lf_splitTimeShift(0);
        gf_setTimeShift(0, false);
        simTimeApplied = simEpochSeconds.load();
    }
    // The shift boxes can be used only while SIM_TIME is off.
    for (const IntTbParameter* box : {&TIME_SHIFT_DAYS, &TIME_SHIFT_HOURS, &TIME_SHIFT_MINS})
        gf_enableControl(*box, !SIM_TIME.current);
}

void gf_setTimeShift(int minutes, bool quiet) {
    timeShiftActive = minutes > 0;
    if (minutes > maxTimeShiftMinutes) {
        // Limited before splitting, so the boxes, both readers and the status text use the same
        // value.
        minutes = maxTimeShiftMinutes;
        gf_log("Time shifting is limited to 4 weeks");
    }
    lf_splitTimeShift(minutes);
    trafficReader.toffset = minutes;
    weatherReader.toffset = minutes;
    if (minutes == 0) {
        gf_showStatus("Time shift = 0", true);
        // lf_splitTimeShift has just written its values into the boxes; clearing them afterwards
        // leaves them empty when there is no shift.
        for (const IntTbParameter* box : {&TIME_SHIFT_DAYS, &TIME_SHIFT_HOURS, &TIME_SHIFT_MINS})
            gf_clearEditBox(box->controlId);
    } else if (!quiet) {
        gf_showStatus(fmt::format("Time shifted {} minute{}", minutes, gf_pluralSuffix(minutes)), true);
    }
    // A quiet call stops here: offsets and boxes are set, but injectedRemovalRequested and
    // reevaluateRequested are not raised.
    if (quiet) return;
    injectedRemovalRequested.exchange(true);
    reevaluateRequested.exchange(true);
}

void gf_setDestination(const std::string& icao, const LatLon& position) {
    lf_storeStringParameter(DESTINATION, icao);
    showStringValue(DESTINATION);
    gf_showStatus(fmt::format("New destination: {}", icao), true);
    gf_putParkAirportFirst(icao, position);
    // A set destination turns rereadButton off; clearing the destination in lf_processDestination
    // turns it on again.
    gf_enableControl(rereadButton, false);
}

void lf_processBlockCallsign() {
    gf_clearStatus();
    std::string text = lf_readEditText(BLOCK_CALLSIGN.controlId);
    if (text.empty()) {
        lf_unblockCallsign();
        return;
    }
    // Four to eight bytes are accepted; the change to upper case below keeps the length, so one
    // check is enough.
    if (text.size() < 4 || text.size() > 8) {
        showAndLog(fmt::format("callsign \"{}\" is not valid", text));
        showStringValue(BLOCK_CALLSIGN);
        return;
    }
    text = upperAscii(std::move(text));
    // Compared in upper case, so typing "abc123" for an already set "ABC123" raises no second
    // request.
    if (text == BLOCK_CALLSIGN.currentValue()) {
        showAndLog(fmt::format("callsign \"{}\" was already set ...", text));
        showStringValue(BLOCK_CALLSIGN);
        return;
    }
    lf_storeStringParameter(BLOCK_CALLSIGN, text);
    showStringValue(BLOCK_CALLSIGN);
    gf_enableControl(unblockButton, true);
    showAndLog(fmt::format("live aircraft with callsign \"{}\" will be blocked", text));
    // Raised after the callsign is stored, so whoever acts on the flag finds the new value.
    blockCallsignRequested.exchange(true);
}

void lf_processDestination() {
    gf_clearStatus();
    std::string text = lf_readEditText(DESTINATION.controlId);
    if (text.empty()) {
        DESTINATION.setCurrent("");
        gf_enableControl(rereadButton, true);
        showAndLog("destination set to empty");
        return;
    }
    if (text.size() != 4) {
        showAndLog(fmt::format("destination \"{}\" is not valid", text));
        showStringValue(DESTINATION);
        return;
    }
    text = upperAscii(std::move(text));
    if (text == DESTINATION.currentValue()) {
        showAndLog(fmt::format("destination \"{}\" was already set ...", text));
        showStringValue(DESTINATION);
        return;
    }
    // The table supplies the position that gf_setDestination needs, so a code it doesn't hold is
    // refused.
    const std::optional<AirportInfo> airport = gf_findAirport(text);
    if (!airport) {
        showAndLog(fmt::format("destination \"{}\" is unknown ...", text));
        showStringValue(DESTINATION);
        return;
    }
    gf_setDestination(text, airport->position());
}

void lf_processInstallPath(const std::string& text) {
    gf_clearError();
    if (text.empty()) {
        // Emptying the box clears a stored path but, unlike a new path, asks for no restart.
        if (!SIM_INSTALL_PATH.currentValue().empty()) lf_storeStringParameter(SIM_INSTALL_PATH, "");
        return;
    }
    if (!isExistingFolder(text)) {
        showAndLog(fmt::format("This install path does not exist: {}", text));
        return;
    }
    lf_storeStringParameter(SIM_INSTALL_PATH, text);
    showAndLog(fmt::format("Install path exists, {} will restart", productTag));
    gf_requestExit(ExitCode::restartIpp, 3);
}

void lf_unblockCallsign() {
    // Taken before the parameter is emptied, because the message still names it.
    const std::string old = BLOCK_CALLSIGN.currentValue();
    if (old.empty()) return;
    lf_storeStringParameter(BLOCK_CALLSIGN, "");
    showStringValue(BLOCK_CALLSIGN);
    gf_enableControl(unblockButton, false);
    gf_showStatus(fmt::format("no more blocking of live aircraft \"{}\"", old), true);
    blockCallsignRequested.exchange(true);
}

} // namespace kiv
