/*
 * Builds the small world that live traffic needs: data base tables, a livery index over six
 * liveries, the user aircraft's state and ready-made traffic records. The tables and the index are
 * program globals, so clearLiveTrafficData has to follow installLiveTrafficData before other data
 * is expected there. The record helpers touch no globals and build on one another, from a single
 * point to a whole flight.
 */
#include "core/geodesy.hpp"
#include "support/live_traffic.hpp"

#include "aircraftdata/dbase.hpp"
#include "aircraftdata/livery_data.hpp"
#include "aircraftdata/livery_index.hpp"
#include "aircraftdata/livery_matching.hpp"
#include "core/main_loop_state.hpp"
#include "traffic/simlink/user_aircraft.hpp"

// The data helpers, apart from the fixture, so that the benchmark programs can use them
// without the test framework.
namespace kiv::test {

// The height goes into both the stored position and the simulator block, so the two agree. The
// rest of the block keeps its defaults.
void placeUserAircraft(LatLon position, bool onGround, double heightFt) {
    gf_setUserAircraftPosition({position, heightFt});
    UserAircraftBlock block;
    block.latitude = position.lat;
    block.longitude = position.lon;
    block.altitudeAboveGround = heightFt;
    gf_storeSimUserAircraft(block);
    userOnGround = onGround;
    userOnGroundKnown = true;
}

void installLiveTrafficData() {
    DbaseTables tables;
    tables.knownModels = {"A320", "A321", "B738", "B77W", "C172", "R44"};
    tables.largeModelSet = {"A320", "A321", "B738"};
    tables.heavyModelSet = {"B77W"};
    tables.rotorcraftModelSet = {"R44"};
    // Half spans are in nautical miles: 0.0097 is about 18 m.
    tables.halfWingspans = {{"A320", 0.0097}, {"A321", 0.0097}, {"B738", 0.0097}, {"B77W", 0.0175},
                            {"C172", 0.003}, {"R44", 0.003}};
    tables.regcodeTable = RegcodeTable{{"D-AIZZ", {"DLH", "A320", "", false}}, {"G-STBA", {"BAW", "B77W", "", false}}};
    gf_installDbaseTables(std::move(tables));
    scannedLiveries.clear();
    for (const auto& [airline, model] : std::vector<std::pair<std::string, std::string>>{
             {"BAW", "B77W"}, {"DLH", "A320"}, {"DLH", "A321"}, {"PVT", "C172"}, {"PVT", "R44"}, {"RYR", "B738"}})
        scannedLiveries.push_back({airline, model, airline + " " + model, "", false});
    // The old index is emptied before the new one is built from scannedLiveries, so installing
    // twice leaves no entries of the first run.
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
    // Airspeed equals ground speed, as in still air.
    sample.airspeed = report.groundSpeed_kt;
    sample.airborne = report.airborne;
    return record;
}

// Altitude, speed and track are carried over unchanged; only the position moves.
// gf_destinationPoint takes radians and feet, hence the factor of 6076.11549 feet to the nautical
// mile.
Report reportAlong(const Report& start, double distance_nm) {
    Report next = start;
    const LatLon to = gf_destinationPoint({start.lat, start.lon}, start.track_deg * degreesToRadians,
                                          distance_nm * 6076.11549);
    next.lat = to.lat;
    next.lon = to.lon;
    return next;
}

std::vector<TrafficRecord> flightReports(std::uint32_t hexid, const std::string& callsign, const std::string& type,
                                         const std::string& registration, const Report& start, int count,
                                         double firstReportTime) {
    std::vector<TrafficRecord> reports;
    for (int i = 0; i < count; ++i) {
        // Knots divided by 360 give the miles flown in 10 s: at 180 kt the reports lie 0.5 nm
        // apart. Each point is measured from the start, so rounding does not add up along the
        // flight.
        TrafficRecord record = trafficRecord(hexid, callsign, type, reportAlong(start, i * start.groundSpeed_kt / 360),
                                             firstReportTime + 10 * i);
        record.registration = registration;
        reports.push_back(record);
    }
    return reports;
}

} // namespace kiv::test
