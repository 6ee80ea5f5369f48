#pragma once
// The clients of the RealTraffic web service: the base class of both readers with the
// request frame that every request shares, and the two global reader objects.
//
// Every request is a form-encoded POST to the API base followed by the endpoint name, for
// example "auth" with the form "license=...&software=SKVN_P3D_10.9.8"; every reply is one
// JSON object whose "status" carries the service's status code:
//   {"status": 200, "rrl": 2000, "wrrl": 2000, "GUID": "c0245e11-...", "server": "rtw03a"}
// The base address is a constant; SKYVANE_RT_API_BASE replaces it (tests and the demo).

#include "core/geodesy.hpp"
#include "traffic/realtraffic/traffic_records.hpp"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <curl/curl.h>
#include <nlohmann/json.hpp>

namespace kiv {

inline constexpr const char* defaultRtApiBase = "https://rtapi.skyvane.example/v4/";
inline constexpr const char* rtApiBaseVariable = "SKYVANE_RT_API_BASE";

// The service's status codes, and the program's own ones (100, 0, 9999).
namespace rtStatus {
inline constexpr int ok = 200;
inline constexpr int parameterFault = 400;
inline constexpr int reauthenticate = 401;
inline constexpr int expired = 402;
inline constexpr int noDataForLicense = 403;
inline constexpr int notRecognised = 404;
inline constexpr int secondSession = 405;
inline constexpr int message = 406;
inline constexpr int noDatabase = 500;
inline constexpr int noStatus = 100;    // "status" missing or not an integer
inline constexpr int none = 0;          // no request made, or no session
inline constexpr int stopped = 9999;    // the reader was asked to stop
} // namespace rtStatus

// The pauses the service prescribes are honoured from this floor up to this ceiling.
inline constexpr std::int32_t minimumPause_ms = 250;
inline constexpr std::int32_t maximumPause_ms = 600000;
inline constexpr std::int32_t defaultPause_ms = 2000;

// The API base URL, ending in '/': SKYVANE_RT_API_BASE when set and not empty.
std::string gf_rtApiBase();

// Every request of the service ends after this time at the latest (its replies are small),
// besides the program's transfer limits; tests shorten it.
inline constexpr std::int64_t defaultRtRequestTimeLimit_ms = 30000;
void gf_setRtRequestTimeLimit(std::int64_t limit_ms);
std::int64_t gf_rtRequestTimeLimit();

// The largest reply body kept, after decoding, by request: many times what a real reply
// needs, far below what would exhaust the memory (a few MB of gzip can decode to
// gigabytes). Live and history traffic: a full traffic reply of a wide query box holds a
// few MB.
inline constexpr std::size_t maximumReply_bytes = 32 * 1024 * 1024;
// Parked traffic within 3 nm of one airport: some 120 bytes a parked aircraft.
inline constexpr std::size_t maximumParkedReply_bytes = 4 * 1024 * 1024;
// The session and the weather (auth, deauth, nearestmetar, weather): a few KB at most.
inline constexpr std::size_t maximumSmallReply_bytes = 1024 * 1024;

// libcurl's write callback of every request: appends the bytes to the target text. 0 (which
// makes libcurl fail the transfer with a write error) when there is no target or the bytes
// cannot be stored, so a cut reply is never taken for a whole one. A reply that would grow
// beyond `limit` bytes is logged and dropped, and its memory given back.
std::size_t lf_callbackwriter(char* data, std::size_t size, std::size_t nmemb, std::string* target,
                              std::size_t limit);

// A form text of percent-encoded values: add("GUID", guid) gives "GUID=..." joined by '&'.
class RtForm {
public:
    RtForm& add(std::string_view key, std::string_view value);
    RtForm& add(std::string_view key, std::int64_t value);
    RtForm& addFixed(std::string_view key, double value, int decimals);
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

// What became of one transfer.
enum class RtTransfer { noHandle, failed, emptyBody, body };

// The status of a reply: "status" when it is an integer, else 100.
int gf_rtReplyStatus(const nlohmann::json& reply);
// True for null, an empty object and an empty array.
bool gf_isEmptyJson(const nlohmann::json& value);
// A text member, or the empty text.
std::string gf_jsonText(const nlohmann::json& object, const char* key);

// Writes a log line about the service with the user's key blanked out, should a reply or
// an error text ever carry it.
void lf_rtLog(std::string_view text, bool marked);

// The marked lines of a transfer that gave no body to parse; `failedFormat` takes the time
// text of now and libcurl's error text, a null text writes no line. True when a body came.
struct RtTransferLines {
    const char* noHandle;
    const char* failedFormat;
    const char* emptyBody;
};
bool lf_bodyArrived(RtTransfer transfer, const std::string& error, const RtTransferLines& lines);

// "{} connected" (indented) with the reader's name.
void lf_logConnected(std::string_view name);

class RtApiClient {
public:
    RtApiClient();
    virtual ~RtApiClient();
    RtApiClient(const RtApiClient&) = delete;
    RtApiClient& operator=(const RtApiClient&) = delete;

