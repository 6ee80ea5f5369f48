// The parked traffic of the park airport: the aircraft the service reports standing within
// 3 nm of it, youngest first, one per stand and per callsign.
//   {"status": 200, "data": {"406f75": [51.468492, -0.475082, "EGLL_568", "B789", "G-ZBKI",
//                                       1725117281.99, "G-ZBKI"], ...}}
// Items: latitude, longitude, stand, type, registration, report time, callsign.

#include "traffic/realtraffic/parked_traffic.hpp"

#include "aircraftdata/dbase.hpp"
#include "aircraftdata/regcode_table.hpp"
#include "airfields/parking/park_airport.hpp"
#include "core/exceptions.hpp"
#include "core/main_loop_state.hpp"
#include "core/parameters/parameter_table.hpp"
#include "core/time_of_week.hpp"
#include "core/version.hpp"
#include "platform/clock.hpp"
#include "traffic/realtraffic/rt_api_client.hpp"
#include "traffic/realtraffic/rt_rows.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include <fmt/format.h>

namespace kiv {

namespace {

constexpr double boxHalfHeight_deg = 0.04996402877697842; // 3 nm: 3 × 1852 m / 111200 m per degree
constexpr double boxHalfWidth_ft = 18228.34647;            // 3 nm
constexpr std::int64_t halfHour_s = 1800;
constexpr std::int32_t oldestAge = 47;

std::string lf_normalisedType(std::string_view type) {
    if (type == "A380") return "A388";
    if (type == "B767") return "B763";
    if (type == "B747") return "B744";
    if (type == "B757") return "B752";
    return std::string(type);
}

std::string lf_parkedCallsign(std::string_view callsign) {
    if (callsign == "null" || callsign.find('@') != std::string_view::npos ||
        callsign.find("00000") != std::string_view::npos || callsign.size() > 8)
        return {};
    if (!callsign.empty() && callsign.front() == '.') callsign.remove_prefix(1);
    return std::string(callsign);
}

std::optional<RegcodeRecord> lf_lookup(std::string_view registration) {
    std::optional<RegcodeRecord> found;
    for (const std::string& spelling : gf_regcodeCandidates(registration))
        if (gf_lookupRegcode(spelling, found)) break;
    return found;
}

// Airline and type (and a missing callsign or registration) from the registration data base.
void lf_completeFromDbase(ParkedTrafficRecord& record) {
    const bool byRegistration = !record.registration.empty();
    if (!byRegistration && record.callsign.empty()) return;
    const std::optional<RegcodeRecord> found = lf_lookup(byRegistration ? record.registration : record.callsign);
    if (!found) return;
    record.airline = found->operatorAirline.empty() ? found->airline : found->operatorAirline;
    record.type = found->model;
    if (!byRegistration)
        record.registration = record.callsign;
    else if (record.callsign.empty())
        record.callsign = record.registration;
}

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

std::int64_t lf_parkedNow() {
    const double dataTime = trafficReader.dataTime.load();
    if (rtProfessional && timeShiftActive && dataTime != 0) return static_cast<std::int64_t>(dataTime);
    return platform::utcSeconds();
}

} // namespace

void lf_dropOldParkedTraffic(std::vector<ParkedTrafficRecord>& list) {
    const std::int32_t maxFit = MAX_FIT.current;
    std::erase_if(list, [maxFit](const ParkedTrafficRecord& record) { return record.age > maxFit; });
}

void lf_uniqueParkedTraffic(const std::vector<ParkedTrafficRecord>& list, std::vector<ParkedTrafficRecord>& output,
                            bool& dropped) {
    for (const ParkedTrafficRecord& record : list) {
        const bool taken = std::any_of(output.begin(), output.end(), [&record](const ParkedTrafficRecord& kept) {
            return kept.stand == record.stand || (!record.callsign.empty() && kept.callsign == record.callsign);
        });
        if (taken)
            dropped = true;
        else
            output.push_back(record);
    }
}

std::int32_t gf_parkedAge(std::int64_t now, std::int64_t reportTime) {
    const std::int64_t difference = now - reportTime;
    if (difference <= 0) return 0;
    return static_cast<std::int32_t>(std::min<std::int64_t>(difference / halfHour_s, oldestAge));
}

bool gf_readParkedTraffic() {
    const ParkAirportSnapshot park = gf_parkAirportSnapshot();
    TrafficReader& reader = trafficReader;
    reader.parkedBox.top = park.position.lat + boxHalfHeight_deg;
    reader.parkedBox.bottom = park.position.lat - boxHalfHeight_deg;
    reader.parkedBox.left = gf_destinationPoint(park.position, -pi / 2, boxHalfWidth_ft).lon;
    reader.parkedBox.right = gf_destinationPoint(park.position, pi / 2, boxHalfWidth_ft).lon;
    int status = rtStatus::none;
    if (!reader.parkedtraffic(status)) {
        if (status == rtStatus::parameterFault) throw SysErrorException(400, "RT API parameter fault");
        if (status == rtStatus::noDataForLicense) throw SysErrorException(403, "No data for this license type");
        if (status == rtStatus::reauthenticate)
            lf_rtLog(fmt::format("RT Parked traffic: re-authentication to RT API is needed {}", productTag), true);
        else
            lf_rtLog(fmt::format("RT parkedtraffic error status: {}", status), true);
        return false;
    }
    const std::int64_t now = lf_parkedNow();
    for (ParkedTrafficRecord& record : reader.parkedTraffic)
        record.age = gf_parkedAge(now, record.reportTime);
    if (!RT_PARKTRAFFIC_ONLY.current) lf_dropOldParkedTraffic(reader.parkedTraffic);
    std::stable_sort(reader.parkedTraffic.begin(), reader.parkedTraffic.end(),
                     [](const ParkedTrafficRecord& a, const ParkedTrafficRecord& b) { return a.age < b.age; });
    std::vector<ParkedTrafficRecord> unique;
    bool dropped = false;
    lf_uniqueParkedTraffic(reader.parkedTraffic, unique, dropped);
    if (dropped) reader.parkedTraffic = std::move(unique);
    return true;
}

bool TrafficReader::parkedtraffic(int& status) {
    if (guid.empty()) return false;
    try {
        RtForm form;
        form.add("GUID", guid)
            .addFixed("top", parkedBox.top, 2)
            .addFixed("bottom", parkedBox.bottom, 2)
            .addFixed("left", parkedBox.left, 2)
            .addFixed("right", parkedBox.right, 2)
            .add("querytype", "parkedtraffic")
            .add("toffset", std::int64_t{toffset.load()});
        std::string error;
        const RtTransfer transfer = perform(parkedCurl, parkedResponse, "traffic", form, error);
        if (transfer == RtTransfer::noHandle) {
            lf_rtLog("curl init error ?", true);
            return false;
        }
        if (transfer == RtTransfer::failed) {
            lf_rtLog(fmt::format("{} curl parkedtraffic code_pt: {}", gf_utcTimeText(platform::utcSeconds()), error),
                     true);
            return false;
        }
        const nlohmann::json reply = nlohmann::json::parse(parkedResponse);
        status = gf_rtReplyStatus(reply);
        if (status != rtStatus::ok) return false;
        std::vector<ParkedTrafficRecord> list;
        const auto data = reply.find("data");
        if (data != reply.end() && !gf_isEmptyJson(*data)) {
            if (!data->is_object()) throw std::runtime_error("the parked traffic data is no object");
            for (const auto& entry : data->items())
                processParkedTrafficLine(entry.key(), entry.value(), list);
        }
        parkedTraffic = std::move(list);
        return true;
    } catch (const std::exception& e) {
        lf_rtLog(fmt::format("{}: {}", "parkedtraffic", e.what()), true);
        return false;
    }
}

void TrafficReader::processParkedTrafficLine(const std::string& key, const nlohmann::json& row,
                                             std::vector<ParkedTrafficRecord>& list) {
    try {
        ParkedTrafficRecord record;
        record.hexId = gf_hexId(key);
        if (record.hexId < 10001) return;
        const nlohmann::json& time = gf_rowItem(row, 5);
        record.reportTime = time.is_number_integer() ? time.get<std::int64_t>()
                                                     : static_cast<std::int64_t>(std::trunc(time.get<double>()));
        const std::string_view registration = gf_rowText(row, 4);
        if (registration.size() <= 12 && registration != "null") record.registration = registration;
        const std::string_view type = gf_rowText(row, 3);
        if (type != "0" && type != "ZZZZ") record.type = lf_normalisedType(type);
        record.latitude = gf_rowFloat(row, 0);
        record.longitude = gf_rowFloat(row, 1);
        const LatLon position{record.latitude, record.longitude};
        if (!(std::abs(record.latitude) <= 90) || !(std::abs(record.longitude) <= 180) || !gf_isPositionSet(position))
            throw SysErrorException(744, fmt::format("lalo:{}", gf_latLonText(position)));
        record.callsign = lf_parkedCallsign(gf_rowText(row, 6));
        lf_completeFromDbase(record);
        if (record.type.empty() || !gf_isKnownModel(record.type) || !lf_categoryWanted(record.type)) return;
        const nlohmann::json& stand = gf_rowItem(row, 2);
        if (!stand.is_string()) return;
        record.stand = stand.get<std::string>();
        if (record.stand == gf_parkAirportSnapshot().reservedStand ||
            record.stand == gf_nearestStandName(gf_userAircraftPosition().position))
            return;
        list.push_back(std::move(record));
    } catch (const SysErrorException&) {
        // A position out of range: the row is left out without a word.
    } catch (const std::exception& e) {
        lf_rtLog(fmt::format("{}: {}", "processParkedTrafficLine", e.what()), true);
    }
}

} // namespace kiv
