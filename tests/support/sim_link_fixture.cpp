/*
 * Runs the simulator link inside a test against an in-process world. The constructor puts the
 * link's process-wide state back to its start values, connect() installs a world before it starts
 * the link's thread, and the destructor stops that thread before the world goes. Helpers that ask
 * the link for something let the world settle before they read the answer.
 */
#include "support/sim_link_fixture.hpp"

#include "shared/exit_request.hpp"
#include "traffic/simlink/sim_link.hpp"
#include "traffic/simlink/sim_link_state.hpp"
#include "traffic/simlink/sim_queues.hpp"
#include "shared/main_window.hpp"
#include "shared/status_line.hpp"

#include <mutex>
#include <thread>

namespace kiv::test {

namespace sim = platform::sim;

sim::Scenario standInScenario() {
    // The aircraft stands 9 ft above the terrain: 373 - 364.
    sim::Scenario scenario;
    scenario.groundElevation_ft = 364;
    scenario.user.lat = 50.0379;
    scenario.user.lon = 8.5622;
    scenario.user.altitude_ft = 373;
    scenario.user.heading_deg = 250;
    scenario.user.title = "Demo User A320";
    scenario.user.atcModel = "A320";
    return scenario;
}

// Each sleep of the program takes at most a millisecond of real time.
std::vector<std::string> callsNamed(const sim::World& world, std::string_view name) {
    std::vector<std::string> found;
    // rfind from position 0 is a prefix test; the cut drops the name and one separator, so "Ab 12"
    // gives "12" for "Ab".
    for (const auto& call : world.calls())
        if (call.text.rfind(name, 0) == 0) found.push_back(call.text.substr(name.size() + 1));
    return found;
}

SimLinkFixture::SimLinkFixture()
    : clock_([](std::chrono::nanoseconds duration) {
          std::this_thread::sleep_for(std::min<std::chrono::nanoseconds>(duration, std::chrono::milliseconds(1)));
      }) {
    // The link's state as at program start, also when tests share a process.
    gf_resetSimLink();
    simLinkBroken = false;
    exitInProgress = false;
    exitCode = ExitCode::notYetSet;
    // The result is dropped on purpose: the call empties the queue of an earlier test's notices.
    takeNotices();
    gf_clearError();
}

SimLinkFixture::~SimLinkFixture() {
    // The thread must end while world_ still exists; members are destroyed only after this body.
    gf_stopSimConnectThread();
    waitUntil([] { return !exitInProgress.load(); }, std::chrono::seconds(5));
    sim::installWorld(nullptr);
}

void SimLinkFixture::installWorld(const sim::Scenario& scenario) {
    world_ = std::make_unique<sim::World>(scenario);
    sim::installWorld(world_.get());
}

void SimLinkFixture::startLink(std::int32_t version) {
    gf_initSimConnect(version);
    gf_startSimConnectThread();
}

void SimLinkFixture::connect(const sim::Scenario& scenario, std::int32_t version) {
    installWorld(scenario);
    startLink(version);
    // On failure ASSERT_TRUE returns from connect() only, so the test body goes on unless it
    // checks.
    ASSERT_TRUE(waitUntil([this] { return world_->connected(); })) << "the link did not connect";
    ASSERT_TRUE(world_->settle());
}

std::vector<SimNotice> SimLinkFixture::takeNotices() {
    const std::lock_guard lock(noticeMutex);
    // Taking and emptying under one lock means a notice posted meanwhile waits for the next call.
    return std::exchange(noticeQueue, {});
}

UserAircraftBlock SimLinkFixture::userBlock() {
    gf_requestUserPosition();
    EXPECT_TRUE(world_->settle());
    return gf_simUserAircraft();
}

bool SimLinkFixture::waitForExitEnd() {
    return waitUntil([this] {
        // Either message counts as the end of the exit; false means neither came within 20
        // seconds.
        return window_.count(WM_APP_FINAL_EXIT) + window_.count(WM_APP_START_WORKER) > 0;
    }, std::chrono::seconds(20));
}

} // namespace kiv::test