    // Back to the state of a fresh start: no session, no reply, no time offset.
    void resetClient();

    // A pause key of a 200 reply ("rrl" or "wrrl"): its integer within the floor and the
    // ceiling (a capped value is logged), 2000 without one.
    static std::int32_t pauseFromReply(const nlohmann::json& reply, const char* key);

    std::string guid;                        // session GUID from the authentication; empty: no session
    CURL* curl = nullptr;                    // the handle of the request in progress
    std::string response;                    // the body of the last reply
    std::atomic<std::int32_t> toffset{0};    // time offset in minutes (0..40320), sent with every data request
    std::atomic<std::int32_t> rrl{defaultPause_ms};   // ms between traffic requests
    std::atomic<std::int32_t> wrrl{defaultPause_ms};  // ms between weather requests
    std::atomic<bool> stopRequested{false};  // set by another thread to end this client's loop
    std::atomic<bool> loopRunning{false};    // the client's reader thread is inside its body

protected:
    // One request on `handle` into `body`: a new handle, the options, the transfer, the
    // clean-up. `error` receives libcurl's text of a failed transfer; a body beyond `limit`
    // bytes fails the transfer. With `stop`, the transfer ends soon after the flag is set (a
    // request on a thread of its own).
    RtTransfer perform(CURL*& handle, std::string& body, std::string_view endpoint, const RtForm& form,
                       std::size_t limit, std::string& error, const std::atomic<bool>* stop = nullptr);
    RtTransfer perform(std::string_view endpoint, const RtForm& form, std::size_t limit, std::string& error) {
        return perform(curl, response, endpoint, form, limit, error);
    }
    // Sleeps `ms`, ending early when the stop flag is set; true when it was set.
    bool pause(std::int32_t ms) const;
};

// What the parked-traffic transfer asks, copied on the main loop before it starts.
struct ParkedTrafficQuery {
    std::string guid;
    QueryBox box;
    std::int64_t toffset = 0;
};

// What the parked-traffic request brought, read on the request's own thread: the reply
// parsed and its rows made records with every test that needs no main-loop state.
struct ParkedTrafficReply {
    bool session = false;            // a session existed and the request was made
    RtTransfer transfer = RtTransfer::noHandle;
    std::string error;               // libcurl's text of a failed transfer
    int status = rtStatus::none;     // the status of a parsed reply
    std::optional<std::string> unreadable;  // why a body that came could not be read
    std::vector<ParkedTrafficRecord> rows;  // status 200: the rows that passed, youngest first
};

// Everything the rows of one reply are read against, taken once per reply.
struct RowContext;

class TrafficReader : public RtApiClient {
public:
    TrafficReader();

    // The Traffic Reader's request loop: the history, then live requests until stopped or
    // until a status ends it. Returns false; status 9999 when it was asked to stop.
    bool receive(int& status);
    // The history request: true when the reply carried history data.
    bool buffer(int& status);
    // Deauthenticates the session at exit.
    void deauthenticate();
    // The parked-traffic transfer for parkedBox and the reading of its reply, on the
    // request's own thread (see parked_traffic.hpp): touches only parkedCurl, the copies it
    // is given and the data base, which stays as it is while a session runs.
    ParkedTrafficReply fetchParkedTraffic(const ParkedTrafficQuery& query, const std::atomic<bool>& stop);
    // On the main loop: reports a failed request, or puts the rows that pass the tests of
    // the user's choices and stands into parkedTraffic; true when a reply was read.
    bool parkedtraffic(ParkedTrafficReply& reply, int& status);

    // Reads every row of one "data" object into `batch` (rows that fail a test are left out).
    void processRows(const nlohmann::json& data);
    // One row into `batch`, read against the context of its reply.
    void processLine(const nlohmann::json& row, const RowContext& context);
    // The context of the next reply: box, radius, QNH, park airport, blocked callsign.
    RowContext makeRowContext() const;

