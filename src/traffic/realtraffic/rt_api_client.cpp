/*
 * Sends form requests to the RealTraffic service through libcurl and sorts each outcome into body,
 * empty body, failure or no handle. A caller fills an RtForm and hands it to perform(), which
 * blocks while lf_writeCallback appends the reply to the caller's string up to a byte limit. The
 * JSON helpers then read the status and fields, and lf_rtLog masks the credential in what is
 * logged. The two global readers carry the session's state; the values kept in atomics can be read
 * from several threads.
 */
#include "traffic/realtraffic/rt_api_client.hpp"

#include "core/log.hpp"
#include "core/time_of_week.hpp"
#include "core/transfer_limits.hpp"
#include "platform/clock.hpp"
#include "traffic/realtraffic/rt_credential.hpp"
#include "traffic/realtraffic/rt_rows.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <fmt/format.h>

namespace kiv {

// libcurl's global state is set up before any thread runs, with the two global clients
// (libcurl counts the calls).
RtApiClient::RtApiClient() { curl_global_init(CURL_GLOBAL_ALL); }
RtApiClient::~RtApiClient() { curl_global_cleanup(); }

TrafficReader::TrafficReader() {
    response.reserve(16384);
    batch.reserve(384);
}

WeatherReader::WeatherReader() { response.reserve(16384); }

TrafficReader trafficReader;
WeatherReader weatherReader;
std::atomic<bool> rtProfessional{false};
std::atomic<bool> timeShiftActive{false};
std::atomic<std::int32_t> qnhForMotion{1013};

// Returns 0 unless both flags are set, which callers have to read as "no shifted time". The shift
// is in minutes: with a toffset of 90 the fallback lies 5400 s before the wall clock.
std::int64_t gf_trafficDataSeconds() {
    if (!rtProfessional.load() || !timeShiftActive.load()) return 0;
    // The data time comes from the service's reply: only a time within the calendar's
    // reach is taken (a NaN or huge value cannot be made whole seconds).
    if (const std::int64_t data = gf_serviceSeconds(trafficReader.dataTime.load()).value_or(0); data != 0)
        return data;
    // No data time before the first traffic or after a reply without kept rows: the time
    // asked of the service, the wall clock less the shift, keeps "now" on the replayed day.
    return platform::utcSeconds() - std::int64_t{trafficReader.toffset.load()} * 60;
}

// An empty environment variable counts as not set. The result ends in a slash, because perform()
// appends the endpoint name directly.
std::string gf_rtApiBase() {
    const char* chosen = std::getenv(rtApiBaseVariable);
    std::string base = (chosen != nullptr && *chosen != '\0') ? chosen : defaultRtApiBase;
    if (base.back() != '/') base += '/';
    return base;
}

// libcurl takes any return value other than the size of the block as a write error and ends the
// transfer, so 0 is the way to refuse a block.
std::size_t lf_callbackwriter(char* data, std::size_t size, std::size_t nmemb, std::string* target,
                              std::size_t limit) {
    if (target == nullptr) return 0;
    try {
        const std::size_t bytes = size * nmemb;
        // Dividing back reveals a product that wrapped around; nmemb is tested first to avoid a
        // division by zero.
        if (nmemb != 0 && bytes / nmemb != size) throw std::length_error("block size overflows");
        // The subtraction cannot wrap below zero, even if the target is already over the limit.
        // With a limit of 100 and 90 bytes stored, 10 more fit and 11 are refused.
        if (bytes > limit - std::min(target->size(), limit)) {
            // Swapping with an empty string gives the memory back at once, which clear() need not
            // do.
            std::string().swap(*target);
            throw std::length_error(fmt::format("the reply exceeds {} bytes", limit));
        }
        target->append(data, bytes);
        return bytes;
    } catch (const std::exception& e) {
        // Nothing may pass through libcurl's C frames; the short count fails the transfer.
        gf_logMarked(fmt::format("{}: {} {} and {}", "lf_callbackwriter", e.what(), size, nmemb));
        return 0;
    }
}

namespace {

// Atomic because it can be changed while a request's thread reads it; perform() takes the value
// when it sets up a transfer, so a running one keeps its limit.
std::atomic<std::int64_t> requestTimeLimit_ms{defaultRtRequestTimeLimit_ms};

// Where one transfer writes its body, and how much it may write.
struct ReplyTarget {
    // Borrowed from the caller of perform() and written to during the transfer, so the string has
    // to outlive it.
    std::string* body;
    std::size_t limit;
};

std::size_t lf_writeCallback(char* data, std::size_t size, std::size_t nmemb, void* target) {
    const auto* reply = static_cast<const ReplyTarget*>(target);
    return lf_callbackwriter(data, size, nmemb, reply->body, reply->limit);
}

std::string lf_escape(std::string_view value) {
    char* escaped = curl_easy_escape(nullptr, value.data(), static_cast<int>(value.size()));
    if (escaped == nullptr) throw std::bad_alloc();
    std::string text(escaped);
    // The escaped text was allocated by libcurl and has to be released by its own function, after
    // the copy is made.
    curl_free(escaped);
    return text;
}

} // namespace

// Only the value is escaped, so the key must be plain text: a value "a b" is sent as a%20b.
// Returning the form allows the calls to be chained.
RtForm& RtForm::add(std::string_view key, std::string_view value) {
    if (!text_.empty()) text_ += '&';
    text_ += key;
    text_ += '=';
    text_ += lf_escape(value);
    return *this;
}

RtForm& RtForm::add(std::string_view key, std::int64_t value) { return add(key, fmt::format("{}", value)); }

// The format ignores the locale, so the decimal sign is a point on every system: 51.518456 with
// two decimals gives "51.52".
RtForm& RtForm::addFixed(std::string_view key, double value, int decimals) {
    return add(key, fmt::format("{:.{}F}", value, decimals));
}

// A status sent as text, such as "200" in quotes, is not an integer and gives noStatus, just like
// a missing one.
int gf_rtReplyStatus(const nlohmann::json& reply) {
    const auto found = reply.find("status");
    if (found == reply.end() || !found->is_number_integer()) return rtStatus::noStatus;
    return found->get<int>();
}

// Zero, false and an empty text do not count as empty here.
bool gf_isEmptyJson(const nlohmann::json& value) {
    return value.is_null() || ((value.is_object() || value.is_array()) && value.empty());
}

std::string gf_jsonText(const nlohmann::json& object, const char* key) {
    if (!object.is_object()) return {};
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

void lf_rtLog(std::string_view text, bool marked) {
    std::string line(text);
    const std::string key = rtCredentialValue();
    // An empty key would match at every position, so it must not be searched for. The search
    // resumes behind the three asterisks, which keeps it from matching its own replacement again
    // and looping.
    if (!key.empty())
        for (std::size_t at = line.find(key); at != std::string::npos; at = line.find(key, at + 3))
            line.replace(at, key.size(), "***");
    if (marked)
        gf_logMarked(line);
    else
        gf_log(line);
}

void gf_setRtRequestTimeLimit(std::int64_t limit_ms) { requestTimeLimit_ms = limit_ms; }

std::int64_t gf_rtRequestTimeLimit() { return requestTimeLimit_ms; }

// True only when there is a body to parse; the other outcomes are logged here, so the caller can
// simply return. A null line for a missing handle or an empty body keeps that case silent.
bool lf_bodyArrived(RtTransfer transfer, const std::string& error, const RtTransferLines& lines) {
    const char* line = nullptr;
    switch (transfer) {
    case RtTransfer::body:
        return true;
    case RtTransfer::noHandle:
        line = lines.noHandle;
        break;
    case RtTransfer::emptyBody:
        line = lines.emptyBody;
        break;
    case RtTransfer::failed:
        // The format is known only at run time, so the compiler cannot check it: it may use two
        // arguments, the time and the error text, in that order.
        lf_rtLog(fmt::format(fmt::runtime(lines.failedFormat), gf_utcTimeText(platform::utcSeconds()), error), true);
        return false;
    }
    if (line != nullptr) lf_rtLog(line, true);
    return false;
}

void lf_logConnected(std::string_view name) { gf_logIndented(fmt::format("{} connected", name)); }

void RtApiClient::resetClient() {
    guid.clear();
    curl = nullptr;
    stopRequested = false;
    toffset = 0;
    response.clear();
}

// Blocks its thread until the transfer ends, fails, times out or is stopped. `error` is written
// only for a failed transfer, and `body` may then still hold a part of the reply, so the returned
// value has to be tested first.
RtTransfer RtApiClient::perform(CURL*& handle, std::string& body, std::string_view endpoint, const RtForm& form,
                                std::size_t limit, std::string& error, const std::atomic<bool>* stop) {
    body.clear();
    ReplyTarget target{&body, limit};
    handle = curl_easy_init();
    if (handle == nullptr) return RtTransfer::noHandle;
    const std::string url = fmt::format("{}{}", gf_rtApiBase(), endpoint);
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, "deflate,gzip");
    // libcurl keeps this pointer without copying the text, so the form must stay alive and
    // unchanged until curl_easy_perform returns. The same goes for `target` below.
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, form.text().c_str());
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &target);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, lf_writeCallback);
    gf_applyTransferLimits(handle);
    // Set after the general limits, because the last value given to an option is the one that
    // counts.
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(requestTimeLimit_ms.load()));
    if (stop != nullptr) gf_stopTransferWhen(handle, *stop);
    const CURLcode code = curl_easy_perform(handle);
    // Released before the result is examined, so that a failed transfer frees its handle as well.
    curl_easy_cleanup(handle);
    handle = nullptr;
    if (code != CURLE_OK) {
        error = curl_easy_strerror(code);
        return RtTransfer::failed;
    }
    return body.empty() ? RtTransfer::emptyBody : RtTransfer::body;
}

