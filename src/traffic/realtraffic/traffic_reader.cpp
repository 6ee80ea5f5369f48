// The Traffic Reader thread: one history request, then live requests at the service's pace.
//   live reply:    {"status": 200, "rrl": 2000, "data": {"4ba976": [...48 items...], ...}}
//   history reply: {"status": 200, "rrl": 2000, "data": {"buffer_0": {...}, ..., "buffer_4": {...}}}

#include "traffic/realtraffic/traffic_reader.hpp"

#include "shared/exit_request.hpp"
#include "core/log.hpp"
#include "core/time_of_week.hpp"
#include "core/version.hpp"
#include "platform/clock.hpp"
#include "traffic/realtraffic/rt_api_client.hpp"
#include "traffic/realtraffic/rt_reply_parser.hpp"
#include "traffic/realtraffic/traffic_handover.hpp"
#include "traffic/realtraffic/traffic_line.hpp"
#include "shared/main_window.hpp"

#include <array>

#include <fmt/format.h>

namespace kiv {

namespace {

// Together they give history delays of 0 to 24 s. The largest must stay below liveBatchDelay_s,
// because handOverBatch takes a batch with exactly that delay for a live one.
constexpr int historyCount = 5;
constexpr int historySpacing_s = 6;

void lf_setLight(std::atomic<int>& light, int state) {
    light = state;
    gf_requestRedraw(infoBand);
}

// Builds the fields shared by live and history requests; buffer adds its two own fields. The box
// is copied under the lock, so that the form is built without holding up gf_updateQueryBox.
RtForm lf_liveForm(const TrafficReader& reader) {
    QueryBox box;
    {
        const std::lock_guard lock(reader.boxMutex);
        box = reader.liveBox;
    }
    RtForm form;
    form.add("GUID", reader.guid)
        .addFixed("top", box.top, 2)
        .addFixed("bottom", box.bottom, 2)
        .addFixed("left", box.left, 2)
        .addFixed("right", box.right, 2)
        .add("querytype", "locationtraffic")
        .add("toffset", std::int64_t{reader.toffset.load()});
    return form;
}

} // namespace

// The text for a reader that ended by itself. Statuses without a wording of their own are shown by
// number.
std::string gf_readerStopText(std::string_view shortName, int status) {
    switch (status) {
    case rtStatus::reauthenticate:
        return fmt::format("re-authentication to RT API is needed, restart {}", productTag);
    case rtStatus::parameterFault:
        return fmt::format("{} RT API: parameter fault", shortName);
    case rtStatus::noDataForLicense:
        return fmt::format("{} RT API: No data for this license type", shortName);
    default:
        return fmt::format("{} RT API error: {}", shortName, status);
    }
}

namespace {

void lf_runReaderBody(RtApiClient& other, std::string_view name, std::string_view shortName,
                      std::atomic<int>& light, const std::function<bool(int&)>& receive) {
    int status = rtStatus::none;
    try {
        lf_logConnected(name);
        lf_setLight(light, 1);
        // The returned bool is not used; the outcome comes back through status.
        receive(status);
        lf_setLight(light, 3);
        if (status != rtStatus::stopped) lf_rtLog(gf_readerStopText(shortName, status), true);
    } catch (const std::exception& e) {
        lf_rtLog(fmt::format("{}: {}", fmt::format("gf_{}Reader", shortName == "Traffic" ? "traffic" : "weather"),
                             e.what()),
                 true);
        gf_reportReaderStopped(name, false);
    }
    // A requested stop ends quietly. For any other end the other reader is told to stop as well,
    // so the two do not go on singly.
    if (status == rtStatus::stopped) return;
    other.stopRequested = true;
    gf_reportReaderStopped(name, status == rtStatus::reauthenticate);
}

} // namespace

void gf_runReader(RtApiClient& self, RtApiClient& other, std::string_view name, std::string_view shortName,
                  std::atomic<int>& light, const std::function<bool(int&)>& receive) {
    // loopRunning stays true until the body has finished its last messages and reports, not just
    // its requests.
    self.loopRunning = true;
    lf_runReaderBody(other, name, shortName, light, receive);
    self.loopRunning = false;
}


void gf_trafficReader() {
    gf_runReader(trafficReader, weatherReader, "Traffic Reader", "Traffic", mainWindow.trafficLight,
                 [](int& status) { return trafficReader.receive(status); });
}

bool TrafficReader::receive(int& status) {
    if (guid.empty()) {
        // Set even though nothing was requested; otherwise gf_waitForHistoryHandOver would wait
        // out its whole limit.
        historyHandedOver = true;
        status = rtStatus::none;
        return false;
    }
    // A failed history request is only logged, and the live requests start all the same.
    if (!buffer(status) && !stopRequested) lf_rtLog(fmt::format("buffer failed {}", status), true);
    historyHandedOver = true;
    bool ended = false;
    while (!stopRequested && !ended) {
        try {
            ended = liveRequest(status);
        } catch (const std::exception& e) {
            // An exception does not end the loop: ended is still false, so the next request
            // follows after the usual pause.
            lf_rtLog(fmt::format("{}: {}", "receive", e.what()), true);
        }
        if (stopRequested || ended) break;
        pause(rrl);
    }
    // A stop request overrides the status left by the last reply, so that gf_runReader's body
    // treats the end as wanted.
    if (stopRequested) status = rtStatus::stopped;
    return false;
}

// One live request; true when its status ends the loop.
bool TrafficReader::liveRequest(int& status) {
    std::string error;
    const RtTransfer transfer = perform("traffic", lf_liveForm(*this), maximumReply_bytes, error);
    // A failed transfer or an empty body returns false, which means another attempt after the
    // pause.
    if (!lf_bodyArrived(transfer, error,
                        {"curl init error ?", "{} curl traffic code_t: {}", "traffic receive: empty content"}))
        return false;
    const nlohmann::json reply = gf_parseRtReply(response);
    const int replied = gf_rtReplyStatus(reply);
    if (replied == rtStatus::ok) {
        // The reply sets the pace: receive waits this long before the next request.
        rrl = pauseFromReply(reply, "rrl");
        const auto data = reply.find("data");
        try {
            if (data != reply.end()) processRows(*data);
        } catch (...) {
            // Rows read before the failure would otherwise remain and mix with those of the next
            // reply.
            batch.clear();
            throw;
        }
        // Must be read before handOverBatch, which leaves the batch empty.
        liveCount = static_cast<std::int64_t>(batch.size());
        handOverBatch(liveBatchDelay_s);
        return false;
    }
    // A message is logged and the loop goes on, unlike the other statuses that are not ok.
    if (replied == rtStatus::message) {
        lf_rtLog(fmt::format("curl traffic msg {}", gf_jsonText(reply, "message")), true);
        return false;
    }
    // Ends the loop; gf_readerStopText later words this status for the log.
    status = replied;
    return true;
}

bool TrafficReader::buffer(int& status) {
    if (guid.empty()) return false;
    bool result = false;
    try {
        RtForm form = lf_liveForm(*this);
        form.add("buffercount", std::int64_t{historyCount}).add("buffertime", std::int64_t{historySpacing_s});
        std::string error;
        const RtTransfer transfer = perform("traffic", form, maximumReply_bytes, error);
        if (lf_bodyArrived(transfer, error,
                           {"curl init error ?", "{} buffer traffic code_t: {}", "buffer traffic: empty content"})) {
            const nlohmann::json reply = gf_parseRtReply(response);
            const int replied = gf_rtReplyStatus(reply);
            if (replied == rtStatus::ok) {
                rrl = pauseFromReply(reply, "rrl");
                // Switched on before the snapshots are processed, so that the history's aircraft
                // count as seen too.
                collectSeen = true;
                const auto data = reply.find("data");
                if (data != reply.end() && !gf_isEmptyJson(*data)) {
                    result = true;
                    // The place in this list sets the delay: buffer_4 is due at once, buffer_3
                    // after 6 s, and so on to buffer_0 after 24 s. A live batch handed over at the
                    // same moment would follow at 30 s, one more step of 6 s.
                    static constexpr std::array<const char*, historyCount> names = {"buffer_4", "buffer_3", "buffer_2",
                                                                                    "buffer_1", "buffer_0"};
                    for (int position = 0; position < historyCount; ++position)
                        processBuffer(*data, names[static_cast<std::size_t>(position)], position);
                }
            } else {
                status = replied;
                if (replied == rtStatus::message)
                    lf_rtLog(fmt::format(" buffer traffic msg {}", gf_jsonText(reply, "message")), true);
            }
        }
    } catch (const std::exception& e) {
        // Drops only the snapshot being read; those before it have already been handed over.
        batch.clear();
        lf_rtLog(fmt::format("{}: {}", "buffer", e.what()), true);
    }
    // The pause also follows a failed request, so the first live request keeps its distance. A
    // stop during it turns even a successful history into false with status stopped.
    if (pause(rrl) || stopRequested) {
        status = rtStatus::stopped;
        return false;
    }
    return result;
}

// One history snapshot; null and empty rows are skipped.
void TrafficReader::processBuffer(const nlohmann::json& data, const char* name, int position) {
    // An absent or empty snapshot still reaches handOverBatch, which then only resets dataTime to
    // 0; the other snapshots keep their own delays.
    const auto snapshot = data.find(name);
    if (snapshot != data.end() && !gf_isEmptyJson(*snapshot)) {
        if (!snapshot->is_object()) throw std::runtime_error(fmt::format("{} is no object", name));
        const RowContext context = makeRowContext();
        for (const auto& entry : snapshot->items())
            if (!gf_isEmptyJson(entry.value())) processLine(entry.value(), context);
    }
    liveCount = static_cast<std::int64_t>(batch.size());
    handOverBatch(historySpacing_s * position);
}

} // namespace kiv
