/*
 * Switches the parking controls between locked, fully enabled and limited to parked traffic.
 * Locking disables the whole group, and unlocking enables the controls that do not depend on
 * RT_PARKTRAFFIC_ONLY, then leaves the rest to gf_enableParkingControls.
 */
#include "shared/parking_controls.hpp"

#include "core/parameters/parameter_table.hpp"
#include "shared/control_values.hpp"
#include "shared/main_window.hpp"
#include "shared/status_line.hpp"

#include <initializer_list>

namespace kiv {

std::atomic<bool> parkingRunning{false};

void gf_enableParkingControls() {
    // Read once, so that the enabled state and the box texts agree even if the flag changes
    // meanwhile.
    const bool parkedTrafficOnly = RT_PARKTRAFFIC_ONLY.current;
    for (const ParameterControl* control :
         std::initializer_list<const ParameterControl*>{&parking_percentage, &MAX_FIT_FL, &INITIAL_LOAD_ONLY,
                                                        &PARK_SOFT, &PARK_FAKE, &WEEK})
        gf_enableControl(*control, !parkedTrafficOnly);
    if (parkedTrafficOnly) {
        gf_clearEditBox(parking_percentage.controlId);
        gf_clearEditBox(MAX_FIT_FL.controlId);
    } else {
        // The boxes may have been emptied by the other branch, so their texts are written again
        // from the parameters.
        showIntValue(parking_percentage);
        showFloatValue(MAX_FIT_FL);
    }
    gf_requestRedraw(controlsBand);
}

void gf_lockParkingControls() {
    parkingRunning = true;
    for (const ParameterControl* control : std::initializer_list<const ParameterControl*>{
             &parking_percentage, &CUSTOM_MAX_PARK, &MAX_FIT_FL, &INITIAL_LOAD_ONLY, &PARK_FAKE, &PARK_SOFT,
             &RT_PARKTRAFFIC_ONLY, &WEEK, &flushStaticButton, &rereadButton})
        gf_enableControl(*control, false);
    gf_clearStatus();
    gf_requestRedraw(controlsBand);
}

void gf_unlockParkingControls() {
    parkingRunning = false;
    mainWindow.minutesToRenewal = 19;
    gf_requestRedraw(controlsBand);
    // Enabled whatever the flag says; RT_PARKTRAFFIC_ONLY in particular must stay usable, or the
    // user could not switch it off again.
    gf_enableControl(CUSTOM_MAX_PARK, true);
    gf_enableControl(RT_PARKTRAFFIC_ONLY, true);
    gf_enableParkingControls();
    gf_enableControl(flushStaticButton, true);
    gf_enableControl(rereadButton, true);
    gf_clearStatus();
    gf_requestRedraw(controlsBand);
}

} // namespace kiv
