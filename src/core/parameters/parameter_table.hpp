#pragma once
// Every parameter object of the program, the three push buttons and the four names of
// the XML meta block. MAIN_WINDOW_X and MAIN_WINDOW_Y are members of the main window's
// record (shared/main_window.hpp). Also MAX_LIVE and LATERAL_RANGE as the start found them.

#include "core/parameters/parameter.hpp"

#include <array>
#include <atomic>
#include <cstdint>

namespace kiv {

// Extra flags, flags
extern BoolParameter COLLISION_LIVE_PARKED_GND;
extern BoolParameter SIM_TIME, KEEP_SIM_TIME_PAR, RT_PARKTRAFFIC_ONLY, AFG_AUTOMATIC, COLLISION_USER_AIR,
    COLLISION_USER_GND, SUPPRESS_STUB, LOG, ALWAYS_ON_TOP, SCAN_LIVERIES, LIG_AUTOMATIC, LIG_PRIORITIZE,
    SCAN_AIRPORTS, LIGHT_AIRCRAFT, HELICOPTERS, HIGH_PERF_AIRCRAFT, NAV_LIGHTS_WHILE_PARKED, AUTO_RANGE,
    LEARN_SOFT, STRAIGHT_PBS_ONLY, PARK_SOFT, PARK_FAKE, WEEK, INITIAL_LOAD_ONLY, GUID_CHANGES;

// Hidden numbers
extern IntParameter CUSTOM_PARKING_PERCENTAGE, LAST_EPOCH_TIME, HOLDING_THRESHOLD_METERS, MAX_HOLDING_MINUTES,
    P3D_VERSION;

// Numbers with an edit box
extern IntTbParameter MATCHING_DEPTH, LATERAL_RANGE, MAX_FIT, AUTO_RANGE_ABOVE_HEIGHT, MAX_LIVE, AIRPORT_RANGE,
    AIRPORT_HEIGHT, CUSTOM_MAX_PARK, TIME_SHIFT_DAYS, TIME_SHIFT_HOURS, TIME_SHIFT_MINS, parking_percentage;

extern FloatParameter MAX_FIT_FL;

// Texts
extern StringParameter PROGRAM_VERSION, SIM_INSTALL_PATH, PROGRAM_INSTALL_PATH;
extern StringTbParameter DESTINATION, BLOCK_CALLSIGN, ALL_INSTALL_PATH;
// Livery folders and add-on airport folders, as the user wrote them into parameters.xml.
extern std::array<StringParameter, 10> lfolders;
extern std::array<StringParameter, 10> afolders;

// Names of the XML meta entries; only copyright has a value of its own.
extern StringParameter author, date, version, copyright;

extern ButtonControl flushStaticButton, unblockButton, rereadButton;

// MAX_LIVE and LATERAL_RANGE as the start found them (and as the user set them since).
extern std::atomic<std::int32_t> configuredMaxLive;
extern std::atomic<std::int32_t> configuredLateralRange;

// The settings that learned airport files carry, in the order they are read.
extern const std::array<const char*, 11> learnedAirportSettingKeys;

} // namespace kiv
