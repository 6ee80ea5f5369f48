/*
 * Builds the XML tree of an airport file from an ApfRecord and saves it. gf_writeApf has
 * buildDocument append the meta block, the parameters and the stands in that order, and touches
 * the disk only after the whole tree was built. The mode and the shared flag apfHandmade together
 * decide which parameters appear and how much of each stand is written. What is left out here is
 * what the readers can fill in from the airport's own file or the registration table, so both
 * sides must change together.
 */
#include "airfields/airportfiles/apf_writer.hpp"

#include "aircraftdata/regcode_table.hpp"
#include "airfields/airportfiles/apf_info.hpp"
#include "core/parameters/parameter_table.hpp"
#include "core/program_folders.hpp"
#include "core/xml_helpers.hpp"
#include "platform/files.hpp"

#include <fmt/format.h>

namespace kiv {

ApfInfo apfInfo;
bool apfHandmade = false;
// Atomic, so that single loads and stores from different threads need no lock.
std::atomic<std::int32_t> rtTrafficWeek{0};

namespace {

constexpr const char* trueText = "true";
constexpr const char* falseText = "false";

const char* boolText(bool value) { return value ? trueText : falseText; }

bool addBool(pugi::xml_node parameters, const BoolParameter& parameter) {
    return gf_addBoolParameterNode(parameters, parameter.key, parameter.current);
}
bool addInt(pugi::xml_node parameters, const IntParameter& parameter) {
    return gf_addIntParameterNode(parameters, parameter.key, parameter.current);
}

// The eleven settings a learned file keeps for its airport, in the order they are written.
bool addLearnedSettings(pugi::xml_node parameters) {
    // The && chain stops at the first parameter that could not be appended, and the false result
    // travels up to gf_writeApf, which then saves nothing.
    bool ok = addInt(parameters, LATERAL_RANGE) && addBool(parameters, AUTO_RANGE) && addBool(parameters, WEEK) &&
              addBool(parameters, PARK_FAKE) && addBool(parameters, PARK_SOFT) &&
              addInt(parameters, parking_percentage) && addBool(parameters, INITIAL_LOAD_ONLY) &&
              addInt(parameters, MAX_FIT) && addBool(parameters, RT_PARKTRAFFIC_ONLY);
    // A negative MAX_LIVE is left out of the file altogether, whereas 0 is written.
    if (ok && MAX_LIVE.current >= 0) ok = addInt(parameters, MAX_LIVE);
    return ok && addBool(parameters, LEARN_SOFT);
}

void addAttribute(pugi::xml_node element, const char* name, const std::string& value) {
    element.append_attribute(name).set_value(value.c_str());
}

// Stand radii are held in nautical miles and written in metres with one decimal: about 0.0162 in
// memory becomes "30.0".
std::string radiusText(const ParkPosition& stand) { return fmt::format("{:.1F}", stand.radius * metresPerNm); }

void writeFullForm(pugi::xml_node parkpos, const ParkPosition& stand) {
    // Six decimals of a degree keep latitude to roughly a tenth of a metre.
    addAttribute(parkpos, "latitude", fmt::format("{:.6f}", stand.lat));
    addAttribute(parkpos, "longitude", fmt::format("{:.6f}", stand.lon));
    addAttribute(parkpos, "heading", fmt::format("{:.1F}", stand.heading * radiansToDegrees));
    addAttribute(parkpos, "radius", radiusText(stand));
    // A helicopter stand gets heli in place of cargo, so its cargo flag is not kept and reads back
    // as false.
    if (stand.heli)
        addAttribute(parkpos, "heli", trueText);
    else
        addAttribute(parkpos, "cargo", boolText(stand.cargo));
    addAttribute(parkpos, "ramp", boolText(stand.ramp));
    // mergeLearned looks at this attribute to tell a stand it has to create from one it has to
    // find among the airport's own stands.
    if (stand.manual) addAttribute(parkpos, "manual", trueText);
}

void writeChangeForm(pugi::xml_node parkpos, const ParkPosition& stand) {
    // The value needs its flag beside it: mergeLearnedParkPos ignores a radius or cargo attribute
    // when the matching change flag is missing. A stand with only a new radius therefore leaves
    // the cargo setting of the airport's file in force.
    if (stand.radiusChanged) {
        addAttribute(parkpos, "radius_change", trueText);
        addAttribute(parkpos, "radius", radiusText(stand));
    }
    if (stand.cargoChanged) {
        addAttribute(parkpos, "cargo_change", trueText);
        addAttribute(parkpos, "cargo", boolText(stand.cargo));
    }
}

} // namespace

// Takes an unsigned 64-bit value so that a container size can be passed without narrowing.
bool lf_addIntParameterNode(pugi::xml_node parameters, const std::string& key, std::uint64_t value) {
    return gf_appendNameValueElement(parameters, "parameter", key, std::to_string(value));
}

bool lf_writeApfParameters(pugi::xml_node document, const ApfRecord& record, int mode) {
    const pugi::xml_node parameters = document.append_child("parameters");
    if (!parameters) return false;
    bool ok = gf_addStringParameterNode(parameters, std::string(airportNameEntry), record.airport_name) &&
              gf_addStringParameterNode(parameters, std::string(publisherEntry), record.publisher);
    if (ok && apfHandmade) ok = gf_addBoolParameterNode(parameters, std::string(handmadeEntry), true);
    // The altitude goes into generated and handmade files; any other learned file leaves it out.
    if (ok && (mode == apfModeGenerated || apfHandmade))
        ok = gf_addStringParameterNode(parameters, std::string(altitudeEntry), fmt::format("{}", record.altitude));
    // Counts the stands of this record, which for an ordinary learned file are just the selected
    // ones and not all the stands of the airport.
    if (ok) ok = lf_addIntParameterNode(parameters, std::string(numParkposEntry), record.stands.size());
    if (ok && apfHandmade)
        ok = gf_addIntParameterNode(parameters, std::string(qfRealEntry), record.Qf_real) &&
             gf_addIntParameterNode(parameters, std::string(qfSoftEntry), record.Qf_soft);
    if (ok && record.publisher == "unknown") ok = gf_addStringParameterNode(parameters, "BGLpath", record.BGLpath);
    if (ok && mode == apfModeLearned) ok = addLearnedSettings(parameters);
    return ok;
}

void lf_writeParkPosOption(pugi::xml_node parkpos, const ParkPosOption& option) {
    // Sequence number 0 marks an option that is not to be written. Numbering starts at 1 both in
    // the readers and in renumberOptions, so options numbered there pass.
    if (option.seq == 0) return;
    pugi::xml_node opt = parkpos.append_child("opt");
    addAttribute(opt, "reg", option.registration);
    // Airline and type are written only when the reader could not get them from the registration:
    // with an empty or unknown one they would otherwise be lost.
    if (option.registration.empty() || !gf_findRegcodeRecord(option.registration)) {
        addAttribute(opt, "airl", option.airline);
        addAttribute(opt, "type", option.type);
    }
    if (option.real == 0) addAttribute(opt, "soft", trueText);
    addAttribute(opt, "day", std::to_string(option.day));
    addAttribute(opt, "hh", gf_bitset2hours(option.halfHours));
    // The pair is joined as "DLH123:DLH456", the form lf_readOptIdentity splits at the colon. With
    // an empty callsign the text starts with the colon, and the coupled one still reads back in
    // its place.
    if (!option.coupledCallsign.empty())
        addAttribute(opt, "cs", option.callsign + ":" + option.coupledCallsign);
    else if (!option.callsign.empty())
        addAttribute(opt, "cs", option.callsign);
}

void writeParkPos(pugi::xml_node parkpositions, const ParkPosition& stand, int mode) {
    pugi::xml_node parkpos = parkpositions.append_child("parkpos");
    addAttribute(parkpos, "id", stand.name);
    if (mode == apfModeGenerated) {
        writeFullForm(parkpos, stand);
        // Generated files end here for each stand, before the options are reached.
        return;
    }
    // A manual stand exists nowhere but in the learned file, so it needs position and radius even
    // when its radius or cargo was changed as well; testing manual first ensures that.
    if (stand.manual)
        writeFullForm(parkpos, stand);
    else if (stand.radiusChanged || stand.cargoChanged)
        writeChangeForm(parkpos, stand);
    else if (apfHandmade)
        writeFullForm(parkpos, stand);
    // In an ordinary learned file, a stand that is neither manual nor changed consists of just its
    // id and these options.
    for (const ParkPosOption& option : stand.options) lf_writeParkPosOption(parkpos, option);
}

bool ApfRecord::buildDocument(pugi::xml_document& document, int mode) const {
    if (!gf_writeMetaBlock(document)) return false;
    if (!lf_writeApfParameters(document, *this, mode)) return false;
    const pugi::xml_node parkpositions = document.append_child("parkpositions");
    if (!parkpositions) return false;
    for (const ParkPosition& stand : stands) writeParkPos(parkpositions, stand, mode);
    return true;
}

bool ApfRecord::gf_writeApf(const std::string& path, int mode) const {
    pugi::xml_document document;
    if (!buildDocument(document, mode)) return false;
    return platform::writeFileReplacing(path, gf_xmlText(document));
}

} // namespace kiv
