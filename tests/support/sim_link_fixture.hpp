#pragma once
// The simulator link on the simulator stand-in: a program sandbox with its log, a world on
// virtual time, the link's SimConnect thread connected to it, a stand-in main window for
// the exits the link requests, and a clock on which the link's waits take next to no time.

#include "platform/simconnect/sim_world.hpp"
#include "support/program_sandbox.hpp"
#include "support/program_window.hpp"
#include "traffic/simlink/sim_notice.hpp"
#include "traffic/simlink/user_aircraft.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace kiv::test {

// A parked user aircraft at Frankfurt on terrain at 364 ft, a Prepar3D v5 answering.
platform::sim::Scenario standInScenario();

// The arguments of the calls of that name the world received, in order.
std::vector<std::string> callsNamed(const platform::sim::World& world, std::string_view name);

class SimLinkFixture : public ::testing::Test {
protected:
    SimLinkFixture();
    ~SimLinkFixture() override;

    // Installs a world of the scenario and starts the link; returns once the link has
    // connected and handled the open message (fails the test otherwise).
    void connect(const platform::sim::Scenario& scenario = standInScenario(), std::int32_t version = 5);
    // Starts the link for the simulator version, without installing a world.
    void startLink(std::int32_t version = 5);
    platform::sim::World& world() { return *world_; }
    void installWorld(const platform::sim::Scenario& scenario);

    // The notices posted since the last call, in posting order.
    std::vector<SimNotice> takeNotices();
    // Asks for the user block, lets the world answer, and gives the block received.
    UserAircraftBlock userBlock();
    // Waits until an exit that the link requested has run to its end at the window.
    bool waitForExitEnd();

    ProgramSandbox box_;
    WatchedClock clock_;
    MainWindowStandIn window_;
    std::unique_ptr<platform::sim::World> world_;
};

} // namespace kiv::test
