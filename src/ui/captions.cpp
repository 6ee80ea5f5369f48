/*
 * Builds the text labels that stand beside the window's controls and paints them. Four functions
 * each return a list of captions worked out from the current parameters and the parking state, and
 * lf_paintCaptions paints the lists one after the other through lf_paintText. No caption is kept
 * between paints, so a changed value shows in its label's text or colour only when the window is
 * painted again.
 */
#include "airfields/parking/parking_state.hpp"
#include "airfields/scenery/airport_scan.hpp"
#include "core/program_folders.hpp"
#include "core/parameters/parameter_table.hpp"
#include "core/strings.hpp"
#include "shared/parking_controls.hpp"
#include "ui/commands.hpp"
#include "shared/main_window.hpp"
#include "ui/painting.hpp"

#include <string>

#include <fmt/format.h>

namespace kiv {

namespace p = platform;

namespace {

// The row is taken from a parameter's control, so a label stays in line with that control if its
// row changes; x is fixed in the lists below.
struct Caption {
    int x;
    std::int32_t row;
    std::string text;
    p::COLORREF colour;
};

// The argument tells when to grey, so callers holding an "enabled" value have to negate it.
p::COLORREF blackUnless(bool grey) { return grey ? colourGrey : colourBlack; }
// Yellow marks a setting or state that should catch the eye; the second argument is the colour for
// the normal case.
p::COLORREF yellowWhen(bool on, p::COLORREF otherwise = colourBlack) { return on ? colourYellow : otherwise; }

// Asks the control itself, so the label follows its enabled state and not whether the box is
// ticked.
bool boxEnabled(const ParameterControl& control) { return p::IsWindowEnabled(control.window.load()) != 0; }

std::string plural(std::string_view noun, int count) { return fmt::format("{}{}", noun, gf_pluralSuffix(count)); }

// The renewal count-down shows while static parking renews itself every 20 minutes.
bool renewalShown() {
    // Read once, so that both limits below test the same number even if it changes meanwhile.
    const int minutes = mainWindow.minutesToRenewal;
    // Shown for 1 to 19 minutes; 0 and 20 hide it. Initial load only suppresses the count-down,
    // unless parked traffic only is on as well.
    return parkingActive && !parkingRunning && (!INITIAL_LOAD_ONLY.current || RT_PARKTRAFFIC_ONLY.current) &&
           minutes > 0 && minutes < 20;
}

std::vector<Caption> timeAndOptionCaptions() {
    // One colour for the whole time-shift group, so its labels turn grey together. Among the
    // others, "Stay on top" is yellow when on, but "GUID changes" when off.
    const p::COLORREF ts = blackUnless(!mainWindow.timeShiftEnabled);
    return {
        {652, TIME_SHIFT_DAYS.row, "Time shift:", ts},
        {672, KEEP_SIM_TIME_PAR.row, "Save", ts},
        {672, TIME_SHIFT_HOURS.row, "Sim Time", ts},
        {672, LOG.row, "Log", colourBlack},
        {768, ALWAYS_ON_TOP.row, "Stay on top", yellowWhen(ALWAYS_ON_TOP.current)},
        {768, LEARN_SOFT.row, "Learn Soft", colourBlack},
        {672, NAV_LIGHTS_WHILE_PARKED.row, "Nav lights", colourBlack},
        {768, GUID_CHANGES.row, "GUID changes", yellowWhen(!GUID_CHANGES.current)},
        {788, TIME_SHIFT_DAYS.row, plural("day", TIME_SHIFT_DAYS.current), ts},
        {788, TIME_SHIFT_HOURS.row, plural("hour", TIME_SHIFT_HOURS.current), ts},
        {788, TIME_SHIFT_MINS.row, plural("minute", TIME_SHIFT_MINS.current), ts},
    };
}

std::vector<Caption> scanCaptions() {
    std::vector<Caption> captions = {
        {5, ALL_INSTALL_PATH.row, "Install path:", colourBlack},
        {25, LIG_AUTOMATIC.row, "Scan for liveries", yellowWhen(SCAN_LIVERIES.current)},
        {237, LIG_AUTOMATIC.row, "Automatic", colourBlack},
        {450, LIG_PRIORITIZE.row, "Prioritize", colourBlack},
        {556, SUPPRESS_STUB.row, "Stub", colourBlack},
        {25, SCAN_AIRPORTS.row, "Scan for addon airports", yellowWhen(SCAN_AIRPORTS.current)},
        {237, AFG_AUTOMATIC.row, "Automatic", colourBlack},
    };
    // Left out altogether at 0. It shares the row of the airport scan box and is the one caption
    // of this group that comes and goes.
    if (offlineLearningCount > 0) captions.push_back({323, SCAN_AIRPORTS.row, lf_formatAirportCount(), colourYellow});
    return captions;
}

std::vector<Caption> matchingAndTrafficCaptions() {
    // The height applies only with the automatic range, so its two labels are grey without it,
    // just as autoRangeChanged enables the field only then.
    const p::COLORREF autoRange = blackUnless(!AUTO_RANGE.current);
    return {
        {5, MATCHING_DEPTH.row, "Max aircraft matching depth", colourBlack},
        {253, LIGHT_AIRCRAFT.row, "Optional:", colourBlack},
        {343, LIGHT_AIRCRAFT.row, "Light aircraft", blackUnless(!boxEnabled(LIGHT_AIRCRAFT))},
        {450, HELICOPTERS.row, "Helicopters", blackUnless(!boxEnabled(HELICOPTERS))},
        {556, HIGH_PERF_AIRCRAFT.row, "FighterJets", blackUnless(!boxEnabled(HIGH_PERF_AIRCRAFT))},
        {5, LATERAL_RANGE.row, "Traffic injection", colourBlack},
        {167, LATERAL_RANGE.row, "radius:", colourBlack},
        {260, LATERAL_RANGE.row, "nm,  or", colourBlack},
        {343, AUTO_RANGE.row, "auto range", colourBlack},
        {430, AUTO_RANGE_ABOVE_HEIGHT.row, "ah:", autoRange},
        {510, AUTO_RANGE_ABOVE_HEIGHT.row, "ft", autoRange},
        {5, BLOCK_CALLSIGN.row, "Callsigns", colourBlack},
        {172, BLOCK_CALLSIGN.row, "block:", colourBlack},
        {5, COLLISION_USER_GND.row, "Collision avoidance", colourBlack},
        {237, COLLISION_USER_GND.row, "User ground", colourBlack},
        {343, COLLISION_USER_AIR.row, "User air", colourBlack},
        {450, COLLISION_LIVE_PARKED_GND.row, "Live X parked", colourBlack},
    };
}

std::vector<Caption> parkingCaptions() {
    // This and the next value are read once, so that all parking captions of one paint agree with
    // each other.
    const bool running = parkingRunning;
    const bool parkedTrafficOnly = RT_PARKTRAFFIC_ONLY.current;
    // With parked traffic only, the options for generated parking are greyed, while the label "PT
    // only" stays black because that box is the way back.
    const p::COLORREF pt = blackUnless(parkedTrafficOnly);
    // The two limits, generic max park and max live, are grey at their default and yellow once
    // changed, so a value set by the user stands out.
    std::vector<Caption> captions = {
        {5, CUSTOM_MAX_PARK.row, fmt::format("Airport parking{}", running ? " active" : ""), yellowWhen(running)},
        {217, CUSTOM_MAX_PARK.row, "generic max park:",
         yellowWhen(CUSTOM_MAX_PARK.current != CUSTOM_MAX_PARK.defaultValue, colourGrey)},
        {536, MAX_LIVE.row, "max live:", yellowWhen(MAX_LIVE.current != MAX_LIVE.defaultValue, colourGrey)},
        {672, STRAIGHT_PBS_ONLY.row, "Straight push backs only", blackUnless(!STRAIGHT_PBS_ONLY.current)},
        {139, DESTINATION.row, "destination:", colourBlack},
        {303, AIRPORT_RANGE.row, "range:", colourBlack},
        {393, AIRPORT_RANGE.row, "nm", colourBlack},
        {440, AIRPORT_HEIGHT.row, "height above gnd:", colourBlack},
        {621, AIRPORT_HEIGHT.row, "ft", colourBlack},
    };
    if (renewalShown())
        captions.push_back(
            {5, AIRPORT_RANGE.row, fmt::format("(next in {} min)", mainWindow.minutesToRenewal.load()), colourBlack});
    // Three cases: grey under parked traffic only, whatever the option's own value; otherwise
    // yellow when on and black when off.
    const p::COLORREF ilo = parkedTrafficOnly ? colourGrey : yellowWhen(INITIAL_LOAD_ONLY.current);
    captions.insert(captions.end(), {
                                        {25, PARK_FAKE.row, "Fake", pt},
                                        {91, WEEK.row, "Week", pt},
                                        {171, PARK_SOFT.row, "Soft", pt},
                                        {264, parking_percentage.row, "wanted: ", pt},
                                        {363, parking_percentage.row, "%", pt},
                                        {450, INITIAL_LOAD_ONLY.row, "ILO", ilo},
                                        {506, MAX_FIT_FL.row, "Max fit:", pt},
                                        {662, RT_PARKTRAFFIC_ONLY.row, "PT only", colourBlack},
                                    });
    return captions;
}

} // namespace

std::string lf_formatAirportCount() {
    // One read serves both the number and the plural ending, so the two always fit together.
    const int count = offlineLearningCount;
    return fmt::format("{} airport{} in {} folder", count, gf_pluralSuffix(count), tbloFolder);
}

void lf_paintCaptions() {
    // Each returned list lives until its inner loop ends, so the reference to the caption stays
    // valid while it is painted.
    for (auto* group : {timeAndOptionCaptions, scanCaptions, matchingAndTrafficCaptions, parkingCaptions})
        for (const Caption& caption : group()) lf_paintText(caption.x, caption.row, caption.text, caption.colour);
}

} // namespace kiv
