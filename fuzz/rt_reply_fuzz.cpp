/*
 * Feeds input to the RealTraffic readers as local reply files, one per endpoint name. A harness
 * first calls prepareRtReplies, which sets the reply folder, and then serveReply, which writes
 * into it. The installed clock and the readers share the stop flags: a sleep sets them, and the
 * next prepareRtReplies clears them.
 */
#include "rt_reply_fuzz.hpp"

#include "aircraftdata/dbase.hpp"
#include "airfields/parking/park_airport.hpp"
#include "core/main_loop_state.hpp"
#include "fuzz_sandbox.hpp"
#include "platform/clock.hpp"
#include "support/dbase_writer.hpp"
#include "support/sandbox.hpp"
#include "traffic/realtraffic/rt_api_client.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace kiv::fuzz {

namespace {

// Sleeping asks both readers to stop: their loops end after one round.
class StoppingClock final : public platform::Clock {
public:
    std::chrono::system_clock::time_point utcNow() override { return manual_.utcNow(); }
    std::chrono::steady_clock::time_point steadyNow() override { return manual_.steadyNow(); }
    void sleepFor(std::chrono::nanoseconds duration) override {
        trafficReader.stopRequested = true;
        weatherReader.stopRequested = true;
        manual_.sleepFor(duration);
    }

private:
    platform::ManualClock manual_{std::chrono::system_clock::time_point(std::chrono::seconds(1'725'117'300))};
};

std::filesystem::path replyFolder;

void prepareOnce() {
    prepareSandbox();
    // Static because the platform keeps using the clock through this pointer after the function
    // has returned.
    static StoppingClock clock;
    platform::setClock(&clock);
    replyFolder = std::filesystem::current_path() / "replies";
    std::filesystem::create_directories(replyFolder);
    const std::string base = "file://" + replyFolder.string() + "/";
    ::setenv("SKYVANE_RT_API_BASE", base.c_str(), 1);
    writeFile("dbase.xml", test::dbaseXml(test::demoDbase()));
    DbaseTables tables;
    gf_readDbaseFile("dbase.xml", tables);
    gf_installDbaseTables(std::move(tables));
    const LatLon egll{51.4700, -0.4543};
    gf_setParkAirport("EGLL", egll, 83);
    gf_setUserAircraftPosition({egll, 83});
    // A default for harnesses that serve no nearest-METAR reply of their own. It needs
    // replyFolder, so it cannot move above that assignment.
    serveReply("nearestmetar", R"({"status": 200, "data": [{"ICAO": "EGLL", "Dist": 1.2}]})");
}

} // namespace

void prepareRtReplies() {
    static const bool prepared = (prepareOnce(), true);
    (void)prepared;
    for (RtApiClient* client :
         {static_cast<RtApiClient*>(&trafficReader), static_cast<RtApiClient*>(&weatherReader)}) {
        // The last input's sleep left both flags set. The session is set again too, so that no
        // reply carries over into the next input.
        client->stopRequested = false;
        client->guid = "fuzz-session";
    }
}

void serveReply(std::string_view endpoint, std::string_view body) {
    // Truncating keeps the tail of a longer earlier body out of this one.
    std::ofstream out(replyFolder / std::string(endpoint), std::ios::binary | std::ios::trunc);
    out.write(body.data(), static_cast<std::streamsize>(body.size()));
}

} // namespace kiv::fuzz
