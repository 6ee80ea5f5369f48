/*
 * Turns the JSON text of a scenario into a Scenario and refuses what it does not know.
 * gf_parseScenario parses the text, checks the top-level keys and then hands each section to its
 * own reader, which fills the same Scenario. The readers share one list of unknown keys that is
 * judged only after all of them have run, so a single error can name several misspelt keys. A
 * value left out keeps the default that the Scenario structs declare, except for the few that are
 * required. Failures leave as std::runtime_error with a text that begins with "scenario:".
 */
#include "platform/simconnect/sim_scenario.hpp"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <stdexcept>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace kiv::platform::sim {

namespace {

using Json = nlohmann::json;

// Collects the keys of an object that the scenario does not know, with their place.
void collectUnknown(const Json& object, std::string_view place, std::initializer_list<std::string_view> known,
                    std::vector<std::string>& unknown) {
    // This is also the type check of a section: the readers call it first, so their later lookups
    // by key work on an object and not on, say, an array.
    if (!object.is_object()) throw std::runtime_error(fmt::format("scenario: {} must be an object", place));
    for (const auto& [key, value] : object.items()) {
        // In the place "events[2]" a key "knd" is noted as "events[2].knd"; at the root, where the
        // place is empty, it stays a bare "knd". Nothing is thrown yet, so that the search goes
        // on.
        if (std::find(known.begin(), known.end(), key) == known.end())
            unknown.push_back(place.empty() ? key : fmt::format("{}.{}", place, key));
    }
}

// The fallback stands in only for a missing key. A key that is present with null is no number and
// raises an error.
double number(const Json& object, const char* key, double fallback) {
    if (!object.contains(key)) return fallback;
    if (!object[key].is_number()) throw std::runtime_error(fmt::format("scenario: \"{}\" must be a number", key));
    return object[key].get<double>();
}

// A whole number from 0 to 4294967295 (an event number, a version part); `place` names it.
std::uint32_t unsigned32(const Json& value, std::string_view place) {
    // Anything that is not a number becomes -1, so the range test below refuses it with the same
    // message as a negative value.
    const double whole = value.is_number() ? value.get<double>() : -1;
    // The good case is spelled out and then negated, so that a NaN, for which every comparison is
    // false, would be refused as well. 5.0 passes, 5.5 does not.
    if (!(whole >= 0 && whole <= 4294967295.0 && std::floor(whole) == whole))
        throw std::runtime_error(fmt::format("scenario: {} must be a whole number from 0 to 4294967295", place));
    // A literal such as 5.0 is held as floating point and takes the second branch. Both branches
    // are exact, as a double holds every whole number in this range.
    return value.is_number_unsigned() ? static_cast<std::uint32_t>(value.get<std::uint64_t>())
                                      : static_cast<std::uint32_t>(whole);
}

bool flag(const Json& object, const char* key, bool fallback) {
    if (!object.contains(key)) return fallback;
    if (!object[key].is_boolean()) throw std::runtime_error(fmt::format("scenario: \"{}\" must be true or false", key));
    return object[key].get<bool>();
}

std::string text(const Json& object, const char* key, const std::string& fallback) {
    if (!object.contains(key)) return fallback;
    if (!object[key].is_string()) throw std::runtime_error(fmt::format("scenario: \"{}\" must be a text", key));
    return object[key].get<std::string>();
}

// The presence test comes first, so the fallback 0 handed to number is never used.
double required(const Json& object, const char* key, std::string_view place) {
    if (!object.contains(key)) throw std::runtime_error(fmt::format("scenario: {}.{} is missing", place, key));
    return number(object, key, 0);
}

EventKind eventKind(const std::string& kind) {
    static const std::pair<const char*, EventKind> kinds[] = {
        {"quit", EventKind::quit},
        {"pause", EventKind::pause},
        {"unpause", EventKind::unpause},
        {"flight_loaded", EventKind::flightLoaded},
        {"position_changed", EventKind::positionChanged},
        {"exception", EventKind::exception},
        {"frame_rate", EventKind::frameRate},
    };
    for (const auto& [name, value] : kinds)
        if (kind == name) return value;
    // An event without a kind arrives here too: readEvents passes an empty text, which matches no
    // name.
    throw std::runtime_error(fmt::format("scenario: unknown event kind \"{}\"", kind));
}

UserAircraft readUser(const Json& user, std::vector<std::string>& unknown) {
    collectUnknown(user, "user", {"lat", "lon", "altitude_ft", "heading_deg", "on_ground", "title", "atc_model", "path"},
                   unknown);
    UserAircraft result;
    result.lat = required(user, "lat", "user");
    result.lon = required(user, "lon", "user");
    // Left unset when the key is missing, which is not the same as 0: World puts an aircraft
    // without an altitude on the terrain.
    if (user.contains("altitude_ft")) result.altitude_ft = number(user, "altitude_ft", 0);
    result.heading_deg = number(user, "heading_deg", 0);
    result.onGround = flag(user, "on_ground", true);
    result.title = text(user, "title", result.title);
    result.atcModel = text(user, "atc_model", result.atcModel);
    if (!user.contains("path")) return result;
    for (std::size_t i = 0; i < user["path"].size(); ++i) {
        const Json& point = user["path"][i];
        collectUnknown(point, fmt::format("user.path[{}]", i),
                       {"t", "lat", "lon", "altitude_ft", "heading_deg", "on_ground"}, unknown);
        const std::string place = fmt::format("user.path[{}]", i);
        // The braces fill PathPoint by position, so this order must follow its fields. A point
        // without an altitude is at 0 ft, not on the terrain as the user aircraft itself would be.
        result.path.push_back({required(point, "t", place), required(point, "lat", place),
                               required(point, "lon", place), number(point, "altitude_ft", 0),
                               number(point, "heading_deg", 0), flag(point, "on_ground", true)});
    }
    return result;
}

void readStaticCg(const Json& cg, Scenario& scenario, std::vector<std::string>& unknown) {
    collectUnknown(cg, "static_cg_ft", {"default", "titles"}, unknown);
    scenario.staticCgDefault_ft = number(cg, "default", scenario.staticCgDefault_ft);
    if (!cg.contains("titles")) return;
    if (!cg["titles"].is_object()) throw std::runtime_error("scenario: static_cg_ft.titles must be an object");
    // The keys here are aircraft titles, free text, so they are not held against a list of known
    // keys.
    for (const auto& [title, height] : cg["titles"].items()) {
        if (!height.is_number()) throw std::runtime_error("scenario: a static CG height must be a number");
        scenario.staticCgByTitle[title] = height.get<double>();
    }
}

// Events may stand in any order in the file; World sorts them by time.
void readEvents(const Json& events, Scenario& scenario, std::vector<std::string>& unknown) {
    for (std::size_t i = 0; i < events.size(); ++i) {
        const Json& event = events[i];
        const std::string place = fmt::format("events[{}]", i);
        collectUnknown(event, place, {"t", "kind", "number", "value"}, unknown);
        TimedEvent timed{required(event, "t", place), eventKind(text(event, "kind", "")), 0, 0};
        // Goes through unsigned32, so a negative or fractional number is refused, while value
        // below may be any number.
        if (event.contains("number")) timed.number = unsigned32(event["number"], place + ".number");
        timed.value = number(event, "value", 0);
        scenario.events.push_back(timed);
    }
}

void readApplication(const Json& application, Scenario& scenario, std::vector<std::string>& unknown) {
    collectUnknown(application, "application", {"name", "version"}, unknown);
    scenario.applicationName = text(application, "name", scenario.applicationName);
    if (!application.contains("version")) return;
    const Json& version = application["version"];
    if (!version.is_array() || version.size() != 4)
        throw std::runtime_error("scenario: application.version must hold four numbers");
    for (std::size_t i = 0; i < 4; ++i)
        scenario.version[i] = unsigned32(version[i], fmt::format("application.version[{}]", i));
}

} // namespace

