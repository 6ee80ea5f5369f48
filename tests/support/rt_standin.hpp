#pragma once
// The RealTraffic half of the stand-in server for one test: a scenario (see
// tools/standin-server/rt_scenario.hpp) written to a file and served, with
// SKYVANE_RT_API_BASE pointing at it for the object's life, and short transfer limits so
// that a stalled reply fails within 1.5 seconds.

#include "core/transfer_limits.hpp"
#include "support/standin_server.hpp"

#include <filesystem>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace kiv::test {

// A scenario with the test key, quick pauses and the weather of one station, no flights.
nlohmann::json rtScenario();
// The key the scenarios accept.
inline constexpr const char* rtTestKey = "test-key-0001";

// A flight of a scenario from (t, lat, lon, altitude ft, speed kt) points, track 270.
nlohmann::json rtFlight(const std::string& hex, const std::string& callsign, const std::string& type,
                        const std::vector<std::array<double, 5>>& points);

class RealTrafficStandin {
public:
    // Serves the scenario; `folder` takes the scenario file.
    RealTrafficStandin(const nlohmann::json& scenario, const std::filesystem::path& folder);
    ~RealTrafficStandin();
    RealTrafficStandin(const RealTrafficStandin&) = delete;
    RealTrafficStandin& operator=(const RealTrafficStandin&) = delete;

    std::string baseUrl() const; // "http://127.0.0.1:<port>/v4/"
    // The forms the server received, in order: [{"request": kind, "form": {...}}].
    nlohmann::json requests() const;
    // The forms of one kind of request.
    std::vector<nlohmann::json> formsOf(const std::string& kind) const;

private:
    std::unique_ptr<StandinServer> server_;
    std::unique_ptr<ScopedEnvironment> base_;
    TransferLimits previousLimits_;
};

} // namespace kiv::test
