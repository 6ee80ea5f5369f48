/*
 * Gathers the addresses of the program's parameters into lists, fills those parameters from the
 * file and then copies the values into the controls. The lists own nothing, so the parameters have
 * to outlive them. The controls are found through dialogParent, which needs to hold the window
 * before loading if the values are to appear.
 */
#include "shared/parameter_lists.hpp"

#include "core/log.hpp"
#include "core/parameters/parameter_table.hpp"
#include "shared/control_values.hpp"
#include "shared/main_window.hpp"

namespace kiv {

namespace {

// Shows the loaded values in the window's controls.
void showLoadedValues(const ParameterLists& lists) {
    // The flag already has this value; the call is made for its effect on the check box.
    for (BoolParameter* flag : lists.flags) setCheck(*flag, flag->current);
    for (IntTbParameter* number : lists.numbers) showIntValue(*number);
    for (StringTbParameter* text : lists.shownTexts) showStringValue(*text);
}

} // namespace

ParameterLists gf_parameterLists() {
    ParameterLists lists;
    // This flag is also in the list of flags below; both entries point at the same object, so
    // there is one value.
    lists.extraFlags = {&COLLISION_LIVE_PARKED_GND};
    lists.flags = {&SIM_TIME,           &KEEP_SIM_TIME_PAR,  &RT_PARKTRAFFIC_ONLY,       &AFG_AUTOMATIC,
                   &COLLISION_USER_AIR, &COLLISION_USER_GND, &COLLISION_LIVE_PARKED_GND, &SUPPRESS_STUB,
                   &LOG,                &ALWAYS_ON_TOP,      &SCAN_LIVERIES,             &LIG_AUTOMATIC,
                   &LIG_PRIORITIZE,     &SCAN_AIRPORTS,      &LIGHT_AIRCRAFT,            &HELICOPTERS,
                   &HIGH_PERF_AIRCRAFT, &NAV_LIGHTS_WHILE_PARKED, &AUTO_RANGE,           &LEARN_SOFT,
                   &STRAIGHT_PBS_ONLY,  &PARK_SOFT,          &PARK_FAKE,                 &WEEK,
                   &INITIAL_LOAD_ONLY,  &GUID_CHANGES};
    // These numbers are not written to a control from this list; CUSTOM_MAX_PARK is shown because
    // it also stands in the list of numbers.
    lists.hiddenNumbers = {&CUSTOM_PARKING_PERCENTAGE, &CUSTOM_MAX_PARK,  &mainWindow.MAIN_WINDOW_X,
                           &mainWindow.MAIN_WINDOW_Y,  &LAST_EPOCH_TIME,  &HOLDING_THRESHOLD_METERS,
                           &MAX_HOLDING_MINUTES,       &P3D_VERSION};
    lists.numbers = {&MATCHING_DEPTH, &LATERAL_RANGE,   &MAX_FIT,         &AUTO_RANGE_ABOVE_HEIGHT,
                     &MAX_LIVE,       &AIRPORT_RANGE,   &AIRPORT_HEIGHT,  &CUSTOM_MAX_PARK,
                     &TIME_SHIFT_DAYS, &TIME_SHIFT_HOURS, &TIME_SHIFT_MINS};
    lists.texts = {&PROGRAM_VERSION, &SIM_INSTALL_PATH};
    // The loop variable has to be a reference, as the address of a copy would dangle after each
    // pass.
    for (StringParameter& folder : lfolders) lists.texts.push_back(&folder);
    for (StringParameter& folder : afolders) lists.texts.push_back(&folder);
    lists.texts.push_back(&PROGRAM_INSTALL_PATH);
    lists.texts.push_back(&DESTINATION);
    lists.shownTexts = {&BLOCK_CALLSIGN};
    return lists;
}

void gf_loadParameters(const ParameterLists& lists) {
    // Reading comes first, because the controls are filled from the parameters' current values.
    lf_readParametersFile(lists);
    showLoadedValues(lists);
    gf_log(gf_makeBanner(70, 10, false, true, ""));
}

} // namespace kiv
