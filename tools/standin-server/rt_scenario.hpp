#pragma once
// The scenario of the RealTraffic half of the stand-in server: the account, the flights
// with their timed waypoints, the parked aircraft, the weather and scripted faults.
//
// {
//   "start_epoch": 1724517600,   // report time at the server's start (default: the wall clock)
//   "auth": {"license": "demo-key-0000", "guid": "a+b&c=d", "type": 2, "expiry_days": 30,
//            "rrl": 250, "wrrl": 250, "server": "standin"},
//   "flights": [{"hex": "3c6444", "callsign": "DLH4AB", "registration": "D-AIZA", "type": "A320",
//                "origin": "EDDF", "destination": "EGLL", "category": "A3", "whole_second_times": false,
//                "waypoints": [{"t": 0, "lat": 50.03, "lon": 8.56, "altitude_ft": 3000, "speed_kt": 180,
//                               "track_deg": 250, "vertical_rate_fpm": 1500, "on_ground": false}]}],
//   "parked": [{"hex": "3c6445", "lat": 50.04, "lon": 8.57, "stand": "EDDF_A12", "type": "A320",
//               "registration": "D-AIZB", "callsign": "DLH12", "age_s": 600}],
//   "weather": {"icao": "EDDF", "qnh": 1013, "changes": [{"t": 5, "qnh": 1003}]},
//   "faults": [{"request": "traffic", "number": 3, "count": 1, "status": 406, "message": "slow down"}]
// }
// A flight is reported while the scenario time lies between its first and last waypoint;
// positions and values are interpolated linearly between waypoints. The scenario time of
// a request is the time since the server started, less the request's toffset.
// Fault requests: auth, deauth, nearestmetar, weather, traffic (live), history, parked;
// "number" counts the requests of that kind from 1, "count" how many in a row (0: all
// from there on). A fault gives a "status" (with "message"), a raw "body", an "empty"
// body, or a "stall_s" before the normal answer; "zeros_mb": n gives a body of valid JSON
// of n MB, one array of zeros ("[0,0,...,0]"), compressed once when the scenario is read and
// always sent gzip-compressed (a few tens of KB on the wire). Other bodies go out
// gzip-compressed when the request accepts it, as every reply of the server does.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace standin {

struct Waypoint {
    double t = 0;
    double lat = 0;
    double lon = 0;
    double altitudeFt = 0;
    double speedKt = 0;
    double trackDeg = 0;
    double verticalRateFpm = 0;
    bool onGround = false;
};

struct Flight {
    std::string hex, callsign, registration, type, origin, destination, category;
    bool wholeSecondTimes = false;
    std::vector<Waypoint> waypoints;

    // The flight's state at scenario time t; nothing outside its waypoints.
    std::optional<Waypoint> at(double t) const;
};

struct ParkedAircraft {
    std::string hex, stand, type, registration, callsign;
    double lat = 0;
    double lon = 0;
    double ageS = 0;
};

struct Fault {
    std::string request;
    int number = 1;
    int count = 1;
    std::optional<int> status;
    std::string message;
    std::shared_ptr<const std::string> body;  // shared: a body of many MB is held once
    bool bodyGzipped = false;                 // `body` is already in the gzip format
    bool empty = false;
    double stallS = 0;

    bool appliesTo(const std::string& kind, int requestNumber) const;
};

struct Scenario {
    std::optional<double> startEpoch;
    std::string license = "demo-key-0000";
    std::string guid;             // empty: the server makes one per session
    int accountType = 2;
    std::optional<double> expiryDays = 30;
    int rrl = 2000;
    int wrrl = 2000;
    std::string server = "standin";
    std::vector<Flight> flights;
    std::vector<ParkedAircraft> parked;
    std::string metarIcao = "EDDF";
    nlohmann::json qnh = 1013;
    std::vector<std::pair<double, nlohmann::json>> qnhChanges;
    std::vector<Fault> faults;

    // The QNH item of the weather reply at scenario time t.
    nlohmann::json qnhAt(double t) const;
};

// Reads a scenario file; raises std::runtime_error naming what is wrong.
Scenario readScenario(const std::string& path);

} // namespace standin
