#pragma once
// The bodies of the two reader threads and what they share.

#include "traffic/realtraffic/rt_api_client.hpp"

#include <atomic>
#include <functional>
#include <string>
#include <string_view>

namespace kiv {

// Thread body of the Traffic Reader (started detached by the session start).
void gf_trafficReader();
// Thread body of the Weather Reader.
void gf_weatherReader();

// The log line of a reader that a status ended ("Traffic" or "Weather" as short name).
std::string gf_readerStopText(std::string_view shortName, int status);

// The frame of both thread bodies: "{} connected", light green, the loop, light hidden
// and the line of its status; then, unless it was asked to stop, the other reader is
// stopped and the stop reported.
void gf_runReader(RtApiClient& self, RtApiClient& other, std::string_view name, std::string_view shortName,
                  std::atomic<int>& light, const std::function<bool(int&)>& receive);

// Turns the state of both readers into the Weather and Traffic lights (main loop).
void gf_updateReaderLights();

} // namespace kiv
