// The parked traffic of the park airport: the aircraft the service reports standing within
// 3 nm of it, youngest first, one per stand and per callsign.
//   {"status": 200, "data": {"406f75": [51.468492, -0.475082, "EGLL_568", "B789", "G-ZBKI",
//                                       1725117281.99, "G-ZBKI"], ...}}
// Items: latitude, longitude, stand, type, registration, report time, callsign.

#include "traffic/realtraffic/parked_traffic.hpp"

#include "aircraftdata/dbase.hpp"
#include "aircraftdata/regcode_table.hpp"
#include "airfields/parking/park_airport.hpp"
#include "core/background_job.hpp"
#include "core/exceptions.hpp"
#include "core/main_loop_state.hpp"
#include "core/parameters/parameter_table.hpp"
#include "core/time_of_week.hpp"
#include "core/version.hpp"
#include "platform/clock.hpp"
#include "traffic/realtraffic/rt_api_client.hpp"
#include "traffic/realtraffic/rt_reply_parser.hpp"
#include "traffic/realtraffic/rt_rows.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>
#include <unordered_set>

#include <fmt/format.h>

namespace kiv {

namespace {

// Degrees of latitude are nearly the same length everywhere, so the height is a fixed angle. The
// width in degrees depends on the latitude and is therefore kept as a length and converted in
// gf_startParkedTraffic.
constexpr double boxHalfHeight_deg = 0.04996402877697842; // 3 nm: 3 × 1852 m / 111200 m per degree
constexpr double boxHalfWidth_ft = 18228.34647;            // 3 nm
constexpr std::int64_t halfHour_s = 1800;
// In half-hour slots: 47 slots are 23.5 hours. Older reports are given this age as well, so an age
// of 47 means "at least that old".
constexpr std::int32_t oldestAge = 47;

// Only these four exact spellings are replaced; every other text passes unchanged and is left to
// the gf_isKnownModel test of the row.
std::string lf_normalisedType(std::string_view type) {
    if (type == "A380") return "A388";
    if (type == "B767") return "B763";
    if (type == "B747") return "B744";
    if (type == "B757") return "B752";
    return std::string(type);
}

// An empty result means "no callsign" and lets lf_completeFromDbase put the registration there.
// The length is tested with the leading dot still on: ".N123AB" becomes "N123AB", but a dot
// followed by eight characters has nine and is refused.
std::string lf_parkedCallsign(std::string_view callsign) {
    if (callsign == "null" || callsign.find('@') != std::string_view::npos ||
        callsign.find("00000") != std::string_view::npos || callsign.size() > 8)
        return {};
    if (!callsign.empty() && callsign.front() == '.') callsign.remove_prefix(1);
    return std::string(callsign);
}

// Tries the candidate spellings in their order and stops at the first one the data base knows; the
// result stays empty when it knows none.
std::optional<RegcodeRecord> lf_lookup(std::string_view registration) {
    std::optional<RegcodeRecord> found;
    for (const std::string& spelling : gf_regcodeCandidates(registration))
        if (gf_lookupRegcode(spelling, found)) break;
    return found;
}

// Airline and type (and a missing callsign or registration) from the registration data base.
void lf_completeFromDbase(ParkedTrafficRecord& record) {
    // Fixed before the record is changed, because it also decides below which of the two fields is
    // filled from the other. Without a registration the callsign is looked up as if it were one.
    const bool byRegistration = !record.registration.empty();
    if (!byRegistration && record.callsign.empty()) return;
    const std::optional<RegcodeRecord> found = lf_lookup(byRegistration ? record.registration : record.callsign);
    if (!found) return;
    // The operator's airline goes before the record's own one. The model from the data base
    // replaces even a type the service has sent, so an empty model here makes
    // processParkedTrafficLine leave the row out.
    record.airline = found->operatorAirline.empty() ? found->airline : found->operatorAirline;
    record.type = found->model;
    // The callsign was found as a registration, so it is one, and both fields then hold the same
    // text. A record the data base does not know returns above with its gaps unfilled.
    if (!byRegistration)
        record.registration = record.callsign;
    else if (record.callsign.empty())
        record.callsign = record.registration;
}

// A category without a case here is not wanted. The three settings are read at the time of the
// call, so a changed choice takes effect with the next reply, not on the list already kept.
bool lf_categoryWanted(std::string_view type) {
    switch (gf_modelCategory(type)) {
    case AircraftCategory::buzjets:
    case AircraftCategory::large:
    case AircraftCategory::heavy:
        return true;
    case AircraftCategory::light:
        return LIGHT_AIRCRAFT.current;
    case AircraftCategory::highPerf:
        return HIGH_PERF_AIRCRAFT.current;
    case AircraftCategory::rotorcraft:
        return HELICOPTERS.current;
    }
    return false;
}

// The single job behind the start, take and stop functions below; starting a new request therefore
// has to stop the one before it.
BackgroundJob<ParkedTrafficReply> parkedJob;

// On the request's thread: the ages, youngest first (records of one age in the order of
// their keys).
void lf_ageParkedTraffic(std::vector<ParkedTrafficRecord>& list) {
    // Read once, so that all records are measured against the same moment and their ages can be
    // compared.
    const std::int64_t now = gf_nowSeconds();
    for (ParkedTrafficRecord& record : list) record.age = gf_parkedAge(now, record.reportTime);
    std::stable_sort(list.begin(), list.end(),
                     [](const ParkedTrafficRecord& a, const ParkedTrafficRecord& b) { return a.age < b.age; });
}

// On the main loop, with the user's choices as they are now: the categories the user
// wants, not on the reserved stand nor on the stand of the user aircraft, the age limit,
// one per stand and per callsign. The rows come youngest first, so the youngest report of
// a stand or callsign is kept.
std::vector<ParkedTrafficRecord> lf_chooseParkedTraffic(std::vector<ParkedTrafficRecord>&& rows) {
    const std::string reservedStand = gf_parkAirportSnapshot().reservedStand;
    const std::string userStand = gf_nearestStandName(gf_userAircraftPosition().position);
    // The unwanted records go before the duplicates are looked for. Otherwise a record that is
    // dropped here could first have claimed a callsign and pushed out a wanted record with the
    // same one.
    std::erase_if(rows, [&](const ParkedTrafficRecord& record) {
        return !lf_categoryWanted(record.type) || record.stand == reservedStand || record.stand == userStand;
    });
    // With RT_PARKTRAFFIC_ONLY the age limit does not apply, and records up to the capped age of
    // 47 stay in.
    if (!RT_PARKTRAFFIC_ONLY.current) lf_dropOldParkedTraffic(rows);
    std::vector<ParkedTrafficRecord> unique;
    bool dropped = false;
    lf_uniqueParkedTraffic(rows, unique, dropped);
    // When nothing was dropped, `unique` is only a copy of `rows`, and either list gives the same
    // result.
    return dropped ? std::move(unique) : std::move(rows);
}

// Turns the outcome of parkedtraffic() into the caller's three cases: true for a new list, an
// exception for status 400 and 403, and a log line with false for the rest. The status is still
// `none` when the transfer failed, because parkedtraffic() returns before it sets it.
bool lf_handleParkedReply(ParkedTrafficReply& reply) {
    TrafficReader& reader = trafficReader;
    int status = rtStatus::none;
    if (!reader.parkedtraffic(reply, status)) {
        if (status == rtStatus::parameterFault) throw SysErrorException(400, "RT API parameter fault");
        if (status == rtStatus::noDataForLicense) throw SysErrorException(403, "No data for this license type");
        if (status == rtStatus::reauthenticate)
            lf_rtLog(fmt::format("RT Parked traffic: re-authentication to RT API is needed {}", productTag), true);
        else
            lf_rtLog(fmt::format("RT parkedtraffic error status: {}", status), true);
        return false;
    }
    return true;
}

} // namespace

// The limit itself still fits: with MAX_FIT at 4 a record of age 4 stays and one of age 5 goes.
void lf_dropOldParkedTraffic(std::vector<ParkedTrafficRecord>& list) {
    const std::int32_t maxFit = MAX_FIT.current;
    std::erase_if(list, [maxFit](const ParkedTrafficRecord& record) { return record.age > maxFit; });
}

// The order of `list` decides who wins, so it must come sorted with the preferred record first.
// `dropped` is only ever set to true here; the caller has to start it at false.
void lf_uniqueParkedTraffic(const std::vector<ParkedTrafficRecord>& list, std::vector<ParkedTrafficRecord>& output,
                            bool& dropped) {
    // The stands and callsigns of the records kept so far (views into `list`).
    std::unordered_set<std::string_view> stands, callsigns;
    stands.reserve(list.size());
    callsigns.reserve(list.size());
    for (const ParkedTrafficRecord& record : list) {
        // Records without a callsign do not exclude each other, but records with the same stand
        // text do, even if that text is empty.
        const bool taken = stands.contains(record.stand) ||
                           (!record.callsign.empty() && callsigns.contains(record.callsign));
        if (taken) {
            // A record that is left out claims nothing. If the second record is dropped for its
            // callsign, its stand stays free, and a later record on that stand with another
            // callsign is kept.
            dropped = true;
            continue;
        }
        stands.insert(record.stand);
        callsigns.insert(record.callsign);
        output.push_back(record);
    }
}

// Counts the slot borders crossed, not the time elapsed: a report of 11:59 has age 1 at 12:01,
// while one of 12:01 still has age 0 at 12:29.
std::int32_t gf_parkedAge(std::int64_t now, std::int64_t reportTime) {
    // Whole half-hour slots between the two (floor division, also before 1970); the slot
    // numbers of times within the service's reach never overflow their difference.
    const auto slotOf = [](std::int64_t t) { return t / halfHour_s - (t % halfHour_s < 0 ? 1 : 0); };
    const std::int64_t slots = slotOf(now) - slotOf(reportTime);
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(slots, 0, oldestAge));
}

