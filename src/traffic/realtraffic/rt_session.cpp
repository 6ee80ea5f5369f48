// The session with the RealTraffic service: "auth" at the session start, "deauth" at exit.
//   auth reply:   {"status": 200, "type": 2, "rrl": 2000, "wrrl": 2000, "expiry": 1957899487,
//                  "GUID": "c0245e11-8840-46f9-9cf9-985183612495", "server": "rtw03a"}
//   deauth reply: {"status": 200, "message": "Deauth success", "Session length": 1572, "server": "rtw01a"}

#include "core/exceptions.hpp"
#include "shared/exit_request.hpp"
#include "core/log.hpp"
#include "core/strings.hpp"
#include "core/time_of_week.hpp"
#include "core/version.hpp"
#include "platform/clock.hpp"
#include "traffic/realtraffic/parked_traffic.hpp"
#include "traffic/realtraffic/rt_api_client.hpp"
#include "traffic/realtraffic/rt_rows.hpp"
#include "traffic/realtraffic/rt_credential.hpp"
#include "traffic/realtraffic/rt_reply_parser.hpp"
#include "shared/main_window.hpp"
#include "shared/status_line.hpp"

#include <fmt/format.h>

namespace kiv {

namespace {

std::string lf_nowText() { return gf_utcTimeText(platform::utcSeconds()); }

// The main window's account line and the warning of a key about to expire.
void lf_showAccount(std::int64_t accountType, std::int64_t expiry) {
    mainWindow.rtAuthenticated = true;
    gf_requestRedraw(infoBand);
    // Whole days, with the rest cut off: an expiry of 1957899487 seen at 1724517659 leaves
    // 233381828 s, which is 2701 days. The caller bounds the expiry to the year 9999, so the
    // quotient fits 32 bits.
    const auto days = static_cast<std::int32_t>((expiry - platform::utcSeconds()) / 86400);
    {
        // The account text is written under textMutex, and the block ends before the redraw is
        // requested, so the lock is not held during that call.
        const std::lock_guard lock(mainWindow.textMutex);
        mainWindow.rtAccountText = fmt::format("RT {} license, {} day{} left",
                                               accountType == 2 ? "professional" : "standard", days,
                                               gf_pluralSuffix(days));
    }
    gf_requestRedraw(infoBand);
    // Because the days are cut off, the warning starts as soon as less than three full days
    // remain; it also appears for a key that has already expired.
    if (days <= 2) gf_showStatus("Warning: Your RT license will expire soon", true);
}

// A text such as "2" or a floating 2.0 does not count as an integer and gives the fallback.
std::int64_t lf_integerOr(const nlohmann::json& reply, const char* key, std::int64_t otherwise) {
    const auto found = reply.find(key);
    return found != reply.end() && found->is_number_integer() ? found->get<std::int64_t>() : otherwise;
}

// Takes a successful auth reply: pauses, server, account type, GUID, expiry.
void lf_takeSession(WeatherReader& client, const nlohmann::json& reply, bool& result) {
    // The pauses are taken first, since authenticate sleeps for wrrl after this call.
    // pauseFromReply keeps them between 250 and 600000 ms and gives 2000 when the key is missing.
    client.rrl = RtApiClient::pauseFromReply(reply, "rrl") ;
    client.wrrl = RtApiClient::pauseFromReply(reply, "wrrl");
    const std::string server = reply.contains("server") && reply["server"].is_string()
                                   ? reply["server"].get<std::string>()
                                   : std::string("?");
    lf_rtLog("Authenticated at RT server \"" + server + "\"", false);
    // A reply without an integer "type" counts as type 1, a standard account, so rtProfessional
    // becomes false.
    const std::int64_t accountType = lf_integerOr(reply, "type", 1);
    rtProfessional = accountType == 2;
    // gf_authenticateRt copies this text to trafficReader, and gf_endRtSession takes a non-empty
    // one as the sign of an open session.
    client.guid = reply.contains("GUID") && reply["GUID"].is_string() ? reply["GUID"].get<std::string>()
                                                                      : std::string("empty GUID?");
    result = true;
    // An expiry beyond the calendar's reach is taken as absent, like a missing one.
    const auto expiry = static_cast<double>(lf_integerOr(reply, "expiry", 0));
    lf_showAccount(accountType, gf_serviceSeconds(expiry).value_or(0));
}

bool lf_failsAuthentication(int status) {
    return status == rtStatus::parameterFault || status == rtStatus::expired || status == rtStatus::notRecognised ||
           status == rtStatus::secondSession || status == rtStatus::noDatabase;
}

} // namespace

// Sends the key through this client's own handle and response text, then passes the parsed reply
// to lf_takeSession unless its status is one of the failing ones. Exceptions end in a marked log
// line, so the caller learns of a failure from the result and from `status`, which changes only
// for a failing status in a reply that could be read.
bool WeatherReader::authenticate(int& status) {
    bool result = false;
    try {
        RtForm form;
        form.add("license", rtCredentialValue()).add("software", fmt::format("{}_{}", productTag, programVersion.toString()));
        std::string error;
        const RtTransfer transfer = perform("auth", form, maximumSmallReply_bytes, error);
        if (transfer == RtTransfer::failed) {
            lf_rtLog(fmt::format("{} Authentication code: {}", lf_nowText(), error), false);
        } else if (transfer != RtTransfer::noHandle) {
            // A transfer with an empty body gets here too; it is no JSON, so the parser throws and
            // the handler below logs it.
            const nlohmann::json reply = gf_parseRtReply(response);
            const int replied = gf_rtReplyStatus(reply);
            if (lf_failsAuthentication(replied))
                status = replied;
            else
                lf_takeSession(*this, reply, result);
        }
    } catch (const std::exception& e) {
        lf_rtLog(fmt::format("{}: {}", "authenticate", e.what()), true);
    }
    // The pause runs on the start-up worker, which the exit waits for: an exit request ends it.
    platform::sleepUnlessStopped(std::chrono::milliseconds(wrrl.load()),
                                 [this] { return stopRequested.load() || gf_exitRequested(); });
    return result;
}

void gf_authenticateRt() {
    // Starting from `none` lets a failure without a readable reply, such as a broken connection,
    // be told from a refusal: it matches none of the statuses below and raises nothing.
    int status = rtStatus::none;
    const bool ok = weatherReader.authenticate(status);
    if (ok || (status != rtStatus::expired && status != rtStatus::notRecognised && status != rtStatus::secondSession &&
               status != rtStatus::noDatabase)) {
        // guid is a plain string without a lock, so this copy has to be made while the Traffic
        // Reader's thread is not using it.
        trafficReader.guid = weatherReader.guid;
        return;
    }
    if (status == rtStatus::noDatabase) throw SysErrorException(500, "No RT database connection");
    const char* text = status == rtStatus::expired         ? "Your RT license is expired"
                       : status == rtStatus::notRecognised ? "RT did not recognize your license"
                                                           : "More than one RealTraffic session is not possible, do "
                                                             "not run the RealTraffic app";
    // The text stands in the status line for up to ten seconds before the exception goes out; an
    // exit request cuts the wait short.
    gf_showStatus(text, true);
    platform::sleepUnlessStopped(std::chrono::seconds(10), [] { return gf_exitRequested(); });
    // The service's status doubles as the error number, for example 402 for an expired license.
    throw UserErrorException(static_cast<std::uint32_t>(status), text);
}

// The order matters: first the stop flags, then the parked-traffic request, then the wait for both
// reader threads, and the deauthentication last, because it reuses the Traffic Reader's handle and
// response text.
RtSessionEnd gf_endRtSession() {
    // Noted once at the start, so that the stop flags, the length of the wait and the final result
    // all rest on the same answer.
    const bool session = !weatherReader.guid.empty();
    // Without a session a reader runs only on its way out; it is stopped all the same.
    for (RtApiClient* client : {static_cast<RtApiClient*>(&weatherReader), static_cast<RtApiClient*>(&trafficReader)})
        if (session || client->loopRunning) client->stopRequested = true;
    gf_stopParkedTrafficAndWait();
    platform::clock().sleepFor(session ? std::chrono::milliseconds(3000) : std::chrono::milliseconds(500));
    // A reader inside a request ends at the latest when the request's time limit passes.
    const auto readersEnded = [] { return !weatherReader.loopRunning && !trafficReader.loopRunning; };
    // With the default request limit of 30000 ms this gives 31000 ms, so a request that has just
    // begun can still run into its own limit first.
    const std::chrono::milliseconds readerLimit{gf_rtRequestTimeLimit() + 1000};
    if (!platform::sleepUnlessStopped(readerLimit, readersEnded, std::chrono::milliseconds(10))) {
        gf_logMarked("the RealTraffic readers have not ended");
        // Returning here skips the deauthentication, which would otherwise use the handle and the
        // guid while a reader may still be working with them.
        return RtSessionEnd::readersRunning;
    }
    // Tested only after the wait, so even without a session the caller learns whether a reader is
    // still running.
    if (!session) return RtSessionEnd::noSession;
    // The Traffic Reader's handle is free only now that its thread has ended.
    trafficReader.deauthenticate();
    return RtSessionEnd::ended;
}

// Members such as batch, guid and metarIcao are changed without a lock, so both reader threads
// must have ended before this is called. The two mutexes are taken one after the other and never
// held together.
void gf_resetRtClients() {
    TrafficReader& traffic = trafficReader;
    traffic.resetClient();
    traffic.dataTime = 0;
    {
        const std::lock_guard lock(traffic.seenMutex);
        traffic.seenCallsigns.clear();
    }
    traffic.collectSeen = false;
    traffic.batch.clear();
    traffic.liveCount = 0;
    traffic.qnh = 1013;
    {
        const std::lock_guard lock(traffic.boxMutex);
        traffic.parkElevation.reset();
        // A negative range is the member's starting value and cannot be mistaken for a real one.
        traffic.lastBoxRange = -1;
        traffic.lastBoxCentre = {};
        traffic.liveBox = {52.44, 52.17, 4.54, 4.98};
    }
    traffic.lightGreen = true;
    traffic.blockAnnounce = true;
    // Holds back the main loop's passes until the next history request has been answered or has
    // failed.
    traffic.historyHandedOver = false;
    WeatherReader& weather = weatherReader;
    weather.resetClient();
    weather.qnh = 1013;
    weather.weatherOk = false;
    weather.lightGreen = true;
    weather.metarIcao.clear();
}

// Runs on the Traffic Reader's own handle and with its copy of the session's GUID. Failures are
// logged and not passed on, so the exit can continue whatever the service replies.
void TrafficReader::deauthenticate() {
    try {
        RtForm form;
        form.add("GUID", guid);
        std::string error;
        const RtTransfer transfer = perform("deauth", form, maximumSmallReply_bytes, error);
        if (transfer == RtTransfer::failed) {
            lf_rtLog(fmt::format("{} Deauthentication code: {}", lf_nowText(), error), false);
            return;
        }
        // Without a handle nothing was sent, so there is no reply to parse.
        if (transfer == RtTransfer::noHandle) return;
        const nlohmann::json reply = gf_parseRtReply(response);
        const int status = gf_rtReplyStatus(reply);
        // A refusal leaves the guid and the authenticated mark as they were; both are cleared only
        // after status 200.
        if (status != rtStatus::ok) {
            lf_rtLog(fmt::format("Deauthentication failed, status: {}", status), true);
            return;
        }
        mainWindow.rtAuthenticated = false;
        gf_requestRedraw(infoBand);
        guid.clear();
        // gf_jsonText gives an empty text for a missing member, so a reply that holds only its
        // status is still logged.
        lf_rtLog(fmt::format("{} RT server ", gf_jsonText(reply, "message")) + "\"" + gf_jsonText(reply, "server") +
                     "\"",
                 false);
    } catch (const std::exception& e) {
        lf_rtLog(fmt::format("{}: {} ", "deauthenticate", e.what()), true);
    }
}

} // namespace kiv
