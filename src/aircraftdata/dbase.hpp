#pragma once
// The aircraft/airline data base: which model codes exist and their categories, which
// types stand in for each other, which airline codes exist, wing spans, fixes of wrong
// model texts, the airports the download server keeps archived files for, the publishers
// of scenery, and the registration table.
//
// gf_readDbase downloads dbase.zip and reads dbase.xml once per process, on the start-up
// worker, before any reader exists. It reads into fresh tables and puts them in place only
// when the whole file was read, so a failed reading leaves the tables as they were. After
// that the tables are only read, on any thread, without locks.

#include "aircraftdata/aircraft_category.hpp"
#include "aircraftdata/regcode_table.hpp"
#include "aircraftdata/text_tables.hpp"
#include "core/icase_pattern.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kiv {

// The unzipped data base, removed after a successful reading.
inline constexpr std::string_view dbaseFile = "input\\temp2.xml";

// A publisher of third-party airports and its airport entries: the ICAO code followed
// directly by the stand count of the archived airport file ("EGLL154").
struct ThirdpartyPublisher {
    std::string name;
    std::vector<std::string> airports;
};

// Every table of the data base. The program's tables are one instance of it, read through
// the named references below.
struct DbaseTables {
    TextSet knownModels;
    TextSet highPerfModelSet;
    TextSet heavyModelSet;
    TextSet largeModelSet;
    TextSet buzjetModelSet;
    TextSet rotorcraftModelSet;
    TextSet cargoModelSet;
    std::vector<std::vector<std::string>> similarGroups; // each sorted ascending
    TextSet icaoAirlines;
    TextSet cargoOperators;
    std::vector<std::vector<std::string>> publisherGroups;             // the publisher's name first
    // Each name of publisherGroups as the case-insensitive expression ".*name.*"; none for
    // a name that is no valid expression. Made by gf_installDbaseTables.
    std::vector<std::vector<IcasePattern>> publisherPatterns;
    TextMap<double> halfWingspans;                                     // model code to half span, nm
    double maxHalfWingspan = 0;                                        // nm; 0 before the first valid span
    std::array<double, aircraftCategoryCount> categoryHalfWingspans{}; // average per category, nm
    TextMap<std::string> modelFixes;                                   // wrong model text to model code
    TextSet simaddonAirports;
    std::vector<ThirdpartyPublisher> thirdpartyAirports;
    RegcodeTable regcodeTable;
    // The registrations of at most 4 characters whose airline is "PVT", in the table's
    // order, so that a title is not checked against the whole table. Made by
    // gf_installDbaseTables.
    std::vector<std::string> privateShortRegcodes;
};

extern const TextSet& knownModels;
extern const TextSet& highPerfModelSet;
extern const TextSet& heavyModelSet;
extern const TextSet& largeModelSet;
extern const TextSet& buzjetModelSet;
extern const TextSet& rotorcraftModelSet;
extern const TextSet& cargoModelSet;
extern const std::vector<std::vector<std::string>>& similarGroups;
extern const TextSet& icaoAirlines;
extern const TextSet& cargoOperators;
extern const std::vector<std::vector<std::string>>& publisherGroups;
extern const std::vector<std::vector<IcasePattern>>& publisherPatterns;
extern const TextMap<double>& halfWingspans;
extern const double& maxHalfWingspan;
extern const std::array<double, aircraftCategoryCount>& categoryHalfWingspans;
extern const TextMap<std::string>& modelFixes;
extern const TextSet& simaddonAirports;
extern const std::vector<ThirdpartyPublisher>& thirdpartyAirports;
extern const std::vector<std::string>& privateShortRegcodes;

// Downloads dbase.zip into dbaseFile, reads it into the tables and removes the file.
// Raises SysErrorException 23 when the download fails, UserErrorException 60 when the file
// is no well-formed XML, UserErrorException 61 when a required section is missing or
// empty, SysErrorException 299 or 288 for a failure in the publishers or the wing spans,
// the scrambler's errors for values that cannot be unscrambled, and the file system's
// error when the file cannot be removed. The file stays after a failure.
void gf_readDbase();

// Reads an unzipped data base file into `tables` (steps after the download; the file is
// not removed). Raises as gf_readDbase.
void gf_readDbaseFile(std::string_view path, DbaseTables& tables);

// Puts complete tables in place of the program's tables (derived tables are completed).
// Only before any reader of the tables exists.
void gf_installDbaseTables(DbaseTables&& tables);

// The first of large 2, heavy 3, buzjet 1, rotorcraft 5, high-performance 4 whose set holds
// the code; light 0 when none does.
AircraftCategory gf_modelCategory(std::string_view model);

// True when the code is not empty and is a known model.
bool gf_isKnownModel(std::string_view model);

// True when the code is not empty and is a known ICAO airline code.
bool lf_isIcaoAirline(std::string_view airline);

// Half the wing span of the model in nautical miles; for a model without a span of its
// own the average of its category (0 when the category has no span either).
double gf_halfWingspan(std::string_view model);

// The average half span of every category over halfWingspans (0 for a category with no
// span). Part of completing the tables.
std::array<double, aircraftCategoryCount> lf_averageWingspans(const DbaseTables& tables);

} // namespace kiv
