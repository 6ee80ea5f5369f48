#include "support/rt_standin.hpp"

#include "support/sandbox.hpp"
#include "traffic/realtraffic/rt_api_client.hpp"

#include <curl/curl.h>

#include <stdexcept>

namespace kiv::test {

nlohmann::json rtScenario() {
    return {{"auth", {{"license", rtTestKey}, {"rrl", 250}, {"wrrl", 250}, {"server", "standin"}}},
            {"weather", {{"icao", "EDDF"}, {"qnh", 1013}}}};
}

nlohmann::json rtFlight(const std::string& hex, const std::string& callsign, const std::string& type,
                        const std::vector<std::array<double, 5>>& points) {
    // Made an array explicitly, so that a flight without points carries [] and not null.
    nlohmann::json waypoints = nlohmann::json::array();
    for (const auto& [t, lat, lon, altitude, speed] : points)
        waypoints.push_back({{"t", t}, {"lat", lat}, {"lon", lon}, {"altitude_ft", altitude}, {"speed_kt", speed},
                             {"track_deg", 270}, {"on_ground", altitude <= 0}});
    // The registration is derived from the callsign: "DLH123" gives "D-DLH1", and a callsign under
    // four characters is used whole.
    return {{"hex", hex}, {"callsign", callsign}, {"registration", "D-" + callsign.substr(0, 4)}, {"type", type},
            {"origin", "EDDF"}, {"destination", "EGLL"}, {"category", "A3"}, {"waypoints", waypoints}};
}

RealTrafficStandin::RealTrafficStandin(const nlohmann::json& scenario, const std::filesystem::path& folder)
    : previousLimits_(gf_transferLimits()) {
    const std::filesystem::path file = folder / "rt_scenario.json";
    // The order matters: the server is given the file's path, so the file comes first, and
    // baseUrl() needs the port of a server that exists.
    writeNativeFile(file, scenario.dump(2));
    server_ = std::make_unique<StandinServer>(std::vector<std::string>{"--realtraffic", file.string()});
    base_ = std::make_unique<ScopedEnvironment>(rtApiBaseVariable, baseUrl());
    gf_setTransferLimits({2, 1, 1});
    gf_setRtRequestTimeLimit(1500);
}

// Only the transfer limits return to their saved values; the request time limit is set to its
// default constant. After this body base_ is destroyed before server_, the reverse of their
// declaration.
RealTrafficStandin::~RealTrafficStandin() {
    gf_setTransferLimits(previousLimits_);
    gf_setRtRequestTimeLimit(defaultRtRequestTimeLimit_ms);
}

std::string RealTrafficStandin::baseUrl() const {
    return "http://127.0.0.1:" + std::to_string(server_->port()) + "/v4/";
}

namespace {
// libcurl may deliver a body in several pieces, hence the append. Returning any other number than
// the bytes offered would make the transfer fail.
std::size_t appendTo(char* data, std::size_t size, std::size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}
} // namespace

nlohmann::json RealTrafficStandin::requests() const {
    CURL* handle = curl_easy_init();
    if (handle == nullptr) throw std::runtime_error("no libcurl handle");
    std::string body;
    const std::string url = "http://127.0.0.1:" + std::to_string(server_->port()) + "/standin/requests";
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, appendTo);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
    const CURLcode code = curl_easy_perform(handle);
    // Released before the result is checked, so the handle is also freed when the next line
    // throws.
    curl_easy_cleanup(handle);
    if (code != CURLE_OK) throw std::runtime_error("cannot ask the stand-in for its requests");
    // An HTTP error status does not count as a failure for libcurl by default; a reply that is not
    // JSON makes parse throw.
    return nlohmann::json::parse(body);
}

std::vector<nlohmann::json> RealTrafficStandin::formsOf(const std::string& kind) const {
    std::vector<nlohmann::json> forms;
    for (const nlohmann::json& request : requests())
        if (request.at("request") == kind) forms.push_back(request.at("form"));
    return forms;
}

} // namespace kiv::test
