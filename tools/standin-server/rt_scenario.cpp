/*
 * Reads a JSON scenario into a Scenario and works out what it holds at a given moment.
 * readScenario passes each section to a reader that refuses unknown keys, so a misspelt name stops
 * the load instead of being ignored. Absent optional keys fall back to defaults, and errors leave
 * as exceptions. Afterwards Flight::at, Scenario::qnhAt and Fault::appliesTo answer from the
 * loaded data without changing it.
 */
#include "rt_scenario.hpp"

#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>

#include <zlib.h>

namespace standin {

namespace {

using nlohmann::json;

void checkKeys(const json& object, const std::set<std::string>& known, const std::string& where) {
    if (!object.is_object()) throw std::runtime_error(where + " is no object");
    for (const auto& item : object.items())
        if (!known.contains(item.key())) throw std::runtime_error("unknown key " + item.key() + " in " + where);
}

// The default covers an absent key only; a value of another type, null included, makes get throw.
std::string text(const json& object, const char* key, const std::string& otherwise = {}) {
    return object.contains(key) ? object.at(key).get<std::string>() : otherwise;
}

double number(const json& object, const char* key, double otherwise = 0) {
    return object.contains(key) ? object.at(key).get<double>() : otherwise;
}

Flight readFlight(const json& item) {
    checkKeys(item,
              {"hex", "callsign", "registration", "type", "origin", "destination", "category", "whole_second_times",
               "waypoints"},
              "a flight");
    Flight flight{text(item, "hex"),      text(item, "callsign"), text(item, "registration"),
                  text(item, "type"),     text(item, "origin"),   text(item, "destination"),
                  text(item, "category", "A3"), item.value("whole_second_times", false), {}};
    // The list is required, as at() throws without it. Waypoints keep their file order, and
    // Flight::at relies on their times ascending.
    for (const json& point : item.at("waypoints")) {
        checkKeys(point, {"t", "lat", "lon", "altitude_ft", "speed_kt", "track_deg", "vertical_rate_fpm", "on_ground"},
                  "a waypoint of " + flight.hex);
        flight.waypoints.push_back({number(point, "t"), number(point, "lat"), number(point, "lon"),
                                    number(point, "altitude_ft"), number(point, "speed_kt"), number(point, "track_deg"),
                                    number(point, "vertical_rate_fpm"), point.value("on_ground", false)});
    }
    // Flight::at reads the first and last waypoint unchecked, so an empty list must not get past
    // this point.
    if (flight.waypoints.empty()) throw std::runtime_error("flight " + flight.hex + " has no waypoints");
    return flight;
}

// The bytes in the gzip format.
std::string gzipped(const std::string& bytes) {
    // Zeroed fields make zlib use its own allocator.
    z_stream stream{};
    // 15 window bits, +16 for the gzip wrapper.
    if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    // deflateBound gives the largest size the result can take, so the single deflate call below
    // can finish without a loop for more output space.
    std::string out(deflateBound(&stream, bytes.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    // The buffer was sized for the worst case; this cuts it to the bytes written. The result is
    // checked only after deflateEnd, so the stream is released on failure too.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END) throw std::runtime_error("deflate failed");
    return out;
}

// "[0,0,...,0]" of at least `megabytes` MB in the gzip format; one text per size, shared by
// the faults. Compressed here once, so that a request served such a body costs the server
// nothing (it would compress tens of MB anew for every request).
std::shared_ptr<const std::string> zerosBody(double megabytes) {
    static std::map<double, std::shared_ptr<const std::string>> made;
    // A reference to the map's slot, which is null for a new size; assigning body below therefore
    // fills the cache. The map has no lock of its own.
    std::shared_ptr<const std::string>& body = made[megabytes];
    if (!body) {
        const auto bytes = static_cast<std::size_t>(megabytes * 1024 * 1024);
        std::string text;
        // The text grows by two characters at a time and may pass the target by one before the
        // bracket, hence the 2 extra. For 1 MB it reaches 1048576 characters, and the bracket
        // makes 1048577.
        text.reserve(bytes + 2);
        text += "[0";
        while (text.size() < bytes) text += ",0";
        text += ']';
        body = std::make_shared<const std::string>(gzipped(text));
    }
    return body;
}

// By default a fault hits the first request of its kind, once. The readers of the parts do not
// exclude each other; RealTrafficService::handle decides which one counts.
Fault readFault(const json& item) {
    checkKeys(item, {"request", "number", "count", "status", "message", "body", "zeros_mb", "empty", "stall_s"},
              "a fault");
    Fault fault;
    fault.request = text(item, "request");
    // These are the kinds the service sorts requests into; a fault with another name would never
    // match.
    static const std::set<std::string> kinds = {"auth", "deauth", "nearestmetar", "weather", "traffic", "history", "parked"};
    if (!kinds.contains(fault.request)) throw std::runtime_error("unknown fault request " + fault.request);
    fault.number = item.value("number", 1);
    fault.count = item.value("count", 1);
    if (item.contains("status")) fault.status = item.at("status").get<int>();
    fault.message = text(item, "message");
    if (item.contains("body")) fault.body = std::make_shared<const std::string>(item.at("body").get<std::string>());
    if (item.contains("zeros_mb")) {
        // Replaces a "body" given in the same fault. The flag tells the service to label the bytes
        // as gzip and send them as they are.
        fault.body = zerosBody(number(item, "zeros_mb"));
        fault.bodyGzipped = true;
    }
    fault.empty = item.value("empty", false);
    fault.stallS = number(item, "stall_s");
    return fault;
}

void readAuth(const json& auth, Scenario& scenario) {
    checkKeys(auth, {"license", "guid", "type", "expiry_days", "rrl", "wrrl", "server"}, "auth");
    scenario.license = text(auth, "license", scenario.license);
    // Unlike its neighbours this has no earlier value to fall back on: an absent guid becomes
    // empty, and the service then numbers its sessions.
    scenario.guid = text(auth, "guid");
    scenario.accountType = auth.value("type", scenario.accountType);
    // Three cases: an absent key keeps the Scenario's default, null means no expiry in the reply,
    // and a number is taken as days.
    if (auth.contains("expiry_days"))
        scenario.expiryDays = auth.at("expiry_days").is_null() ? std::nullopt
                                                               : std::optional<double>(auth.at("expiry_days").get<double>());
    scenario.rrl = auth.value("rrl", scenario.rrl);
    scenario.wrrl = auth.value("wrrl", scenario.wrrl);
    scenario.server = text(auth, "server", scenario.server);
}

void readWeather(const json& weather, Scenario& scenario) {
    checkKeys(weather, {"icao", "qnh", "changes"}, "weather");
    scenario.metarIcao = text(weather, "icao", scenario.metarIcao);
    // Kept as raw JSON, so a scenario can also send a text or null where a number is usual.
    if (weather.contains("qnh")) scenario.qnh = weather.at("qnh");
    for (const json& change : weather.value("changes", json::array())) {
        checkKeys(change, {"t", "qnh"}, "a weather change");
        scenario.qnhChanges.emplace_back(number(change, "t"), change.at("qnh"));
    }
}

double interpolate(double a, double b, double fraction) { return a + (b - a) * fraction; }

} // namespace

// Gives the interpolated state at t, or nothing before the first and after the last waypoint; both
// end times themselves count as inside.
std::optional<Waypoint> Flight::at(double t) const {
    if (t < waypoints.front().t || t > waypoints.back().t) return std::nullopt;
    for (std::size_t i = 0; i + 1 < waypoints.size(); ++i) {
        const Waypoint& a = waypoints[i];
        const Waypoint& b = waypoints[i + 1];
        // Skips to the first segment that ends at or after t, so a moment exactly on an inner
        // waypoint belongs to the segment before it.
        if (t > b.t) continue;
        // Two waypoints with equal times would divide by zero, so the fraction is 0 there. From
        // 1000 ft at t = 0 to 4000 ft at t = 60, t = 20 gives a third and thus 2000 ft.
        const double fraction = b.t > a.t ? (t - a.t) / (b.t - a.t) : 0;
        // The copy supplies what is not interpolated: track and ground state hold their value
        // through the segment. Blending tracks of 350 and 10 degrees would pass through 180.
        Waypoint now = a;
        now.t = t;
        now.lat = interpolate(a.lat, b.lat, fraction);
        now.lon = interpolate(a.lon, b.lon, fraction);
        now.altitudeFt = interpolate(a.altitudeFt, b.altitudeFt, fraction);
        now.speedKt = interpolate(a.speedKt, b.speedKt, fraction);
        now.verticalRateFpm = interpolate(a.verticalRateFpm, b.verticalRateFpm, fraction);
        return now;
    }
    // Reached for a flight with a single waypoint, at exactly its time.
    return waypoints.back();
}

// Request numbers start at 1. A number of 3 with a count of 2 covers requests 3 and 4; a count of
// 0 never ends.
bool Fault::appliesTo(const std::string& kind, int requestNumber) const {
    if (kind != request || requestNumber < number) return false;
    return count == 0 || requestNumber < number + count;
}

// The last change in the list whose time has come wins, so changes belong in ascending order. With
// changes at 60 and 120, t = 90 gives the first one, and t = 30 the base value.
nlohmann::json Scenario::qnhAt(double t) const {
    json value = qnh;
    for (const auto& [from, changed] : qnhChanges)
        if (t >= from) value = changed;
    return value;
}

Scenario readScenario(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path);
    const json file = json::parse(in);
    checkKeys(file, {"start_epoch", "auth", "flights", "parked", "weather", "faults"}, "the scenario");
    Scenario scenario;
    // Left unset when absent, which makes the service start from the current time.
    if (file.contains("start_epoch")) scenario.startEpoch = file.at("start_epoch").get<double>();
    if (file.contains("auth")) readAuth(file.at("auth"), scenario);
    for (const json& item : file.value("flights", json::array()))
        scenario.flights.push_back(readFlight(item));
    for (const json& item : file.value("parked", json::array())) {
        checkKeys(item, {"hex", "lat", "lon", "stand", "type", "registration", "callsign", "age_s"}, "a parked aircraft");
        // Filled by position, the texts before the numbers, so the order has to match the fields
        // of ParkedAircraft.
        scenario.parked.push_back({text(item, "hex"), text(item, "stand"), text(item, "type"),
                                   text(item, "registration"), text(item, "callsign"), number(item, "lat"),
                                   number(item, "lon"), number(item, "age_s")});
    }
    if (file.contains("weather")) readWeather(file.at("weather"), scenario);
    for (const json& item : file.value("faults", json::array()))
        scenario.faults.push_back(readFault(item));
    return scenario;
}

} // namespace standin
