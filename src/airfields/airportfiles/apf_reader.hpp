#pragma once
// Readers of the elements of an airport file (format in apf_writer.hpp): one `parkpos`
// element with its `opt` children to a ParkPosition, and one value of `parameters`.
// Absent attributes take defaults and malformed numbers read as far as they parse; the
// readers raise nothing for content.

#include "airfields/parking/park_position.hpp"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <pugixml.hpp>

namespace kiv {

struct OptIdentity {
    std::string callsign;
    std::string coupledCallsign;
    std::string airline;
    std::string type;
};

// cs="DLH123:DLH456" gives both callsigns (a second ':' leaves the coupled one empty);
// airline and type come from the registration table when it knows `reg`, else from
// `airl` and `type`.
OptIdentity lf_readOptIdentity(const pugi::xml_node& opt);
std::pair<std::string, std::string> lf_readOptAirlineAndType(const pugi::xml_node& opt);

// The option of one `opt` element with the given seq and locked flag.
ParkPosOption lf_readParkPosOption(const pugi::xml_node& opt, std::int32_t seq, std::int32_t locked);

// Appends the stand of one `parkpos` element, with its options numbered 1, 2, ... in
// document order and locked as given, to `stands`. Checks nothing.
void lf_readParkPos(const pugi::xml_node& parkpos, const std::string& name, std::int32_t locked,
                    std::vector<ParkPosition>& stands);

// Appends the stands of the first top-level `parkpositions` element (none without one),
// locked. A name seen before raises UserErrorException 94 ("Parking position {} appears
// more than once?"); the stands before it stay appended.
void lf_readUniqueStands(const pugi::xml_document& document, std::vector<ParkPosition>& stands);

// The value of the first `parameter` of that name below `parameters`: empty when there is
// none; false, 0 or "" when it has no value.
std::optional<bool> lf_readBoolParameter(const pugi::xml_document& document, const std::string& key);
std::optional<std::int32_t> lf_readIntParameter(const pugi::xml_document& document, const std::string& key);
std::optional<std::int32_t> lf_readRtTrafficWeek(const pugi::xml_document& document);
std::optional<std::string> lf_readStringParameter(const pugi::xml_document& document, const std::string& key);

} // namespace kiv
