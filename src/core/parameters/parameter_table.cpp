/*
 * Defines the program's parameter objects and push buttons as globals, which other code reads and
 * changes through the header's extern declarations. Values in parameters.xml are matched to them
 * by key, so renaming a key leaves the value stored under the old name unread. A new parameter
 * needs its definition here, its declaration in the header and a place in a ParameterLists to be
 * read from the file. Static initialisers in other source files must not count on these objects
 * being ready.
 */
#include "core/parameters/parameter_table.hpp"

namespace kiv {

namespace {

template <std::size_t... I>
std::array<StringParameter, sizeof...(I)> folderKeys(const char* prefix, std::index_sequence<I...>) {
    // Expands to one element per index: prefix "lfolder" with I = 3 gives the key "lfolder3" and
    // an empty default. The elements are built directly in the array, so StringParameter needs no
    // copy or move.
    return {StringParameter(std::string(prefix) + std::to_string(I), "")...};
}

} // namespace

//                                          key                          default  id     row
BoolParameter COLLISION_LIVE_PARKED_GND    {"COLLISION_LIVE_PARKED_GND", false,   32835, 287};
// No control id occurs twice in this file. gf_toggleBoolParameter tells by the id whether a check
// box is the parameter's, so a repeated id would make two parameters answer to one box. The rows
// of the parameters are 28 apart, from 119 to 119 + 9 * 28 = 371.
BoolParameter SIM_TIME                     {"SIM_TIME",                  false,   32862, 231};
BoolParameter KEEP_SIM_TIME_PAR            {"KEEP_SIM_TIME_PAR",         false,   32863, 287};
BoolParameter RT_PARKTRAFFIC_ONLY          {"RT_PARKTRAFFIC_ONLY",       false,   32857, 371};
BoolParameter AFG_AUTOMATIC                {"AFG_AUTOMATIC",             true,    32803, 175};
BoolParameter COLLISION_USER_AIR           {"COLLISION_USER_AIR",        true,    32833, 287};
BoolParameter COLLISION_USER_GND           {"COLLISION_USER_GND",        true,    32834, 287};
BoolParameter SUPPRESS_STUB                {"SUPPRESS_STUB",             true,    32801, 147};
BoolParameter LOG                          {"LOG",                       true,    32779, 147};
BoolParameter ALWAYS_ON_TOP                {"ALWAYS_ON_TOP",             false,   32771, 147};
BoolParameter SCAN_LIVERIES                {"SCAN_LIVERIES",             true,    32797, 147};
BoolParameter LIG_AUTOMATIC                {"LIG_AUTOMATIC",             true,    32798, 147};
BoolParameter LIG_PRIORITIZE               {"LIG_PRIORITIZE",            false,   32799, 147};
BoolParameter SCAN_AIRPORTS                {"SCAN_AIRPORTS",             true,    32802, 175};
BoolParameter LIGHT_AIRCRAFT               {"LIGHT_AIRCRAFT",            true,    32809, 203};
BoolParameter HELICOPTERS                  {"HELICOPTERS",               true,    32810, 203};
BoolParameter HIGH_PERF_AIRCRAFT           {"HIGH_PERF_AIRCRAFT",        true,    32811, 203};
BoolParameter NAV_LIGHTS_WHILE_PARKED      {"NAV_LIGHTS_WHILE_PARKED",   true,    32778, 175};
BoolParameter AUTO_RANGE                   {"AUTO_RANGE",                true,    32819, 231};
BoolParameter LEARN_SOFT                   {"LEARN_SOFT",                true,    32777, 175};
BoolParameter STRAIGHT_PBS_ONLY            {"STRAIGHT_PBS_ONLY",         false,   32856, 315};
BoolParameter PARK_SOFT                    {"PARK_SOFT",                 true,    32851, 371};
BoolParameter PARK_FAKE                    {"PARK_FAKE",                 false,   32852, 371};
BoolParameter WEEK                         {"WEEK",                      false,   32854, 371};
BoolParameter INITIAL_LOAD_ONLY            {"INITIAL_LOAD_ONLY",         false,   32850, 371};
BoolParameter GUID_CHANGES                 {"GUID_CHANGES",              true,    32773, 203};

//                                          key                          default  min     max
IntParameter CUSTOM_PARKING_PERCENTAGE     {"CUSTOM_PARKING_PERCENTAGE", -1,      -1,     100};
IntParameter LAST_EPOCH_TIME               {"LAST_EPOCH_TIME",           0,       0,      2147483647};
IntParameter HOLDING_THRESHOLD_METERS      {"HOLDING_THRESHOLD_METERS",  250,     10,     4000};
IntParameter MAX_HOLDING_MINUTES           {"MAX_HOLDING_MINUTES",       20,      1,      60};
// gf_getP3dMajorVersion falls back on this value when the install path names no version, so the
// range holds just the versions that function can name.
IntParameter P3D_VERSION                   {"P3D_VERSION",               5,       5,      6};

//                                          key                          default  min     max    id     row
IntTbParameter MATCHING_DEPTH              {"MATCHING_DEPTH",            4,       1,      4,     32808, 203};
IntTbParameter LATERAL_RANGE               {"LATERAL_RANGE",             40,      2,      100,   32818, 231};
IntTbParameter MAX_FIT                     {"MAX_FIT",                   47,      0,      47,    32853, 371};
IntTbParameter AUTO_RANGE_ABOVE_HEIGHT     {"AUTO_RANGE_ABOVE_HEIGHT",   49000,   18000,  49000, 32820, 231};
// -1 is both default and minimum; raising the minimum to 0 would put the default outside its own
// range. CUSTOM_MAX_PARK is built the same way.
IntTbParameter MAX_LIVE                    {"MAX_LIVE",                  -1,      -1,     300,   32821, 315};
IntTbParameter AIRPORT_RANGE               {"AIRPORT_RANGE",             20,      8,      30,    32841, 343};
IntTbParameter AIRPORT_HEIGHT              {"AIRPORT_HEIGHT",            18000,   2000,   45000, 32842, 343};
IntTbParameter CUSTOM_MAX_PARK             {"CUSTOM_MAX_PARK",           -1,      -1,     500,   32865, 315};
// Hours end at 23 and minutes at 59, one short of the next unit, so no shift can be written in two
// ways. The largest is 28 days 23:59, or 41759 minutes.
IntTbParameter TIME_SHIFT_DAYS             {"TIME_SHIFT_DAYS",           0,       0,      28,    32859, 259};
IntTbParameter TIME_SHIFT_HOURS            {"TIME_SHIFT_HOURS",          0,       0,      23,    32860, 231};
IntTbParameter TIME_SHIFT_MINS             {"TIME_SHIFT_MINS",           0,       0,      59,    32861, 287};
IntTbParameter parking_percentage          {"parking_percentage",        30,      0,      100,   32848, 371};

FloatParameter MAX_FIT_FL                  {"MAX_FIT_FL",                24.0f,   0.5f,   24.0f, 32855, 371};

StringParameter PROGRAM_VERSION            {"PROGRAM_VERSION",           ""};
StringParameter SIM_INSTALL_PATH           {"SIM_INSTALL_PATH",          ""};
StringParameter PROGRAM_INSTALL_PATH       {"PROGRAM_INSTALL_PATH",      ""};
StringTbParameter DESTINATION              {"DESTINATION",               "",                      32840, 343};
StringTbParameter BLOCK_CALLSIGN           {"BLOCK_CALLSIGN",            "",                      32828, 259};
StringTbParameter ALL_INSTALL_PATH         {"ALL_INSTALL_PATH",          "",                      32788, 119};
// Ten keys, lfolder0 to lfolder9. The header declares the size too, so a longer list means
// changing both declarations and the sequence together, or the code does not compile.
std::array<StringParameter, 10> lfolders = folderKeys("lfolder", std::make_index_sequence<10>());
std::array<StringParameter, 10> afolders = folderKeys("afolder", std::make_index_sequence<10>());

StringParameter author                     {"author",                    ""};
StringParameter date                       {"date",                      ""};
StringParameter version                    {"version",                   ""};
StringParameter copyright                  {"copyright",                 "Copyright (c) 2026 Skyvane makers"};

ButtonControl flushStaticButton            {"Flush static",                                       32858, 369};
ButtonControl unblockButton                {"Unblock",                                            32829, 257};
ButtonControl rereadButton                 {"Re-read",                                            32838, 341};

// Repeats the default of MAX_LIVE and has to follow it when that changes. A learned airport file
// can carry a MAX_LIVE as well, so the user's own value is kept apart here.
std::atomic<std::int32_t> configuredMaxLive{-1};
std::atomic<std::int32_t> configuredLateralRange{40};

// Plain texts that the compiler does not check against the objects above: a key renamed there must
// be renamed here. Dropping a name without lowering the size, here and in the header, would leave
// a null pointer at the end.
const std::array<const char*, 11> learnedAirportSettingKeys = {
    "LATERAL_RANGE", "AUTO_RANGE", "INITIAL_LOAD_ONLY", "PARK_SOFT", "PARK_FAKE", "parking_percentage",
    "MAX_FIT", "WEEK", "RT_PARKTRAFFIC_ONLY", "LEARN_SOFT", "MAX_LIVE"};

} // namespace kiv