void gf_startParkedTraffic() {
    gf_stopParkedTraffic();
    const ParkAirportSnapshot park = gf_parkAirportSnapshot();
    TrafficReader& reader = trafficReader;
    // The bearings are in radians, -pi/2 for west and pi/2 for east, and only the longitude of the
    // two points is used.
    reader.parkedBox.top = park.position.lat + boxHalfHeight_deg;
    reader.parkedBox.bottom = park.position.lat - boxHalfHeight_deg;
    reader.parkedBox.left = gf_destinationPoint(park.position, -pi / 2, boxHalfWidth_ft).lon;
    reader.parkedBox.right = gf_destinationPoint(park.position, pi / 2, boxHalfWidth_ft).lon;
    // The query is a copy made on the main loop and captured by value, so the request's thread
    // does not read the guid or the box while the main loop may be changing them.
    const ParkedTrafficQuery query{reader.guid, reader.parkedBox, reader.toffset.load()};
    parkedJob.start([query](const std::atomic<bool>& stop) { return trafficReader.fetchParkedTraffic(query, stop); });
}

// The exceptions of lf_handleParkedReply pass through to the caller. By then the reply has already
// been taken from the job.
std::optional<bool> gf_takeParkedTraffic() {
    std::optional<ParkedTrafficReply> reply = parkedJob.takeResult();
    if (!reply) return std::nullopt;
    return lf_handleParkedReply(*reply);
}