    // Hands `batch` over to the live-aircraft side (see traffic_handover.hpp).
    void handOverBatch(int delaySeconds);

    // Set once the history request has been answered and its batches handed over (or the
    // request failed); the main loop may run its passes only from then on.
    std::atomic<bool> historyHandedOver{false};

    bool lightGreen = false;                          // the Traffic light was last set green
    std::vector<ParkedTrafficRecord> parkedTraffic;   // the parked targets of the last parked request
    QueryBox liveBox{52.44, 52.17, 4.54, 4.98};       // under boxMutex
    QueryBox parkedBox{52.44, 52.17, 4.54, 4.98};
    CURL* parkedCurl = nullptr;
    std::vector<TrafficRecord> batch;                 // the targets of one reply
    std::set<std::string> seenCallsigns;              // under seenMutex
    std::set<std::uint32_t> seenHexIds;               // under seenMutex
    LatLon referencePos;                              // under boxMutex: centre of the range filter
    LatLon lastBoxCentre;                             // under boxMutex
    std::atomic<double> dataTime{0};                  // report time of the last live target, epoch seconds
    double lastBoxRange = -1;                         // under boxMutex
    std::optional<double> parkElevation;              // under boxMutex: elevation of the park airport, ft
    std::atomic<std::int32_t> qnh{1013};              // hPa, from the Weather Reader
    std::atomic<std::int64_t> liveCount{0};           // records of the last batch
    std::atomic<bool> collectSeen{false};             // while set, the seen sets are filled
    bool blockAnnounce = true;                        // state of the blocked-callsign announcements
    std::string lastBlocked;                          // the callsign last announced as blocked
    mutable std::mutex seenMutex;
    mutable std::mutex boxMutex;

private:
    void processBuffer(const nlohmann::json& data, const char* name, int position);
    bool liveRequest(int& status);
    void noteSeen(const TrafficRecord& record);
    bool filterCallsign(const nlohmann::json& row, TrafficRecord& record, const RowContext& context);
    void announceBlocked(const TrafficRecord& record, const std::string& blocked);
    void readParkedReply(std::string_view body, ParkedTrafficReply& reply, const std::atomic<bool>& stop);
    void processParkedTrafficLine(const std::string& key, const nlohmann::json& row,
                                  std::vector<ParkedTrafficRecord>& list);
};

// Seen sets hold at most this many entries each; a full set starts over.
inline constexpr std::size_t seenSetLimit = 5000;

class WeatherReader : public RtApiClient {
public:
    WeatherReader();

    // The "auth" request: true when a session was opened; `status` receives the failing
    // status and stays as it was when no request was made.
    bool authenticate(int& status);
    // The weather loop: returns false; status 9999 when it was asked to stop.
    bool receive(int& status);
    // One "nearestmetar" request: true when a station was found.
    bool nearestmetar(int& status);

    bool lightGreen = false;            // the Weather light was last set green
    std::string metarIcao;              // the nearest METAR station
    std::int32_t qnh = 1013;            // hPa, the last accepted QNH
    std::atomic<bool> weatherOk{false}; // the last weather exchange succeeded

private:
    bool weatherRequest(int& status, bool& endLoop);
    void takeQnh(const nlohmann::json& reply);
};

extern TrafficReader trafficReader;
extern WeatherReader weatherReader;

// The account of the session is of the professional type (set on authentication).
extern std::atomic<bool> rtProfessional;
// A time shift above zero minutes is in effect: the service is asked for another time.
extern std::atomic<bool> timeShiftActive;

// The traffic data time (whole seconds since 1970) that the program's clock follows while a
// time-shifted professional feed runs, the shifted wall clock while no data time is known;
// 0 otherwise.
std::int64_t gf_trafficDataSeconds();

// The QNH (hPa) the motion of the live aircraft uses; the Weather Reader writes it.
extern std::atomic<std::int32_t> qnhForMotion;

// Authenticates through weatherReader and gives trafficReader the session. Raises
// UserErrorException for 402, 404 and 405 and SysErrorException for 500.
void gf_authenticateRt();

// At exit: stops both readers and waits until their threads have ended (3 seconds with a
// session, 500 ms without, then at most the time limit of a request in progress and one
// second more); then, with a session, deauthenticates. Nothing is touched while a reader
// still runs.
enum class RtSessionEnd { noSession, ended, readersRunning };
RtSessionEnd gf_endRtSession();

// Both clients back to the state of a fresh start (a restart's reset of the run-time state).
void gf_resetRtClients();

} // namespace kiv
