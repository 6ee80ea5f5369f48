#include "traffic/realtraffic/rt_api_client.hpp"

#include <curl/curl.h>

namespace kiv {

// libcurl's global state is set up before any thread runs, with the two global clients
// (libcurl counts the calls).
RtApiClient::RtApiClient() { curl_global_init(CURL_GLOBAL_ALL); }
RtApiClient::~RtApiClient() { curl_global_cleanup(); }

TrafficReader trafficReader;
WeatherReader weatherReader;
std::atomic<bool> rtProfessional{false};

} // namespace kiv
