#include "traffic/realtraffic/rt_api_client.hpp"

#include "airfields/parking/seen_live_traffic.hpp"

#include <curl/curl.h>

namespace kiv {

// libcurl's global state is set up before any thread runs, with the two global clients
// (libcurl counts the calls).
RtApiClient::RtApiClient() { curl_global_init(CURL_GLOBAL_ALL); }
RtApiClient::~RtApiClient() { curl_global_cleanup(); }

TrafficReader trafficReader;
WeatherReader weatherReader;
std::atomic<bool> rtProfessional{false};

void TrafficReader::noteSeenLiveTarget(const std::string& callsign, std::uint32_t hexid) {
    if (!collectSeen) return;
    const std::lock_guard lock(seenMutex_);
    seenCallsigns_.insert(callsign);
    seenHexids_.insert(hexid);
}

void gf_takeSeenLiveTraffic() {
    trafficReader.collectSeen = false;
    const std::lock_guard lock(trafficReader.seenMutex_);
    seenLiveCallsigns = std::move(trafficReader.seenCallsigns_);
    seenLiveHexids = std::move(trafficReader.seenHexids_);
    trafficReader.seenCallsigns_.clear();
    trafficReader.seenHexids_.clear();
}

} // namespace kiv
