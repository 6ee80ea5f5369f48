#pragma once
// Live traffic on the simulator stand-in: a small data base and livery index, traffic
// records as the Traffic Reader builds them, their hand-over through the reader's slot,
// and main-loop passes of the AI traffic run tick by tick against the stand-in world.

#include "core/flight_info.hpp"
#include "core/geodesy.hpp"
#include "support/sim_link_fixture.hpp"
#include "traffic/aircraft/aircraft_records.hpp"
#include "traffic/realtraffic/traffic_records.hpp"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kiv::test {

// Models: A320, A321, B738 large, B77W heavy, C172 light, R44 rotorcraft. Liveries:
// "DLH A320", "DLH A321", "BAW B77W", "RYR B738", "PVT C172", "PVT R44". Registrations:
// D-AIZZ (DLH A320), G-STBA (BAW B77W).
void installLiveTrafficData();
void clearLiveTrafficData();

// The user aircraft as the main loop reads it: its position, the simulator's block with its
// height above ground, and whether it is on the ground.
void placeUserAircraft(LatLon position, bool onGround, double heightFt = 0);

struct Report {
    double lat = 0, lon = 0, altitude_ft = 0, groundSpeed_kt = 0, track_deg = 0;
    bool airborne = true;
};

// One target as the reader builds it.
TrafficRecord trafficRecord(std::uint32_t hexid, const std::string& callsign, const std::string& type,
                            const Report& report, double reportTime);

// A point `distance_nm` from the start on the track (degrees), for flights on a straight line.
Report reportAlong(const Report& start, double distance_nm);

// `count` reports of a flight on a straight line, one each 10 s from `firstReportTime`.
std::vector<TrafficRecord> flightReports(std::uint32_t hexid, const std::string& callsign, const std::string& type,
                                         const std::string& registration, const Report& start, int count,
                                         double firstReportTime = 1700000000);

class LiveTrafficFixture : public SimLinkFixture {
protected:
    LiveTrafficFixture();
    ~LiveTrafficFixture() override;

    // Connects to the stand-in world and takes the user block once.
    void start(const platform::sim::Scenario& scenario = standInScenario());
    // Hands a live reply over as the Traffic Reader does (30 s of lead).
    void handOver(std::vector<TrafficRecord> batch);
    // One main-loop pass of the AI traffic followed by one simulator frame, `count` times.
    void passes(int count);
    // Passes until the tick counter reaches `tick`.
    void passUntil(std::int32_t tick);
    // Schedules the reports of a flight: report i goes in the reply handed over at tick
    // firstTick + 1000 i (each report is due 3000 ticks after its hand-over).
    void schedule(const std::vector<TrafficRecord>& reports, std::int32_t firstTick = 0);
    // Passes up to `tick`, handing over the scheduled replies at their ticks; with `quiet`,
    // without simulator frames.
    void flyUntil(std::int32_t tick, bool quiet = false);
    // Passes without simulator frames (nothing reaches the simulator) up to `tick`, for
    // stretches in which only the buffer waits.
    void quietUntil(std::int32_t tick);
    // As flyUntil with simulator frames, each pass a whole pass of the main loop: with the
    // simulator's one-second ticks (asked for at the first call), its per-second work and
    // its schedule run too.
    void flyMainLoopUntil(std::int32_t tick);

    // A static aircraft as the parking places one at a position: its creation queued, its
    // hexid the next serial from 9000 on.
    StaticAircraft& queueStatic(const FlightInfo& info, LatLon position);

    std::map<std::int32_t, std::vector<TrafficRecord>> replies_;

private:
    void handOverDueReply();

    bool secondTicksAsked_ = false;
    std::uint32_t staticSerial_ = 9000;
};

} // namespace kiv::test
