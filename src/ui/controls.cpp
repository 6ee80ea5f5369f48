// The controls of the main window, created on WM_CREATE at the places of its layout.

#include "core/parameters/parameter_table.hpp"
#include "ui/edit_boxes.hpp"
#include "shared/main_window.hpp"
#include "ui/window_procedure.hpp"

namespace kiv {

namespace p = platform;

namespace {

// The parameter is held by reference, so createCheckbox runs on the shared object itself and not
// on a copy. Only x is given here: equal values put boxes in one column, as 5 does for
// SCAN_LIVERIES, SCAN_AIRPORTS and PARK_FAKE.
struct CheckBoxPlace {
    BoolParameter& parameter;
    int x;
};

struct EditBoxPlace {
    ParameterControl& control;
    int x;
    int width;
    // A window procedure gets no argument that names its parameter, so each box needs a function
    // of its own; the templates make one per parameter.
    p::WNDPROC procedure;
};

struct ButtonPlace {
    ButtonControl& button;
    int x;
    int width;
};

} // namespace

void lf_createControls(p::HWND hwnd, const p::CREATESTRUCT* creation) {
    // Without creation data the instance handle stays null, and the controls are still created
    // with it.
    const p::HINSTANCE instance = creation != nullptr ? creation->hInstance : nullptr;
    const CheckBoxPlace checkBoxes[] = {
        {SCAN_LIVERIES, 5},         {LIG_AUTOMATIC, 217},       {LIG_PRIORITIZE, 430},
        {SUPPRESS_STUB, 536},       {LOG, 652},                 {ALWAYS_ON_TOP, 748},
        {SCAN_AIRPORTS, 5},         {AFG_AUTOMATIC, 217},       {NAV_LIGHTS_WHILE_PARKED, 652},
        {LEARN_SOFT, 748},          {LIGHT_AIRCRAFT, 323},      {HELICOPTERS, 430},
        {HIGH_PERF_AIRCRAFT, 536},  {GUID_CHANGES, 748},        {AUTO_RANGE, 323},
        {SIM_TIME, 652},            {COLLISION_USER_GND, 217},  {COLLISION_USER_AIR, 323},
        {COLLISION_LIVE_PARKED_GND, 430}, {KEEP_SIM_TIME_PAR, 652}, {STRAIGHT_PBS_ONLY, 652},
        {PARK_FAKE, 5},             {WEEK, 71},                 {PARK_SOFT, 151},
        {INITIAL_LOAD_ONLY, 430},   {RT_PARKTRAFFIC_ONLY, 642},
    };
    // MAX_FIT_FL has its own procedure because its value is a float kept in step with MAX_FIT; the
    // number and text templates take only IntTbParameter and StringTbParameter. A new box must get
    // the template for its own parameter, or Enter in it would act on another one.
    const EditBoxPlace editBoxes[] = {
        {ALL_INSTALL_PATH, 111, 1200, stringBoxProc<ALL_INSTALL_PATH>},
        {MATCHING_DEPTH, 217, 24, intBoxProc<MATCHING_DEPTH>},
        {LATERAL_RANGE, 217, 34, intBoxProc<LATERAL_RANGE>},
        {AUTO_RANGE_ABOVE_HEIGHT, 455, 50, intBoxProc<AUTO_RANGE_ABOVE_HEIGHT>},
        {TIME_SHIFT_HOURS, 748, 30, intBoxProc<TIME_SHIFT_HOURS>},
        {BLOCK_CALLSIGN, 217, 100, stringBoxProc<BLOCK_CALLSIGN>},
        {TIME_SHIFT_DAYS, 748, 30, intBoxProc<TIME_SHIFT_DAYS>},
        {TIME_SHIFT_MINS, 748, 30, intBoxProc<TIME_SHIFT_MINS>},
        {CUSTOM_MAX_PARK, 353, 34, intBoxProc<CUSTOM_MAX_PARK>},
        {MAX_LIVE, 601, 34, intBoxProc<MAX_LIVE>},
        {DESTINATION, 217, 50, stringBoxProc<DESTINATION>},
        {AIRPORT_RANGE, 353, 34, intBoxProc<AIRPORT_RANGE>},
        {AIRPORT_HEIGHT, 566, 50, intBoxProc<AIRPORT_HEIGHT>},
        {parking_percentage, 323, 34, intBoxProc<parking_percentage>},
        {MAX_FIT_FL, 566, 24, lf_maxFitEditProc},
    };
    // rereadButton and flushStaticButton share x and width, so they line up in one column.
    const ButtonPlace buttons[] = {
        {unblockButton, 323, 70},
        {rereadButton, 758, 90},
        {flushStaticButton, 758, 90},
    };
    for (const CheckBoxPlace& place : checkBoxes) place.parameter.createCheckbox(hwnd, instance, place.x);
    for (const EditBoxPlace& place : editBoxes)
        createEditBox(place.control, hwnd, instance, place.x, place.width, 0, place.procedure);
    for (const ButtonPlace& place : buttons) place.button.createButton(hwnd, instance, place.x, place.width);
}

} // namespace kiv
