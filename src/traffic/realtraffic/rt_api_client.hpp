#pragma once
// The clients of the RealTraffic web service: the base class of both readers and the two
// global reader objects. The fields here are those the rest of the program reads; the
// requests and readers fill them.

#include <atomic>
#include <cstdint>

namespace kiv {

class RtApiClient {
public:
    RtApiClient();
    virtual ~RtApiClient();
    RtApiClient(const RtApiClient&) = delete;
    RtApiClient& operator=(const RtApiClient&) = delete;

    std::atomic<std::int32_t> toffset{0};  // time offset in minutes (0..40320), sent with every data request
    std::atomic<bool> stopRequested{false};
};

class TrafficReader : public RtApiClient {
public:
    std::atomic<double> dataTime{0};  // report time of the last live target read, epoch seconds; 0 when none
};

class WeatherReader : public RtApiClient {};

extern TrafficReader trafficReader;
extern WeatherReader weatherReader;

// The account of the session is of the professional type (set on authentication).
extern std::atomic<bool> rtProfessional;

} // namespace kiv