Scenario gf_parseScenario(std::string_view json) {
    Json root;
    // Has its own try block so that broken JSON syntax is told apart from a wrong value in
    // well-formed JSON.
    try {
        root = Json::parse(json);
    } catch (const Json::exception& e) {
        throw std::runtime_error(fmt::format("scenario: not a JSON text: {}", e.what()));
    }
    std::vector<std::string> unknown;
    collectUnknown(root, "", {"application", "ground_elevation_ft", "frame_rate", "user", "static_cg_ft",
                              "unknown_titles", "events"},
                   unknown);
    // Checked before the sections are read, so that a misspelt "usr" is reported as an unknown key
    // and not as a missing user.
    if (!unknown.empty())
        throw std::runtime_error(fmt::format("scenario: unknown keys: {}", fmt::join(unknown, ", ")));
    if (!root.contains("user")) throw std::runtime_error("scenario: user is missing");
    Scenario scenario;
    // Turns the library's own type errors, such as a number among unknown_titles, into the
    // promised std::runtime_error. The errors thrown by the readers are no Json::exception and
    // pass through unchanged.
    try {
        if (root.contains("application")) readApplication(root["application"], scenario, unknown);
        scenario.groundElevation_ft = number(root, "ground_elevation_ft", 0);
        scenario.frameRate = number(root, "frame_rate", scenario.frameRate);
        scenario.user = readUser(root["user"], unknown);
        if (root.contains("unknown_titles"))
            scenario.unknownTitles = root["unknown_titles"].get<std::vector<std::string>>();
        if (root.contains("events")) readEvents(root["events"], scenario, unknown);
        if (root.contains("static_cg_ft")) readStaticCg(root["static_cg_ft"], scenario, unknown);
    } catch (const Json::exception& e) {
        throw std::runtime_error(fmt::format("scenario: {}", e.what()));
    }
    // The list was empty at the first check, so what it holds now comes from inside the sections.
    if (!unknown.empty())
        throw std::runtime_error(fmt::format("scenario: unknown keys: {}", fmt::join(unknown, ", ")));
    // World divides by the frame rate when it follows real time, so zero must not get through.
    if (scenario.frameRate <= 0) throw std::runtime_error("scenario: frame_rate must be above 0");
    return scenario;
}

} // namespace kiv::platform::sim