void gf_stopParkedTraffic() { parkedJob.stop(); }

void gf_stopParkedTrafficAndWait() { parkedJob.stopAndJoin(); }

// Runs on the request's thread and lets no failure of the transfer escape: an exception becomes a
// failed transfer with its text, which parkedtraffic() later logs on the main loop. Without a guid
// nothing is sent and `session` stays unset, which parkedtraffic() answers with a silent false.
ParkedTrafficReply TrafficReader::fetchParkedTraffic(const ParkedTrafficQuery& query, const std::atomic<bool>& stop) {
    ParkedTrafficReply reply;
    if (query.guid.empty()) return reply;
    reply.session = true;
    std::string body;
    try {
        RtForm form;
        // Two decimals move each edge by up to 0.005 degrees: a park airport at latitude 51.468492
        // has its top at 51.518456, sent as 51.52, and its bottom at 51.418528, sent as 51.42.
        form.add("GUID", query.guid)
            .addFixed("top", query.box.top, 2)
            .addFixed("bottom", query.box.bottom, 2)
            .addFixed("left", query.box.left, 2)
            .addFixed("right", query.box.right, 2)
            .add("querytype", "parkedtraffic")
            .add("toffset", query.toffset);
        reply.transfer = perform(parkedCurl, body, "traffic", form, maximumParkedReply_bytes, reply.error, &stop);
    } catch (const std::exception& e) {
        reply.transfer = RtTransfer::failed;
        reply.error = e.what();
    }
    // The other two outcomes have no reply to read; their rows stay empty and parkedtraffic()
    // reports them from `transfer`.
    if (reply.transfer == RtTransfer::body || reply.transfer == RtTransfer::emptyBody)
        readParkedReply(body, reply, stop);
    return reply;
}

