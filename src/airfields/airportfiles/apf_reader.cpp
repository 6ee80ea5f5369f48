/*
 * Turns the elements of a loaded airport file into stands, options and single parameter values.
 * lf_readUniqueStands walks the parkpos elements and hands each to lf_readParkPos, which builds
 * its options through lf_readParkPosOption and lf_readOptIdentity and appends one finished stand.
 * The parameter readers share one lookup and differ only in how they convert the text. The caller
 * keeps the document and the stand vector; nothing is stored here between calls.
 */
#include "airfields/airportfiles/apf_reader.hpp"

#include "core/exceptions.hpp"
#include "core/parameters/parameter.hpp"
#include "core/program_folders.hpp"
#include "core/xml_helpers.hpp"

#include <fmt/format.h>

namespace kiv {

namespace {

constexpr std::size_t optionsReserved = 256;

// Two kinds of absence stay apart: no matching element gives nullopt, while an element without a
// value attribute gives an empty handle that converts to false, 0 or "". The handle points into
// the document, so it must be used while the document lives.
std::optional<pugi::xml_attribute> parameterValue(const pugi::xml_document& document, const std::string& key) {
    const pugi::xpath_node found = document.select_node(gf_makeParameterXPath(key).c_str());
    if (!found) return std::nullopt;
    return found.node().attribute("value");
}

} // namespace

std::pair<std::string, std::string> lf_readOptAirlineAndType(const pugi::xml_node& opt) {
    return {opt.attribute("airl").value(), opt.attribute("type").value()};
}

OptIdentity lf_readOptIdentity(const pugi::xml_node& opt) {
    OptIdentity identity;
    const std::string cs = opt.attribute("cs").value();
    const std::size_t colon = cs.find(':');
    if (colon == std::string::npos) {
        identity.callsign = cs;
    } else {
        identity.callsign = cs.substr(0, colon);
        const std::string rest = cs.substr(colon + 1);
        // Only a remainder without a further colon counts as the coupled callsign: "A:B:C" gives
        // callsign "A" and leaves the coupled one empty.
        if (rest.find(':') == std::string::npos) identity.coupledCallsign = rest;
    }
    const std::string registration = opt.attribute("reg").value();
    // The registration table wins over the attributes. lf_writeParkPosOption relies on this order,
    // since it leaves out airl and type for a registration the table knows.
    if (!gf_airlineAndTypeOfRegistration(registration, identity.airline, identity.type))
        std::tie(identity.airline, identity.type) = lf_readOptAirlineAndType(opt);
    return identity;
}

ParkPosOption lf_readParkPosOption(const pugi::xml_node& opt, std::int32_t seq, std::int32_t locked) {
    OptIdentity identity = lf_readOptIdentity(opt);
    ParkPosOption option;
    option.airline = std::move(identity.airline);
    option.type = std::move(identity.type);
    option.registration = opt.attribute("reg").value();
    option.callsign = std::move(identity.callsign);
    option.coupledCallsign = std::move(identity.coupledCallsign);
    option.halfHours = lf_hours2bitset(opt.attribute("hh").value());
    option.seq = seq;
    option.day = static_cast<std::int32_t>(opt.attribute("day").as_uint());
    option.locked = locked;
    // The file marks the exception and the option stores the rule: soft="true" gives real 0, and a
    // missing attribute gives real 1.
    option.real = opt.attribute("soft").as_bool() ? 0 : 1;
    return option;
}

void lf_readParkPos(const pugi::xml_node& parkpos, const std::string& name, std::int32_t locked,
                    std::vector<ParkPosition>& stands) {
    std::vector<ParkPosOption> options;
    // One generous reservation avoids repeated regrowth while options are added; shrink_to_fit
    // then asks for the surplus to be given back before the vector moves into the stand.
    options.reserve(optionsReserved);
    const double lat = gf_attributeAsDouble(parkpos, "latitude");
    const double lon = gf_attributeAsDouble(parkpos, "longitude");
    const double radius_m = gf_attributeAsDouble(parkpos, "radius");
    std::int32_t seq = 1;
    for (const pugi::xml_node opt : parkpos.children("opt")) options.push_back(lf_readParkPosOption(opt, seq++, locked));
    options.shrink_to_fit();
    const bool heli = parkpos.attribute("heli").as_bool();
    const bool ramp = parkpos.attribute("ramp").as_bool();
    const bool cargo = parkpos.attribute("cargo").as_bool();
    // Headings are degrees in the file and radians in memory, so 180.0 becomes about 3.1416.
    const double heading = gf_attributeAsDouble(parkpos, "heading") * degreesToRadians;
    // The last three arguments are all bool, so the compiler will not notice if cargo, ramp and
    // heli are swapped.
    stands.emplace_back(name, std::move(options), lat, lon, heading, radius_m, cargo, ramp, heli);
}

void lf_readUniqueStands(const pugi::xml_document& document, std::vector<ParkPosition>& stands) {
    const pugi::xml_node parkpositions = document.child("parkpositions");
    if (!parkpositions) return;
    std::set<std::string> names;
    for (const pugi::xml_node parkpos : parkpositions.children("parkpos")) {
        const std::string name = parkpos.attribute("id").value();
        // The check comes before the element is read, so the second stand of a name is not
        // appended. Elements without an id share the empty name and collide in the same way.
        if (!names.insert(name).second)
            throw UserErrorException(94, fmt::format("Parking position {} appears more than once?", name));
        lf_readParkPos(parkpos, name, 1, stands);
    }
}

std::optional<bool> lf_readBoolParameter(const pugi::xml_document& document, const std::string& key) {
    const auto value = parameterValue(document, key);
    if (!value) return std::nullopt;
    return value->as_bool();
}

std::optional<std::int32_t> lf_readIntParameter(const pugi::xml_document& document, const std::string& key) {
    const auto value = parameterValue(document, key);
    if (!value) return std::nullopt;
    return value->as_int();
}

std::optional<std::int32_t> lf_readRtTrafficWeek(const pugi::xml_document& document) {
    const auto value = parameterValue(document, std::string(rtTrafficWeekEntry));
    if (!value) return std::nullopt;
    return static_cast<std::int32_t>(value->as_uint());
}

std::optional<std::string> lf_readStringParameter(const pugi::xml_document& document, const std::string& key) {
    const auto value = parameterValue(document, key);
    if (!value) return std::nullopt;
    return std::string(value->value());
}

} // namespace kiv
