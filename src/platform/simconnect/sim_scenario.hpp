#pragma once
// The world of the simulator stand-in as a scenario: the simulator's name and version,
// the terrain, the user aircraft (fixed or moving along timed points), the static CG
// heights, the titles the simulator does not have, and timed events. Tests build one in
// code; SKYVANE_SIM_SCENARIO names a JSON file of the same shape:
//   {"application": {"name": "Lockheed Martin® Prepar3D® v5", "version": [5, 4, 9, 28482]},
//    "ground_elevation_ft": 364, "frame_rate": 30,
//    "user": {"lat": 50.0379, "lon": 8.5622, "altitude_ft": 373, "heading_deg": 250,
//             "on_ground": true, "title": "Demo User A320", "atc_model": "A320",
//             "path": [{"t": 0, "lat": 50.0379, "lon": 8.5622, "altitude_ft": 373,
//                       "heading_deg": 250, "on_ground": true}]},
//    "static_cg_ft": {"default": 9, "titles": {"Some Title": 7.5}},
//    "unknown_titles": ["A Title The Simulator Does Not Have"],
//    "events": [{"t": 600, "kind": "quit"}]}

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kiv::platform::sim {

struct PathPoint {
    double t_s = 0; // seconds since the connection opened
    double lat = 0;
    double lon = 0;
    double altitude_ft = 0;
    double heading_deg = 0;
    bool onGround = true;
};

struct UserAircraft {
    double lat = 0;
    double lon = 0;
    std::optional<double> altitude_ft; // the terrain when not given
    double heading_deg = 0;
    bool onGround = true;
    std::string title = "Stand-in User Aircraft";
    std::string atcModel = "A320";
    std::vector<PathPoint> path; // passed through linearly, the last point held
};

enum class EventKind { quit, pause, unpause, flightLoaded, positionChanged, exception, frameRate };

struct TimedEvent {
    double t_s = 0;
    EventKind kind = EventKind::quit;
    std::uint32_t number = 0; // exception
    double value = 0;         // frame_rate
};

struct Scenario {
    std::string applicationName = "Lockheed Martin\xC2\xAE Prepar3D\xC2\xAE v5";
    std::array<std::uint32_t, 4> version{5, 4, 9, 28482};
    double groundElevation_ft = 0;
    double frameRate = 30;
    UserAircraft user;
    double staticCgDefault_ft = 9;
    std::map<std::string, double> staticCgByTitle;
    std::vector<std::string> unknownTitles;
    std::vector<TimedEvent> events;
};

// Reads a scenario from its JSON text. Raises std::runtime_error for text that is no JSON,
// a missing user position, a value of the wrong type, an unknown event kind, and unknown
// keys (naming every one of them with its place, e.g. "user.colour").
Scenario gf_parseScenario(std::string_view json);

} // namespace kiv::platform::sim
