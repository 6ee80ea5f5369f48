/*
 * Answers the simulated API from a Scenario. One RealTrafficService, shared by both routes, parses
 * a request's form, sorts it into a kind, counts and records it, and looks for a planned fault
 * before it computes the normal reply. A malformed form raises BadForm wherever it is noticed, and
 * handle turns that into a JSON reply with status 400. Positions and pressure follow from the time
 * since the service was built, less the offset the client sends. Requests may run on several
 * server threads, so one mutex guards the counters, the sessions and the request log, while the
 * scenario stays unchanged and is read without it.
 */
#include "rt_routes.hpp"

#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include <httplib.h>

namespace standin {

namespace {

using nlohmann::json;
using Form = std::map<std::string, std::string>;

// Carries a client's mistake from any depth of parsing or answering up to handle, whose catch
// clause takes this type alone; other exceptions pass through it.
struct BadForm : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The pairs of a form body; a pair without '=' or a repeated key makes it malformed.
Form parseForm(const std::string& body) {
    Form form;
    std::size_t start = 0;
    // An empty body gives an empty form. The bound includes body.size(), so a trailing '&' yields
    // one more, empty pair, which is rejected: after "a=1&" start is 4, equal to the size.
    while (start <= body.size() && !body.empty()) {
        // find returns npos for the last pair, and min turns that into the end of the body.
        const std::size_t end = std::min(body.find('&', start), body.size());
        const std::string pair = body.substr(start, end - start);
        const std::size_t equals = pair.find('=');
        if (equals == std::string::npos) throw BadForm("a form pair without '='");
        // Decoding comes after the split, so an encoded '&' or '=' stays part of its text. Only
        // the first '=' separates: "a=b=c" is key "a" with value "b=c".
        const std::string key = httplib::detail::decode_url(pair.substr(0, equals), true);
        if (!form.emplace(key, httplib::detail::decode_url(pair.substr(equals + 1), true)).second)
            throw BadForm("repeated key " + key);
        start = end + 1;
    }
    return form;
}

// Checks in both directions, so the form's keys equal the set exactly. The handlers call this
// first, since their later form.at calls rely on the keys being there.
void requireKeys(const Form& form, const std::set<std::string>& keys) {
    for (const auto& [key, value] : form)
        if (!keys.contains(key)) throw BadForm("unexpected key " + key);
    for (const std::string& key : keys)
        if (!form.contains(key)) throw BadForm("missing key " + key);
}

// The key must be present already; at() would otherwise throw an exception that handle does not
// turn into a 400 reply.
double numberOf(const Form& form, const std::string& key) {
    const std::string& text = form.at(key);
    std::size_t used = 0;
    double value = 0;
    try {
        value = std::stod(text, &used);
    } catch (const std::exception&) {
        throw BadForm(key + " is no number");
    }
    // stod stops at the first character it cannot use, so "12abc" gives 12 with used at 2 of 5. It
    // also accepts "nan" and "inf", which the second test refuses.
    if (used != text.size() || !std::isfinite(value)) throw BadForm(key + " is no number");
    return value;
}

double round2(double value) { return std::round(value * 100) / 100; }

// A row of the service's 48-item form.
json trafficRow(const Flight& flight, const Waypoint& at, double reportTime) {
    // An empty text becomes the string "null", which differs from the JSON null used for other
    // items of the row.
    const auto textOrNull = [](const std::string& text) { return text.empty() ? json("null") : json(text); };
    // Whole-second flights drop the fraction rather than round it: 1700000000.75 is reported as
    // 1700000000.
    json time = flight.wholeSecondTimes ? json(static_cast<std::int64_t>(reportTime)) : json(round2(reportTime));
    // Clients find the items by position, so the order is fixed. On the ground the nineteenth item
    // is a JSON null; in the air it is the altitude plus 100, such as 35100 for 35000.
    json row = json::array({flight.hex, at.lat, at.lon, round2(at.trackDeg), std::lround(at.altitudeFt),
                            round2(at.speedKt), "1000", "X", flight.type, textOrNull(flight.registration), time,
                            textOrNull(flight.origin), textOrNull(flight.destination), textOrNull(flight.callsign),
                            at.onGround ? 1 : 0, std::lround(at.verticalRateFpm), textOrNull(flight.callsign),
                            "X_adsb_icao", at.onGround ? json() : json(std::lround(at.altitudeFt + 100)), nullptr,
                            std::lround(at.speedKt), nullptr, nullptr, 0, nullptr, round2(at.trackDeg),
                            std::lround(at.verticalRateFpm), "none", flight.category});
    // The 29 items above and these 19 constants make up the 48.
    for (const json& item : {json(), json(), json(), json(), json("null"), json(8), json(186), json(1), json(9),
                             json(2), json(0), json(-5.0), json(0), json(0), json(), json(), json(), json(), json(1)})
        row.push_back(item);
    return row;
}

class RealTrafficService {
public:
    // The initialisers read scenario_, the member, because the parameter has been moved from by
    // then. A scenario without a start epoch begins at the current wall-clock time.
    explicit RealTrafficService(Scenario scenario)
        : scenario_(std::move(scenario)), start_(std::chrono::steady_clock::now()),
          startEpoch_(scenario_.startEpoch.value_or(
              std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count())) {}

