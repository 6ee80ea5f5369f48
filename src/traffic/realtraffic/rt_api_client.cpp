#include "traffic/realtraffic/rt_api_client.hpp"

namespace kiv {

TrafficReader trafficReader;
WeatherReader weatherReader;
std::atomic<bool> rtProfessional{false};

} // namespace kiv