// The status is stored before anything else is read, so that the main loop can still act on it
// when the rows turn out to be unreadable.
void TrafficReader::readParkedReply(std::string_view body, ParkedTrafficReply& reply, const std::atomic<bool>& stop) {
    try {
        const nlohmann::json parsed = gf_parseRtReply(body);
        reply.status = gf_rtReplyStatus(parsed);
        if (reply.status != rtStatus::ok) return;
        const auto data = parsed.find("data");
        // Missing, null or empty data under a good status is a valid answer: nothing is parked
        // there, and the previous list is replaced by an empty one.
        if (data != parsed.end() && !gf_isEmptyJson(*data)) {
            if (!data->is_object()) throw std::runtime_error("the parked traffic data is no object");
            for (const auto& entry : data->items()) {
                // A stopped request's reply is dropped unread.
                if (stop) return;
                // Faults of a single row are caught inside this call, so a bad row costs only
                // itself and the loop goes on.
                processParkedTrafficLine(entry.key(), entry.value(), reply.rows);
            }
        }
        lf_ageParkedTraffic(reply.rows);
    } catch (const std::exception& e) {
        // An exception here voids the whole reply; the rows read so far must not pass for a
        // complete list.
        reply.rows.clear();
        reply.unreadable = e.what();
    }
}

// The main loop's half of the request: it tests session, transfer and status in that order and
// assigns parkedTraffic only when all are good. Every false return leaves the previous list in
// place.
bool TrafficReader::parkedtraffic(ParkedTrafficReply& reply, int& status) {
    if (!reply.session) return false;
    try {
        if (reply.transfer == RtTransfer::noHandle) {
            lf_rtLog("curl init error ?", true);
            return false;
        }
        if (reply.transfer == RtTransfer::failed) {
            lf_rtLog(fmt::format("{} curl parkedtraffic code_pt: {}", gf_utcTimeText(platform::utcSeconds()),
                                 reply.error),
                     true);
            return false;
        }
        status = reply.status;
        // Thrown only to reach the handler below, so that the fault found on the request's thread
        // is logged here on the main loop.
        if (reply.unreadable) throw std::runtime_error(*reply.unreadable);
        if (status != rtStatus::ok) return false;
        parkedTraffic = lf_chooseParkedTraffic(std::move(reply.rows));
        return true;
    } catch (const std::exception& e) {
        lf_rtLog(fmt::format("{}: {}", "parkedtraffic", e.what()), true);
        return false;
    }
}

// One row into a record of `list`, on the request's thread: the tests of the row itself
// and of the data base.
void TrafficReader::processParkedTrafficLine(const std::string& key, const nlohmann::json& row,
                                             std::vector<ParkedTrafficRecord>& list) {
    try {
        ParkedTrafficRecord record;
        record.hexId = gf_hexId(key);
        if (record.hexId < 10001) return;
        // The time arrives as a floating-point number with a fraction. One that cannot be made
        // whole seconds is logged by the last handler, and the row is left out.
        const std::optional<std::int64_t> time = gf_serviceSeconds(gf_rowItem(row, 5).get<double>());
        if (!time) throw std::out_of_range("the report time is out of range");
        record.reportTime = *time;
        const std::string_view registration = gf_rowText(row, 4);
        // An unusable registration is left empty rather than costing the row; lf_completeFromDbase
        // then looks the aircraft up by its callsign.
        if (registration.size() <= 12 && registration != "null") record.registration = registration;
        const std::string_view type = gf_rowText(row, 3);
        if (type != "0" && type != "ZZZZ") record.type = lf_normalisedType(type);
        record.latitude = gf_rowFloat(row, 0);
        record.longitude = gf_rowFloat(row, 1);
        const LatLon position{record.latitude, record.longitude};
        // The comparisons are negated on purpose: NaN makes every comparison false, so it fails
        // these tests, whereas "> 90" would let it through.
        if (!(std::abs(record.latitude) <= 90) || !(std::abs(record.longitude) <= 180) || !gf_isPositionSet(position))
            throw SysErrorException(744, fmt::format("lalo:{}", gf_latLonText(position)));
        record.callsign = lf_parkedCallsign(gf_rowText(row, 6));
        // Needs the callsign and the registration in place, and has to come before the type test:
        // a row sent with type "ZZZZ" has an empty type until the data base supplies one.
        lf_completeFromDbase(record);
        if (record.type.empty() || !gf_isKnownModel(record.type)) return;
        const nlohmann::json& stand = gf_rowItem(row, 2);
        // An item that is not text, such as null, means no stand, and the row is of no use to the
        // choice by stand.
        if (!stand.is_string()) return;
        record.stand = stand.get<std::string>();
        list.push_back(std::move(record));
    } catch (const SysErrorException&) {
        // A position out of range: the row is left out without a word.
    } catch (const std::exception& e) {
        lf_rtLog(fmt::format("{}: {}", "processParkedTrafficLine", e.what()), true);
    }
}

} // namespace kiv