    // A fault's parts have a precedence: the stall comes first and combines with the others, then
    // a body wins over an empty reply, and that over a status. The outcome is reported inside the
    // JSON; response.status is not touched here.
    void handle(const std::string& endpoint, const httplib::Request& request, httplib::Response& response) {
        json reply;
        std::optional<Fault> fault;
        try {
            const Form form = parseForm(request.body);
            const std::string kind = kindOf(endpoint, form);
            {
                // The lock ends with this block, before the stall, so a delayed request does not
                // hold up the others. A body that parseForm refuses never gets here and is neither
                // counted nor logged, but one with wrong keys is.
                const std::lock_guard lock(mutex_);
                // Numbers start at 1 and run separately for each kind, as Fault::appliesTo
                // expects.
                const int number = ++counts_[kind];
                requests_.push_back({{"request", kind}, {"form", form}});
                for (const Fault& candidate : scenario_.faults)
                    if (candidate.appliesTo(kind, number)) {
                        // The first matching fault in scenario order wins.
                        fault = candidate;
                        break;
                    }
            }
            if (fault && fault->stallS > 0)
                std::this_thread::sleep_for(std::chrono::duration<double>(fault->stallS));
            if (fault && fault->body && fault->bodyGzipped) {
                // Sent as it was compressed: the server compresses only bodies of the plain
                // "application/json" type, so the charset keeps it from compressing them again.
                response.set_header("Content-Encoding", "gzip");
                return response.set_content(*fault->body, "application/json; charset=utf-8");
            }
            // Returning here skips answer, so an auth request with such a fault opens no session.
            if (fault && fault->body) return response.set_content(*fault->body, "application/json");
            if (fault && fault->empty) return response.set_content("", "application/json");
            reply = answer(endpoint, kind, form);
            // The normal answer has run by now and its effects remain: a deauth given a fault
            // status has still ended its session. A bad form has thrown before this line and gets
            // 400 instead.
            if (fault && fault->status) reply = {{"status", *fault->status}, {"message", fault->message}};
        } catch (const BadForm& e) {
            reply = {{"status", 400}, {"message", std::string("parameter fault: ") + e.what()}};
        }
        response.set_content(reply.dump(), "application/json");
    }

    // Returns a copy made under the lock, so the caller can serialise it while new requests
    // arrive.
    json requests() {
        const std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    // Splits the traffic endpoint into three kinds, so that faults can target and count them
    // separately. The parked query type is tested first; otherwise the mere presence of
    // buffercount means history.
    static std::string kindOf(const std::string& endpoint, const Form& form) {
        if (endpoint != "traffic") return endpoint;
        const auto type = form.find("querytype");
        if (type != form.end() && type->second == "parkedtraffic") return "parked";
        return form.contains("buffercount") ? "history" : "traffic";
    }

    double elapsed() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }

