/*
 * Keeps one set of transfer limits for the program and puts it on libcurl handles, together with a
 * callback that ends a transfer once a flag is set. The mutex guards the shared limits, which are
 * handed out as a copy. A handle keeps the values it was given, so a later change reaches only
 * handles set up afterwards.
 */
#include "core/transfer_limits.hpp"

#include <mutex>

namespace kiv {

namespace {
std::mutex limitsMutex;
TransferLimits currentLimits;

// libcurl calls this about once a second while a transfer waits, more often while it moves.
int lf_stopCallback(void* stop, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // A non-zero return makes libcurl abort the transfer.
    return static_cast<const std::atomic<bool>*>(stop)->load() ? 1 : 0;
}
} // namespace

TransferLimits gf_transferLimits() {
    std::lock_guard lock(limitsMutex);
    return currentLimits;
}

void gf_setTransferLimits(const TransferLimits& limits) {
    std::lock_guard lock(limitsMutex);
    currentLimits = limits;
}

void gf_applyTransferLimits(CURL* handle, TransferSize size) {
    const TransferLimits limits = gf_transferLimits();
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, limits.connectTimeout_s);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, limits.lowSpeedLimit_bytesPerSecond);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, limits.lowSpeedTime_s);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT,
                     size == TransferSize::smallFile ? limits.smallFileTotal_s : limits.total_s);
}

void gf_stopTransferWhen(CURL* handle, const std::atomic<bool>& stop) {
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, lf_stopCallback);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(&stop));
    // libcurl leaves the progress callback uncalled while NOPROGRESS is on, its default, so
    // without this line the flag would have no effect.
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
}

std::string gf_transferFailureText(CURLcode code, const char* errorBuffer) {
    if (errorBuffer != nullptr && *errorBuffer != '\0') return errorBuffer;
    return curl_easy_strerror(code);
}

} // namespace kiv
