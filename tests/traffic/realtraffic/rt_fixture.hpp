#pragma once
// A program folder with its log and the user's key, and the RealTraffic stand-in serving a
// scenario; the readers are run on threads of their own as the session start runs them.

#include "shared/exit_request.hpp"
#include "core/log.hpp"
#include "support/program_sandbox.hpp"
#include "support/program_window.hpp"
#include "support/rt_standin.hpp"
#include "traffic/realtraffic/parked_traffic.hpp"
#include "traffic/realtraffic/rt_api_client.hpp"
#include "traffic/realtraffic/rt_credential.hpp"
#include "traffic/realtraffic/rt_reply_parser.hpp"
#include "traffic/realtraffic/traffic_reader.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include <gtest/gtest.h>

namespace kiv::test {

// Polls the condition for up to `seconds` of real time.
inline bool waitFor(const std::function<bool()>& condition, double seconds = 10) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// The parked-traffic request as the parking code makes it: started, then polled as the
// main loop polls it until its reply has been read.
inline bool readParkedTraffic() {
    gf_startParkedTraffic();
    for (;;) {
        if (const std::optional<bool> read = gf_takeParkedTraffic()) return *read;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// The "zeros_mb" of a stand-in reply of valid JSON, one array of zeros (two bytes a value),
// that holds more values than a reply may, yet fits the smallest limit of a reply's size.
inline double zerosBeyondTheValueBound_mb() {
    constexpr std::size_t bytes = 2 * (maximumReplyValues + 1000);
    static_assert(bytes < maximumSmallReply_bytes);
    return static_cast<double>(bytes) / (1024 * 1024);
}

// The request time limit of a real session, while the object lives, for a request answered
// by a body of many MB (`wanted`): decoding and reading it takes a while in a sanitizer build
// on a busy machine, and the tests' short limit must not decide how such a reply fails. Made
// after the stand-in, which sets the short limit.
class RealRequestTimeLimit {
public:
    explicit RealRequestTimeLimit(bool wanted) : previous_(gf_rtRequestTimeLimit()) {
        if (wanted) gf_setRtRequestTimeLimit(defaultRtRequestTimeLimit_ms);
    }
    ~RealRequestTimeLimit() { gf_setRtRequestTimeLimit(previous_); }
    RealRequestTimeLimit(const RealRequestTimeLimit&) = delete;
    RealRequestTimeLimit& operator=(const RealRequestTimeLimit&) = delete;

private:
    std::int64_t previous_;
};

// True when some line of Log.txt contains the text.
inline bool logMentions(std::string_view text) { return logText().find(text) != std::string::npos; }

// A reader thread body on a thread of its own; stopped and joined at the end.
class ReaderThread {
public:
    ReaderThread(RtApiClient& client, void (*body)()) : client_(client), thread_([this, body] {
        body();
        ended_ = true;
    }) {}
    ~ReaderThread() { stop(); }
    ReaderThread(const ReaderThread&) = delete;
    ReaderThread& operator=(const ReaderThread&) = delete;

    bool ended() const { return ended_; }
    void stop() {
        client_.stopRequested = true;
        if (thread_.joinable()) thread_.join();
    }

private:
    RtApiClient& client_;
    std::atomic<bool> ended_{false};
    std::thread thread_;
};

class RtFixture : public ::testing::Test {
protected:
    // The readers as at program start (the tests of one process share them).
    RtFixture() {
        for (RtApiClient* client : {static_cast<RtApiClient*>(&trafficReader), static_cast<RtApiClient*>(&weatherReader)})
            client->resetClient();
        trafficReader.historyHandedOver = false;
        readerError = false;
        useKey(rtTestKey);
    }

    void useKey(const std::string& key) {
        box_.writeFile("RealTraffic.lic", nlohmann::json{{"License", key}}.dump() + "\n");
        gf_loadRtCredential();
    }
    void serve(const nlohmann::json& scenario) {
        standin_.reset();
        standin_ = std::make_unique<RealTrafficStandin>(scenario, box_.root());
    }
    // Serves the scenario and opens the session for both readers.
    void openSession(const nlohmann::json& scenario) {
        serve(scenario);
        gf_authenticateRt();
        ASSERT_FALSE(trafficReader.guid.empty());
    }
    RealTrafficStandin& standin() { return *standin_; }

    ProgramSandbox box_;
    std::unique_ptr<RealTrafficStandin> standin_;
};

} // namespace kiv::test