    // Takes the mutex itself, which is not recursive, so callers must not hold it. The GUID key
    // must have been checked before.
    void requireSession(const Form& form) {
        const std::lock_guard lock(mutex_);
        if (!sessions_.contains(form.at("GUID"))) throw BadForm("unknown GUID");
    }

    // Scenario time of a data request: the time since the start, less its time offset.
    double scenarioTime(const Form& form) const { return elapsed() - numberOf(form, "toffset") * 60; }

    json answer(const std::string& endpoint, const std::string& kind, const Form& form) {
        if (endpoint == "auth") return authenticate(form);
        if (endpoint == "deauth") return deauthenticate(form);
        if (endpoint == "nearestmetar") return nearestMetar(form);
        if (endpoint == "weather") return weather(form);
        if (kind == "parked") return parked(form);
        return traffic(form, kind == "history");
    }

    json authenticate(const Form& form) {
        requireKeys(form, {"license", "software"});
        // Returned rather than thrown, because a BadForm would be reported as 400.
        if (form.at("license") != scenario_.license) return {{"status", 404}, {"message", "license not found"}};
        std::string guid = scenario_.guid;
        {
            const std::lock_guard lock(mutex_);
            // Without a fixed GUID in the scenario each login gets its own numbered one. With a
            // fixed one, logins share a single entry in the set, and one deauth ends it for all of
            // them.
            if (guid.empty()) guid = "standin-session-" + std::to_string(++sessionCount_);
            sessions_.insert(guid);
        }
        json reply = {{"status", 200}, {"type", scenario_.accountType}, {"rrl", scenario_.rrl},
                      {"wrrl", scenario_.wrrl}, {"GUID", guid}, {"server", scenario_.server}};
        // The scenario gives days from now and the reply an epoch in seconds: 1.5 days add 129600.
        if (scenario_.expiryDays)
            reply["expiry"] = static_cast<std::int64_t>(
                std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count() +
                *scenario_.expiryDays * 86400);
        return reply;
    }

    json deauthenticate(const Form& form) {
        requireKeys(form, {"GUID"});
        requireSession(form);
        const std::lock_guard lock(mutex_);
        sessions_.erase(form.at("GUID"));
        return {{"status", 200}, {"message", "Deauth success"}, {"Session length", std::lround(elapsed())},
                {"server", scenario_.server}};
    }

    json nearestMetar(const Form& form) {
        requireKeys(form, {"GUID", "toffset", "lat", "lon"});
        requireSession(form);
        // The results are dropped; these calls, including scenarioTime for toffset, only reject
        // values that are no numbers.
        numberOf(form, "lat");
        numberOf(form, "lon");
        scenarioTime(form);
        json data = json::array();
        if (!scenario_.metarIcao.empty())
            data.push_back({{"ICAO", scenario_.metarIcao}, {"Dist", 1.2}, {"BrgTo", 90},
                            {"METAR", scenario_.metarIcao + " 000000Z AUTO 00000KT CAVOK 15/10 Q1013"}});
        return {{"status", 200}, {"wrrl", scenario_.wrrl}, {"message", "OK"}, {"data", data}};
    }

    json weather(const Form& form) {
        requireKeys(form, {"GUID", "querytype", "toffset", "lat", "lon", "alt", "airports"});
        requireSession(form);
        if (form.at("querytype") != "locwx") throw BadForm("querytype is not locwx");
        numberOf(form, "lat");
        numberOf(form, "lon");
        numberOf(form, "alt");
        const json qnh = scenario_.qnhAt(scenarioTime(form));
        return {{"status", 200},
                {"wrrl", scenario_.wrrl},
                {"message", "OK"},
                {"data", {{"ICAO", form.at("airports")}, {"QNH", qnh}, {"METAR", form.at("airports") + " 000000Z"}}}};
    }

    // The edges count as inside. A box whose left exceeds its right, or whose bottom exceeds its
    // top, holds nothing.
    struct Box {
        double top, bottom, left, right;
        bool holds(double lat, double lon) const { return lat <= top && lat >= bottom && lon >= left && lon <= right; }
    };

    Box boxOf(const Form& form) const {
        return {numberOf(form, "top"), numberOf(form, "bottom"), numberOf(form, "left"), numberOf(form, "right")};
    }