bool RtApiClient::pause(std::int32_t ms) const {
    return platform::sleepUnlessStopped(std::chrono::milliseconds(ms), [this] { return stopRequested.load(); });
}

// A missing or non-integer value gives the default pause; an integer is brought into the range
// from minimumPause_ms to maximumPause_ms, so zero and negative values become the minimum.
std::int32_t RtApiClient::pauseFromReply(const nlohmann::json& reply, const char* key) {
    const auto found = reply.find(key);
    if (found == reply.end() || !found->is_number_integer()) return defaultPause_ms;
    // A huge unsigned value would turn negative in the signed type and end up as the shortest
    // pause. It is cut to one above the maximum first, which still triggers the log line and the
    // cap below.
    const std::int64_t asked = found->is_number_unsigned() ? static_cast<std::int64_t>(std::min<std::uint64_t>(
                                                                 found->get<std::uint64_t>(), maximumPause_ms + 1ull))
                                                           : found->get<std::int64_t>();
    if (asked > maximumPause_ms) {
        gf_logMarked(fmt::format("RT API asks for a pause of {} ms, {} ms taken", found->dump(), maximumPause_ms));
        return maximumPause_ms;
    }
    return static_cast<std::int32_t>(std::max<std::int64_t>(asked, minimumPause_ms));
}

} // namespace kiv
