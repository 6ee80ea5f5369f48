// The session start on its own worker thread, against the simulator stand-in (on real
// time) and the RealTraffic stand-in: the program's waits run on a watched clock, so that
// how long the worker waited is told by the clock, not by the wall.

#include "app/session.hpp"

#include "core/main_loop_state.hpp"
#include "core/transfer_limits.hpp"
#include "platform/simconnect/sim_world.hpp"
#include "shared/exit_request.hpp"
#include "support/program_sandbox.hpp"
#include "support/program_window.hpp"
#include "support/rt_standin.hpp"
#include "support/sim_link_fixture.hpp"
#include "traffic/realtraffic/rt_api_client.hpp"
#include "traffic/realtraffic/rt_credential.hpp"
#include "traffic/simlink/sim_link.hpp"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace kiv {
namespace {

using namespace std::chrono_literals;
using test::logHasLine;

class SessionStartTest : public ::testing::Test {
protected:
    SessionStartTest() {
        gf_resetSimLink();
        exitInProgress = false;
        userClosed = false;
        gf_resetRtClients();
        box_.writeFile("RealTraffic.lic", nlohmann::json{{"License", test::rtTestKey}}.dump() + "\n");
        gf_loadRtCredential();
        world_ = std::make_unique<platform::sim::World>(test::standInScenario(), platform::sim::Timing::realTime);
        platform::sim::installWorld(world_.get());
    }

    // Every thread the session start began is stopped before the clock and the stand-ins go.
    ~SessionStartTest() override {
        userClosed = true;
        if (worker_.joinable()) worker_.join();
        weatherReader.stopRequested = true;
        trafficReader.stopRequested = true;
        rt_.reset(); // a request the server still holds fails at once
        test::waitUntil([] { return !weatherReader.loopRunning && !trafficReader.loopRunning; }, 30s);
        gf_stopSimConnectThread();
        platform::sim::installWorld(nullptr);
        userClosed = false;
    }

    void serve(const nlohmann::json& scenario) {
        rt_ = std::make_unique<test::RealTrafficStandin>(scenario, box_.root());
        // A held request stays held for the whole test: it ends only when the server goes.
        gf_setTransferLimits({2, 1, 120});
        gf_setRtRequestTimeLimit(120000);
    }

    void startSession() {
        worker_ = std::thread([this] {
            workerId_ = std::this_thread::get_id();
            lf_runSession();
            ended_ = true;
        });
    }

    // The program's sleeps on the worker since the close.
    std::chrono::nanoseconds sleptSinceClose() const {
        const std::lock_guard lock(mutex_);
        return sleptSinceClose_;
    }

    test::ProgramSandbox box_;
    mutable std::mutex mutex_;
    std::chrono::nanoseconds sleptSinceClose_{0};
    std::atomic<bool> closed_{false};
    std::atomic<std::thread::id> workerId_{};
    // A sleep of the worker takes at most a millisecond of real time, so that its bounded
    // waits pass quickly; the other threads (the readers, the simulator link) sleep on.
    test::WatchedClock clock_{[this](std::chrono::nanoseconds duration) {
        const bool worker = std::this_thread::get_id() == workerId_.load();
        if (worker && closed_) {
            const std::lock_guard lock(mutex_);
            sleptSinceClose_ += duration;
        }
        std::this_thread::sleep_for(std::min<std::chrono::nanoseconds>(duration, worker ? 1ms : 50ms));
    }};
    test::MainWindowStandIn window_;
    std::unique_ptr<platform::sim::World> world_;
    std::unique_ptr<test::RealTrafficStandin> rt_;
    std::atomic<bool> ended_{false};
    std::thread worker_;
};

// The service holds back the traffic history: after its wait for the first traffic the
// session start waits up to 20 seconds for the history. The user closes the program in
// that wait: the worker ends at once, without the main loop and without taking the
// missing history for a failure.
TEST_F(SessionStartTest, AClosedProgramEndsTheWaitForTheTrafficHistory) {
    nlohmann::json scenario = test::rtScenario();
    scenario["faults"] = nlohmann::json::array({{{"request", "history"}, {"number", 1}, {"count", 1}, {"stall_s", 600}}});
    serve(scenario);
    const std::int32_t passesBefore = mainLoopPassCount.load();
    startSession();
    ASSERT_TRUE(test::waitUntil([] { return logHasLine("No traffic in this region?"); }, 60s)) << test::logText();
    ASSERT_FALSE(trafficReader.historyHandedOver.load());

    closed_ = true;
    userClosed = true;
    ASSERT_TRUE(test::waitUntil([this] { return ended_.load(); }, 60s));
    worker_.join();
    EXPECT_LT(sleptSinceClose(), 1s);
    EXPECT_EQ(mainLoopPassCount.load(), passesBefore); // the main loop never ran
    EXPECT_EQ(test::logText().find("the traffic history was not handed over in time"), std::string::npos)
        << test::logText();
}

} // namespace
} // namespace kiv