    // Rows are keyed by hex, so a later flight with the same hex replaces an earlier one. Flights
    // outside their waypoint times are left out, and no match gives {} rather than null.
    json rowsAt(const Box& box, double t) const {
        json rows = json::object();
        for (const Flight& flight : scenario_.flights)
            if (const std::optional<Waypoint> at = flight.at(t); at && box.holds(at->lat, at->lon))
                rows[flight.hex] = trafficRow(flight, *at, startEpoch_ + t);
        return rows;
    }

    json traffic(const Form& form, bool history) {
        std::set<std::string> keys = {"GUID", "top", "bottom", "left", "right", "querytype", "toffset"};
        // A buffertime without buffercount is classed as plain traffic and then refused as an
        // unexpected key.
        if (history) keys.insert({"buffercount", "buffertime"});
        requireKeys(form, keys);
        requireSession(form);
        if (form.at("querytype") != "locationtraffic") throw BadForm("unknown querytype");
        const Box box = boxOf(form);
        // The offset is in minutes: 600 s after the start, a toffset of 2 gives t = 480.
        const double t = scenarioTime(form);
        json data = json::object();
        if (!history) {
            data = rowsAt(box, t);
        } else {
            const double count = numberOf(form, "buffercount");
            const double spacing = numberOf(form, "buffertime");
            // Buffer 0 is the requested moment and later ones go back in time, 20 at most. With t
            // = 100, a count of 3 and a spacing of 10, they show 100, 90 and 80.
            for (int i = 0; i < static_cast<int>(count) && i < 20; ++i)
                data["buffer_" + std::to_string(i)] = rowsAt(box, t - spacing * i);
        }
        return {{"data", data},          {"full_count", scenario_.flights.size()},
                {"source", "StandIn"},   {"rrl", scenario_.rrl},
                {"status", 200},         {"dataepoch", std::llround(startEpoch_ + t)}};
    }

    json parked(const Form& form) {
        requireKeys(form, {"GUID", "top", "bottom", "left", "right", "querytype", "toffset"});
        requireSession(form);
        const Box box = boxOf(form);
        // Report times are taken back from the moving present, so a parked aircraft's age stays
        // the same however long the server runs.
        const double now = startEpoch_ + scenarioTime(form);
        json data = json::object();
        for (const ParkedAircraft& aircraft : scenario_.parked)
            if (box.holds(aircraft.lat, aircraft.lon))
                data[aircraft.hex] = {aircraft.lat,          aircraft.lon,          aircraft.stand,
                                      aircraft.type,         aircraft.registration, round2(now - aircraft.ageS),
                                      aircraft.callsign};
        return {{"data", data}, {"source", "StandIn"}, {"rrl", scenario_.rrl}, {"status", 200}};
    }

    std::mutex mutex_;
    // Must stay declared before startEpoch_, whose initialiser reads it; members are initialised
    // in declaration order.
    Scenario scenario_;
    std::chrono::steady_clock::time_point start_;
    // The epoch that scenario time 0 stands for; adding t gives the reported times.
    double startEpoch_;
    std::map<std::string, int> counts_;
    std::set<std::string> sessions_;
    int sessionCount_ = 0;
    // Starts as an array so that the log reads [] rather than null before the first request.
    json requests_ = json::array();
};

} // namespace

// Both handlers hold the shared pointer, which keeps the service alive as long as either of them
// exists. Group 1 of the pattern is a free prefix, and group 2 is the endpoint name that handle
// receives.
void addRealTrafficRoutes(httplib::Server& server, Scenario scenario) {
    auto service = std::make_shared<RealTrafficService>(std::move(scenario));
    server.Post(R"((.*)/v4/(auth|deauth|nearestmetar|weather|traffic))",
                [service](const httplib::Request& request, httplib::Response& response) {
                    service->handle(request.matches[2].str(), request, response);
                });
    server.Get(R"((.*)/standin/requests)", [service](const httplib::Request&, httplib::Response& response) {
        response.set_content(service->requests().dump(), "application/json");
    });
}

} // namespace standin
