#include "support/live_traffic.hpp"

#include "aircraftdata/dbase.hpp"
#include "aircraftdata/livery_data.hpp"
#include "aircraftdata/livery_index.hpp"
#include "aircraftdata/livery_matching.hpp"
#include "core/main_loop_state.hpp"
#include "core/parameters/parameter_table.hpp"
#include "traffic/aircraft/ai_update.hpp"
#include "traffic/aircraft/traffic_radius.hpp"
#include "traffic/realtraffic/rt_api_client.hpp"
#include "traffic/realtraffic/traffic_handover.hpp"
#include "traffic/simlink/flight_plans.hpp"

#include <gtest/gtest.h>

#include <tuple>

namespace kiv::test {

void installLiveTrafficData() {
    DbaseTables tables;
    tables.knownModels = {"A320", "A321", "B738", "B77W", "C172", "R44"};
    tables.largeModelSet = {"A320", "A321", "B738"};
    tables.heavyModelSet = {"B77W"};
    tables.rotorcraftModelSet = {"R44"};
    tables.halfWingspans = {{"A320", 0.0097}, {"A321", 0.0097}, {"B738", 0.0097}, {"B77W", 0.0175},
                            {"C172", 0.003}, {"R44", 0.003}};
    tables.regcodeTable = RegcodeTable{{"D-AIZZ", {"DLH", "A320", "", false}}, {"G-STBA", {"BAW", "B77W", "", false}}};
    gf_installDbaseTables(std::move(tables));
    scannedLiveries.clear();
    for (const auto& [airline, model] : std::vector<std::pair<std::string, std::string>>{
             {"BAW", "B77W"}, {"DLH", "A320"}, {"DLH", "A321"}, {"PVT", "C172"}, {"PVT", "R44"}, {"RYR", "B738"}})
        scannedLiveries.push_back({airline, model, airline + " " + model, "", false});
    lf_clearLiveryIndex();
    lf_buildLiveryIndex();
    lf_splitPaxCargo();
    lf_buildModelIndex();
    gf_clearUnmatchedFlights();
}

void clearLiveTrafficData() {
    lf_clearLiveryIndex();
    scannedLiveries.clear();
    gf_installDbaseTables({});
}

TrafficRecord trafficRecord(std::uint32_t hexid, const std::string& callsign, const std::string& type,
                            const Report& report, double reportTime) {
    TrafficRecord record;
    record.callsign = callsign;
    record.type = type;
    record.hexId = hexid;
    record.reportTime = reportTime;
    PositionSample& sample = record.sample;
    sample.latitude = report.lat;
    sample.longitude = report.lon;
    sample.altitude = report.altitude_ft;
    sample.groundSpeed = report.groundSpeed_kt;
    sample.track = report.track_deg;
    sample.airspeed = report.groundSpeed_kt;
    sample.airborne = report.airborne;
    return record;
}

Report reportAlong(const Report& start, double distance_nm) {
    Report next = start;
    const LatLon to = gf_destinationPoint({start.lat, start.lon}, start.track_deg * degreesToRadians,
                                          distance_nm * 6076.11549);
    next.lat = to.lat;
    next.lon = to.lon;
    return next;
}

LiveTrafficFixture::LiveTrafficFixture() {
    installLiveTrafficData();
    gf_clearLiveTraffic();
    gf_reserveAcContainers();
    mainLoopPassCount = 0;
    trafficRadiusM = 100000;
    gf_createFlightPlanFolder();
    gf_setMainLoopRunning(true);
}

LiveTrafficFixture::~LiveTrafficFixture() {
    gf_setMainLoopRunning(false);
    gf_clearLiveTraffic();
    clearLiveTrafficData();
    MAX_LIVE.current = MAX_LIVE.defaultValue;
}

void LiveTrafficFixture::start(const platform::sim::Scenario& scenario) {
    connect(scenario);
    userBlock();
}

void LiveTrafficFixture::handOver(std::vector<TrafficRecord> batch) {
    trafficReader.batch = std::move(batch);
    trafficReader.handOverBatch(liveBatchDelay_s);
}

void LiveTrafficFixture::passes(int count) {
    for (int i = 0; i < count; ++i) {
        gf_updateAI();
        ASSERT_TRUE(world().tick());
    }
}

void LiveTrafficFixture::passUntil(std::int32_t tick) {
    while (mainLoopPassCount.load() < tick) {
        gf_updateAI();
        ASSERT_TRUE(world().tick());
    }
}

} // namespace kiv::test
