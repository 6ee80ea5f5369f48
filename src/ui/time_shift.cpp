#include "ui/time_shift.hpp"

#include "core/log.hpp"
#include "core/parameters/parameter_file.hpp"
#include "core/parameters/parameter_table.hpp"
#include "core/strings.hpp"
#include "traffic/realtraffic/rt_api_client.hpp"
#include "ui/commands.hpp"
#include "ui/control_values.hpp"
#include "ui/status_line.hpp"

#include <fmt/format.h>

namespace kiv {

std::atomic<bool> timeShiftActive{false};
std::atomic<bool> blockCallsignRequested{false};

namespace {

void storeAndShow(IntTbParameter& box, int value) {
    box.setValueClamped(value);
    gf_saveIntParameter(box);
    showIntValue(box);
}

} // namespace

void lf_splitTimeShift(int minutes) {
    storeAndShow(TIME_SHIFT_DAYS, minutes / 1440);
    storeAndShow(TIME_SHIFT_HOURS, (minutes - TIME_SHIFT_DAYS.current * 1440) / 60);
    storeAndShow(TIME_SHIFT_MINS, minutes % 60);
}

void gf_setTimeShift(int minutes, bool quiet) {
    timeShiftActive = minutes > 0;
    if (minutes > maxTimeShiftMinutes) {
        minutes = maxTimeShiftMinutes;
        gf_log("Time shifting is limited to 4 weeks");
    }
    lf_splitTimeShift(minutes);
    trafficReader.toffset = minutes;
    weatherReader.toffset = minutes;
    if (minutes == 0) {
        gf_showStatus("Time shift = 0", true);
        for (const IntTbParameter* box : {&TIME_SHIFT_DAYS, &TIME_SHIFT_HOURS, &TIME_SHIFT_MINS})
            gf_clearEditBox(box->controlId);
    } else if (!quiet) {
        gf_showStatus(fmt::format("Time shifted {} minute{}", minutes, gf_pluralSuffix(minutes)), true);
    }
    if (quiet) return;
    reevaluateRequested.exchange(true);
}

void gf_setDestination(const std::string& icao, const LatLon& /*position*/) {
    lf_storeStringParameter(DESTINATION, icao);
    showStringValue(DESTINATION);
    gf_showStatus(fmt::format("New destination: {}", icao), true);
    gf_enableControl(rereadButton, false);
}

void lf_unblockCallsign() {
    const std::string old = BLOCK_CALLSIGN.currentValue();
    if (old.empty()) return;
    lf_storeStringParameter(BLOCK_CALLSIGN, "");
    showStringValue(BLOCK_CALLSIGN);
    gf_enableControl(unblockButton, false);
    gf_showStatus(fmt::format("no more blocking of live aircraft \"{}\"", old), true);
    blockCallsignRequested.exchange(true);
}

} // namespace kiv
