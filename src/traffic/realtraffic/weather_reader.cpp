// The Weather Reader thread: the nearest METAR station to the user aircraft, then the
// weather there, in a loop at the service's pace; the QNH of each reply is spread to the
// altitude correction, the motion and the main window.
//   nearestmetar reply: {"status": 200, "wrrl": 2000, "data": [{"ICAO": "EDDL", "Dist": 10.6, ...}, ...]}
//   weather reply:      {"status": 200, "wrrl": 2000, "data": {"ICAO": "EDDL", "QNH": 1022, ...}}

#include "core/log.hpp"
#include "core/main_loop_state.hpp"
#include "core/time_of_week.hpp"
#include "platform/clock.hpp"
#include "platform/numbers.hpp"
#include "traffic/realtraffic/rt_api_client.hpp"
#include "traffic/realtraffic/rt_reply_parser.hpp"
#include "traffic/realtraffic/traffic_reader.hpp"
#include "shared/main_window.hpp"

#include <cmath>
#include <optional>

#include <fmt/format.h>

namespace kiv {

namespace {

// Bounds in hPa, both ends included. takeQnh logs a value outside them and keeps the QNH it had.
constexpr std::int64_t lowestQnh = 930;
constexpr std::int64_t highestQnh = 1080;
// One inch of mercury is about 33.865 hPa, so a hundredth of an inch is this factor: 2992 *
// 0.33865307 gives 1013.25, rounded to 1013.
constexpr double hPaPerHundredthInch = 0.33865307;

// The QNH value of the reply's "QNH" item; nothing when it gives none (logged).
std::optional<std::int64_t> lf_qnhValue(const nlohmann::json& q, const std::string& replyText) {
    std::int64_t value = 0;
    if (q.is_number_integer()) {
        // An unsigned number is capped at INT64_MAX before the cast, as a larger one would turn
        // negative.
        value = q.is_number_unsigned() ? static_cast<std::int64_t>(std::min<std::uint64_t>(q.get<std::uint64_t>(), INT64_MAX))
                                       : q.get<std::int64_t>();
    } else if (q.is_number_float()) {
        // The clamp comes before the rounding because llround has no defined result for a value
        // outside the integer range; 1013.25 becomes 1013.
        value = std::llround(std::clamp(static_cast<double>(q.get<float>()), -1e15, 1e15));
    } else if (q.is_string()) {
        try {
            value = platform::stoi(q.get_ref<const std::string&>());
        } catch (const std::invalid_argument& e) {
            gf_logMarked(fmt::format("QNH string invalid arg: {}", e.what()));
            return 1013;
        } catch (const std::out_of_range& e) {
            gf_logMarked(fmt::format("QNH string out of range: {}", e.what()));
            return 1013;
        }
    } else {
        lf_rtLog(fmt::format("No QNH found in {}", replyText), true);
        return 1013;
    }
    // The unit is told by size: a value above 1080 is taken as hundredths of an inch, so 2992
    // becomes 1013 while 1022 stays as it is. A value between the two scales, such as 1100,
    // becomes 373 and then fails the lower bound in takeQnh.
    if (value > highestQnh) value = std::llround(static_cast<double>(value) * hPaPerHundredthInch);
    return value;
}

} // namespace

// Expects the reply parsed from the current `response`, since the log lines quote that text. A
// reply without a usable value changes nothing: the last accepted QNH stays in force everywhere.
void WeatherReader::takeQnh(const nlohmann::json& reply) {
    const auto data = reply.find("data");
    const nlohmann::json* q = nullptr;
    if (data != reply.end() && data->is_object() && !data->empty()) {
        const auto found = data->find("QNH");
        // Points into `reply`, so it holds no longer than that object does.
        if (found != data->end() && !gf_isEmptyJson(*found)) q = &*found;
    }
    if (q == nullptr) {
        lf_rtLog(fmt::format("No QNH found in {}", response), true);
        return;
    }
    const std::optional<std::int64_t> value = lf_qnhValue(*q, response);
    if (!value) return;
    if (*value < lowestQnh || *value > highestQnh) {
        lf_rtLog(fmt::format("Strange QNH {} found in {}", *value, response), true);
        return;
    }
    const auto accepted = static_cast<std::int32_t>(*value);
    // An unchanged QNH ends here, with no stores and no repaint. 1013 is exempt and is spread
    // again each time it arrives.
    if (accepted == qnh && accepted != 1013) return;
    qnh = accepted;
    // The old values that the exchanges return are not needed; these are plain atomic stores for
    // the other threads that read the QNH.
    trafficReader.qnh.exchange(accepted);
    qnhForMotion.exchange(accepted);
    mainWindow.qnh = accepted;
    // The light goes from 2 to 1 only if it is 2 at that moment. With any other value the exchange
    // does nothing, so a light in another state is not switched on from here.
    int yellow = 2;
    mainWindow.weatherLight.compare_exchange_strong(yellow, 1);
    gf_requestRedraw(infoBand);
}

// True only when a station code was found, which is then in metarIcao for the weather request.
// `status` is written only for a reply with a status other than ok; a failed transfer or an
// unreadable reply leaves it as it was.
bool WeatherReader::nearestmetar(int& status) {
    if (guid.empty()) return false;
    bool result = false;
    try {
        const LatLon user = gf_userAircraftPosition().position;
        RtForm form;
        form.add("GUID", guid).add("toffset", std::int64_t{toffset.load()}).addFixed("lat", user.lat, 4).addFixed("lon", user.lon, 4);
        std::string error;
        const RtTransfer transfer = perform("nearestmetar", form, maximumSmallReply_bytes, error);
        if (lf_bodyArrived(transfer, error, {nullptr, "{} nearestmetar code_w: {}", "nearest metar: empty content"})) {
            const nlohmann::json reply = gf_parseRtReply(response);
            const int replied = gf_rtReplyStatus(reply);
            if (replied == rtStatus::ok) {
                const auto data = reply.find("data");
                std::string icao;
                if (data != reply.end() && !gf_isEmptyJson(*data)) {
                    const nlohmann::json& first = data->at(0); // raises the type error unless an array
                    if (!gf_isEmptyJson(first)) {
                        // `at` with a key throws on anything but an object, so a malformed row
                        // ends in the catch below and is logged with the library's own text.
                        if (!first.is_object()) (void)first.at("ICAO"); // raises the type error
                        icao = gf_jsonText(first, "ICAO");
                    }
                }
                // Stored even when empty, so a station from an earlier round does not outlive a
                // reply that names none.
                metarIcao = icao;
                if (!icao.empty()) {
                    weatherOk = true;
                    result = true;
                }
            } else {
                status = replied;
                if (replied == rtStatus::message || replied == rtStatus::noDatabase)
                    lf_rtLog(fmt::format("{} json nearestmetar {}", replied, gf_jsonText(reply, "message")), true);
            }
        }
    } catch (const std::exception& e) {
        lf_rtLog(fmt::format("{}: {}", "nearestmetar", e.what()), true);
    }
    // Waits after failures too, which keeps a distance to the weather request that follows.
    // receive waits once more at the end of its round, so a round normally holds two pauses.
    if (!stopRequested) pause(wrrl);
    return result;
}

// One weather request after a station was found: true when its reply was taken; `endLoop`
// is set by a status that ends the reader.
bool WeatherReader::weatherRequest(int& status, bool& endLoop) {
    const UserAircraftPosition user = gf_userAircraftPosition();
    RtForm form;
    // The altitude is sent in whole feet: below 1 ft it goes out as 0, and the cap of 1e9 keeps
    // the cast to an integer in range.
    form.add("GUID", guid)
        .add("querytype", "locwx")
        .add("toffset", std::int64_t{toffset.load()})
        .addFixed("lat", user.position.lat, 4)
        .addFixed("lon", user.position.lon, 4)
        .add("alt", user.altitudeFt < 1 ? std::int64_t{0} : static_cast<std::int64_t>(std::min(user.altitudeFt, 1e9)))
        .add("airports", metarIcao);
    std::string error;
    const RtTransfer transfer = perform("weather", form, maximumSmallReply_bytes, error);
    // Without a body, `status` and `endLoop` stay untouched, so receive tries again after its
    // pause.
    if (!lf_bodyArrived(transfer, error,
                        {"curl init error ?", "{} weather code_w: {}", "Empty content?, no QNH to be found"}))
        return false;
    const nlohmann::json reply = gf_parseRtReply(response);
    const int replied = gf_rtReplyStatus(reply);
    if (replied == rtStatus::ok) {
        // The new pace is taken before the QNH, so it holds even if reading the QNH throws.
        wrrl = pauseFromReply(reply, "wrrl");
        takeQnh(reply);
        // The reply counts as taken even when takeQnh refused its QNH; weatherOk tells that the
        // service answers, not that the value was usable.
        return true;
    }
    status = replied;
    if (replied == rtStatus::message || replied == rtStatus::noDatabase)
        lf_rtLog(fmt::format("{} json weather {}", replied, gf_jsonText(reply, "message")), true);
    else
        endLoop = true;
    return false;
}

// Returns false on every path; the caller learns the outcome from `status`.
bool WeatherReader::receive(int& status) {
    if (guid.empty()) {
        status = rtStatus::none;
        return false;
    }
    while (!stopRequested) {
        bool endLoop = false;
        try {
            if (!nearestmetar(status)) {
                // A station lookup ends the reader for these two statuses only, whereas
                // weatherRequest ends it for every status except ok, message and noDatabase.
                endLoop = status == rtStatus::parameterFault || status == rtStatus::reauthenticate;
            } else {
                weatherOk = weatherRequest(status, endLoop);
            }
        } catch (const std::exception& e) {
            // nearestmetar catches the errors of its own request, so this mainly serves
            // weatherRequest. The loop goes on after the pause.
            lf_rtLog(fmt::format("{}: {}", "receive", e.what()), true);
        }
        if (endLoop || stopRequested) break;
        pause(wrrl);
    }
    // A stop request overrides whatever status the last reply left.
    if (stopRequested) status = rtStatus::stopped;
    return false;
}

void gf_weatherReader() {
    gf_runReader(weatherReader, trafficReader, "Weather Reader", "Weather", mainWindow.weatherLight,
                 [](int& status) { return weatherReader.receive(status); });
}

namespace {

// A light changes, and is repainted, only when the state it shows changes.
void lf_followLight(bool ok, bool& green, std::atomic<int>& light) {
    // Yellow (2) can only follow green: until the first success, a failing reader leaves its light
    // alone.
    if (!ok) {
        if (green) {
            light = 2;
            gf_requestRedraw(infoBand);
        }
        green = false;
    } else if (!green) {
        green = true;
        light = 1;
        gf_requestRedraw(infoBand);
    }
}

} // namespace

void gf_updateReaderLights() {
    // Before authentication neither the lights nor the remembered lightGreen flags are touched.
    if (!mainWindow.rtAuthenticated) return;
    lf_followLight(weatherReader.weatherOk, weatherReader.lightGreen, mainWindow.weatherLight);
    lf_followLight(trafficReader.liveCount >= 1, trafficReader.lightGreen, mainWindow.trafficLight);
}

} // namespace kiv
