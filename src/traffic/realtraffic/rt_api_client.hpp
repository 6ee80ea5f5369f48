#pragma once
// The clients of the RealTraffic web service: the base class of both readers and the two
// global reader objects. The fields here are those the rest of the program reads; the
// requests and readers fill them.

#include <atomic>
#include <cstdint>
#include <limits>
#include <mutex>
#include <set>
#include <string>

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
    // The park airport's elevation (ft) while its stands are loaded; NaN while none are.
    std::atomic<double> parkElevation{std::numeric_limits<double>::quiet_NaN()};

    // While collectSeen is set, the reader notes the callsign and hexid of every live
    // target it reads; gf_takeSeenLiveTraffic takes them.
    std::atomic<bool> collectSeen{false};
    void noteSeenLiveTarget(const std::string& callsign, std::uint32_t hexid);

private:
    friend void gf_takeSeenLiveTraffic();
    std::mutex seenMutex_;
    std::set<std::string> seenCallsigns_;
    std::set<std::uint32_t> seenHexids_;
};

// Stops the collecting and moves what the reader noted into the parking code's sets
// (seenLiveCallsigns, seenLiveHexids), replacing their content.
void gf_takeSeenLiveTraffic();

class WeatherReader : public RtApiClient {};

extern TrafficReader trafficReader;
extern WeatherReader weatherReader;

// The account of the session is of the professional type (set on authentication).
extern std::atomic<bool> rtProfessional;

} // namespace kiv
