// One live-traffic row into a TrafficRecord. The tests run in the order below; the first
// that fails drops the row.

#include "traffic/realtraffic/traffic_line.hpp"

#include "airfields/parking/parking_state.hpp"
#include "airfields/parking/seen_live_traffic.hpp"
#include "core/exceptions.hpp"
#include "core/geodesy.hpp"
#include "core/main_loop_state.hpp"
#include "core/parameters/parameter_table.hpp"
#include "traffic/aircraft/traffic_radius.hpp"
#include "traffic/realtraffic/rt_api_client.hpp"
#include "traffic/realtraffic/rt_rows.hpp"
#include "traffic/simlink/sim_notice.hpp"
#include "shared/status_line.hpp"

#include <array>
#include <cmath>

#include <fmt/format.h>

namespace kiv {

namespace {

// Zero-based places of the items in a row, which is read by position; numbers left out here are
// items this code does not use.
constexpr std::size_t itemHex = 0, itemLat = 1, itemLon = 2, itemTrack = 3, itemAltitude = 4, itemSpeed = 5,
                      itemSource = 7, itemType = 8, itemRegistration = 9, itemTime = 10, itemOrigin = 11,
                      itemDestination = 12, itemCallsign = 13, itemVerticalRate = 15, itemFeed = 17,
                      itemGeoAltitude = 18, itemAirspeed = 20, itemRoll = 23, itemTrueHeading = 25,
                      itemCategory = 28;

constexpr double groundNearParkAirport_nm = 5;
constexpr double maxHeightAboveParkAirport_ft = 3000;

std::string lf_nullToEmpty(std::string_view text) { return text == "null" ? std::string() : std::string(text); }

// A registration that is "null" or longer than 12 characters counts as none. That can drop the row
// later, when the source is "F" or the callsign is empty as well.
void lf_readRegistration(const nlohmann::json& row, TrafficRecord& record) {
    const std::string_view registration = gf_rowText(row, itemRegistration);
    if (registration.size() <= 12 && registration != "null") record.registration = registration;
}

void lf_readPosition(const nlohmann::json& row, TrafficRecord& record) {
    PositionSample& sample = record.sample;
    sample.latitude = gf_rowFloat(row, itemLat);
    sample.longitude = gf_rowFloat(row, itemLon);
    const LatLon position{sample.latitude, sample.longitude};
    // The comparisons are negated so that a NaN coordinate fails them too. The exception ends in
    // processLine, which drops the row silently.
    if (!(std::abs(sample.latitude) <= 90) || !(std::abs(sample.longitude) <= 180) || !gf_isPositionSet(position))
        throw SysErrorException(744, fmt::format("lalo:{}", gf_latLonText(position)));
}

void lf_readTrueHeading(const nlohmann::json& row, PositionSample& sample) {
    // Rows of other feeds keep the heading unset, and lf_readMotion then has no substitute for a
    // track of 0.
    if (gf_rowText(row, itemFeed) != "adsb_icao") return;
    const double heading = gf_rowNumber(row, itemTrueHeading, 0);
    if (heading > 360) throw SysErrorException(746, fmt::format("true heading:{:.2F}", heading));
    if (heading < 0) return;
    // North is stored as a full turn, never as 0: 0 becomes 2π, and 90 becomes π/2.
    sample.heading = heading == 0 ? twoPi : heading * degreesToRadians;
    sample.adsbHeading = true;
}

// The altitude corrected for the QNH; 0 for a target that is taken to be on the ground.
void lf_processAltitude(const nlohmann::json& row, PositionSample& sample, const RowContext& context) {
    const nlohmann::json& reported = gf_rowItem(row, itemAltitude);
    // A reported altitude that is not a number is replaced by the geometric one, which then gets
    // the same QNH correction.
    const double altitude = reported.is_number() ? reported.get<double>() : gf_rowNumber(row, itemGeoAltitude, 0);
    sample.altitude = 0;
    if (altitude > 0) {
        // 30 ft for each hPa away from 1013, not below 0: 2000 ft at QNH 1023 gives 2300 ft, and
        // 200 ft at QNH 1003 gives 0.
        const double corrected = std::max((context.qnh - 1013) * 30.0 + altitude, 0.0);
        sample.altitude = corrected;
        if (corrected > 0 && corrected < 14000) {
            // Without a park elevation the difference is above 1000 ft, so none of the tests below
            // can apply and only the speed limit of 35 decides.
            const double difference = corrected - context.parkElevation.value_or(-1000);
            const double height = std::abs(difference);
            const double speed = sample.groundSpeed;
            // The closer to the park elevation, the higher the speed that still counts as on the
            // ground; at or below the elevation speed does not matter. With an elevation of 1400
            // ft and an altitude of 1480 ft, the height is 80 ft: a speed of 70 means ground, a
            // speed of 100 stays airborne.
            if (difference <= 0 || (height <= 45 && speed <= 120) || (height <= 90 && speed <= 80) ||
                (height <= 120 && speed <= 43))
                sample.altitude = 0;
        }
        // Holds at every altitude, also above the 14000 ft limit of the tests above: a target this
        // slow is put on the ground.
        if (sample.groundSpeed <= 35) sample.altitude = 0;
    }
    sample.airborne = sample.altitude > 0;
}

// Stands in for an airspeed that the row does not give. The upper limits are inclusive: 10000 ft
// gives 250, and a target on the ground, with altitude 0, gives 180.
double lf_airspeedByAltitude(double altitude) {
    if (altitude <= 2000) return 180;
    if (altitude <= 5000) return 220;
    if (altitude <= 10000) return 250;
    if (altitude <= 20000) return 350;
    return 430;
}

// Runs after the heading and altitude steps, since it reads the heading, the airborne flag and the
// altitude that they set.
void lf_readMotion(const nlohmann::json& row, TrafficRecord& record) {
    PositionSample& sample = record.sample;
    sample.track = gf_rowNumber(row, itemTrack, 0);
    // A track of 0 is taken as not given when a heading is known. A heading stored as 2π gives a
    // track of 360.
    if (sample.track == 0 && sample.heading) sample.track = *sample.heading * radiansToDegrees;
    sample.verticalRate = gf_rowNumber(row, itemVerticalRate, 0);
    record.origin = lf_nullToEmpty(gf_rowText(row, itemOrigin));
    record.destination = lf_nullToEmpty(gf_rowText(row, itemDestination));
    const nlohmann::json& roll = gf_rowItem(row, itemRoll);
    if (sample.airborne && roll.is_number()) {
        const double value = roll.get<double>();
        // The sign is turned and degrees become radians: a roll of 15 gives a bank of about
        // -0.262. Values 0 and -1 leave the bank as it was.
        if (value != 0 && value != -1) sample.bank = -value * degreesToRadians;
    }
    const double airspeed = gf_rowNumber(row, itemAirspeed, -1);
    // -1 marks an absent airspeed, so a target at 6000 ft without one gets 250.
    sample.airspeed = airspeed == -1 ? lf_airspeedByAltitude(sample.altitude) : airspeed;
    sample.stopped = false;
}

} // namespace

bool isAircraft(std::string_view type, std::string_view emitterCategory) {
    static constexpr std::array<std::string_view, 5> notAircraftCategories = {"B1", "B2", "B4", "C1", "C2"};
    static constexpr std::array<std::string_view, 7> notAircraftTypes = {"GRND", "GLID", "SERV", "BALL",
                                                                         "PARA", "SHIP", "EMER"};
    for (const std::string_view category : notAircraftCategories)
        if (emitterCategory == category) return false;
    // processLine leaves the types "0" and "ZZZZ" empty, so rows with them are refused here.
    if (type.empty() || type.size() > 4) return false;
    for (const std::string_view notAircraft : notAircraftTypes)
        if (type == notAircraft) return false;
    return true;
}

// Gathers the settings once for a whole reply or history snapshot, so that its rows are all judged
// by the same values even if another thread changes a setting meanwhile.
RowContext TrafficReader::makeRowContext() const {
    RowContext context;
    {
        const std::lock_guard lock(boxMutex);
        context.referencePos = referencePos;
        context.parkElevation = parkElevation;
    }
    context.radiusNm = trafficRadiusNm.load();
    context.qnh = qnh.load();
    context.park = gf_parkAirportSnapshot();
    context.parkingActive = parkingActive.load();
    context.autoGroundRange = autoGroundRange.load();
    context.blockCallsign = BLOCK_CALLSIGN.currentValue();
    return context;
}

void TrafficReader::processRows(const nlohmann::json& data) {
    if (gf_isEmptyJson(data)) return;
    // Leaves this method as an exception: liveRequest clears the batch and passes it on to
    // receive, which logs it and goes on.
    if (!data.is_object()) throw std::runtime_error("the traffic data is no object");
    const RowContext context = makeRowContext();
    for (const auto& entry : data.items())
        processLine(entry.value(), context);
}

void TrafficReader::processLine(const nlohmann::json& row, const RowContext& context) {
    try {
        // The record joins the batch only at the very end, so a return or an exception on the way
        // leaves no half-filled record behind.
        TrafficRecord record;
        record.reportTime = gf_rowTime(row, itemTime);
        // Set before the filters, so rows that are dropped later count as well. The last row with
        // a time wins, not the latest time.
        if (record.reportTime > 0) dataTime = record.reportTime;
        lf_readRegistration(row, record);
        if (record.registration.empty() && gf_rowText(row, itemSource) == "F") return;
        const std::string_view type = gf_rowText(row, itemType);
        if (type != "0" && type != "ZZZZ") record.type = type;
        const std::string_view category = gf_rowText(row, itemCategory);
        if (category.empty() || !isAircraft(record.type, category)) return;
        lf_readPosition(row, record);
        const LatLon position{record.sample.latitude, record.sample.longitude};
        if (gf_distanceNm(context.referencePos, position) > context.radiusNm) return;
        lf_readTrueHeading(row, record.sample);
        record.hexId = gf_hexId(gf_rowText(row, itemHex));
        if (record.hexId <= 10000) return;
        // Must come before lf_processAltitude, whose ground tests read the ground speed.
        record.sample.groundSpeed = gf_rowNumber(row, itemSpeed, 0);
        lf_processAltitude(row, record.sample, context);
        // With an airport elevation of 400 ft, a target at 3500 ft is 3100 ft above it and is
        // dropped. This applies only while both the parking function and the automatic ground
        // range are on.
        if (record.sample.airborne && context.autoGroundRange && context.parkingActive &&
            record.sample.altitude - context.park.elevationFt > maxHeightAboveParkAirport_ft)
            return;
        if (!filterCallsign(row, record, context)) return;
        if (record.registration.empty() && record.callsign.empty()) return;
        // Comes before the ground test below, so a target on the ground far from the park airport
        // is noted as seen although it gets no record in the batch.
        if (collectSeen) noteSeen(record);
        // Targets on the ground are kept only within 5 nm of the park airport; without such an
        // airport all of them are dropped.
        if (!record.sample.airborne && (context.park.icao.empty() ||
                                        gf_distanceNm(context.park.position, position) > groundNearParkAirport_nm))
            return;
        lf_readMotion(row, record);
        batch.push_back(std::move(record));
    } catch (const SysErrorException&) {
        // A position or heading out of range: the row is left out without a word.
    } catch (const std::exception& e) {
        // Caught for each row, so that one malformed row does not cost the rest of the reply.
        lf_rtLog(fmt::format("{}: {}", "processLine", e.what()), false);
    }
}

bool TrafficReader::filterCallsign(const nlohmann::json& row, TrafficRecord& record, const RowContext& context) {
    const std::string_view callsign = gf_rowText(row, itemCallsign);
    // The row goes on with an empty callsign; processLine then keeps it only if it has a
    // registration.
    if (callsign == "null" || callsign.find('@') != std::string_view::npos) return true;
    if (callsign == "ERARMTR0" || callsign == "AIRPORT1") return false;
    record.callsign = callsign;
    // A blocked row is dropped on every reply, while announceBlocked decides whether anything is
    // said about it.
    if (!context.blockCallsign.empty() && context.blockCallsign == callsign) {
        announceBlocked(record, context.blockCallsign);
        return false;
    }
    return true;
}

// The first row of a newly blocked callsign removes its live aircraft and says so; a
// change of the blocked callsign is said once too.
void TrafficReader::announceBlocked(const TrafficRecord& record, const std::string& blocked) {
    // blockAnnounce is true while a block is still to be announced. After a change from ABC1 to
    // XYZ2, the first XYZ2 row reports that ABC1 is no longer blocked and sets the flag again; the
    // next XYZ2 row announces XYZ2 and posts the notice.
    if (blockAnnounce) {
        blockAnnounce = false;
        lastBlocked = blocked;
        gf_postSimNotice(SimNotice{0, record.hexId, 0, SimNoticeKind::blockedCallsign, 0, 0});
        gf_showStatus("Reader: Live aircraft " + lastBlocked + " blocked", true);
    } else if (blocked != lastBlocked) {
        gf_showStatus("Reader: Live aircraft " + lastBlocked + " no longer blocked", true);
        blockAnnounce = true;
        lastBlocked.clear();
    }
}

// A full set starts over, so that the sets stay small while no parking calculation takes them.
void TrafficReader::noteSeen(const TrafficRecord& record) {
    // The reader's thread fills the sets while gf_takeSeenLiveTraffic empties them for the main
    // loop, so both hold seenMutex.
    const std::lock_guard lock(seenMutex);
    if (!record.callsign.empty()) {
        // A callsign that is already in a full set does not clear it, since inserting it adds
        // nothing.
        if (seenCallsigns.size() >= seenSetLimit && !seenCallsigns.contains(record.callsign)) seenCallsigns.clear();
        seenCallsigns.insert(record.callsign);
    }
    if (seenHexIds.size() >= seenSetLimit && !seenHexIds.contains(record.hexId)) seenHexIds.clear();
    seenHexIds.insert(record.hexId);
}

void gf_updateQueryBox() {
    const LatLon position = gf_userAircraftPosition().position;
    if (!gf_isPositionSet(position)) return;
    const double radius = trafficRadiusNm.load();
    TrafficReader& reader = trafficReader;
    // Held to the end, so that lf_liveForm cannot copy a box with only some of its edges renewed.
    const std::lock_guard lock(reader.boxMutex);
    // 0.00015° is about 17 m of latitude; smaller moves keep the box.
    if (std::abs(position.lat - reader.lastBoxCentre.lat) < 0.00015 &&
        std::abs(position.lon - reader.lastBoxCentre.lon) < 0.00015 && radius == reader.lastBoxRange)
        return;
    reader.lastBoxRange = radius;
    reader.lastBoxCentre = position;
    // Half the box height in degrees of latitude, with 1.852 km to the nautical mile and 111.2 km
    // to the degree: a radius of 60 nm gives about 0.9993°.
    const double half = radius * 1.852 / 111.2;
    reader.liveBox.top = position.lat + half;
    reader.liveBox.bottom = position.lat - half;
    // Degrees of longitude shrink towards the poles, so the side edges come from points at the
    // radius due west and due east. The distance is passed in feet, 6076.11549 to the nautical
    // mile.
    reader.liveBox.left = gf_destinationPoint(position, -pi / 2, radius * 6076.11549).lon;
    reader.liveBox.right = gf_destinationPoint(position, pi / 2, radius * 6076.11549).lon;
}

void gf_takeSeenLiveTraffic() {
    // Collecting, which TrafficReader::buffer switches on, ends before the sets are taken. The
    // parking code's sets are replaced, not added to.
    trafficReader.collectSeen.exchange(false);
    const std::lock_guard lock(trafficReader.seenMutex);
    seenLiveCallsigns = trafficReader.seenCallsigns;
    trafficReader.seenCallsigns.clear();
    seenLiveHexids = trafficReader.seenHexIds;
    trafficReader.seenHexIds.clear();
}

} // namespace kiv
