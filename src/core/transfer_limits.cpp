#include "core/transfer_limits.hpp"

#include <mutex>

namespace kiv {

namespace {
std::mutex limitsMutex;
TransferLimits currentLimits;
} // namespace

TransferLimits gf_transferLimits() {
    std::lock_guard lock(limitsMutex);
    return currentLimits;
}

void gf_setTransferLimits(const TransferLimits& limits) {
    std::lock_guard lock(limitsMutex);
    currentLimits = limits;
}

void gf_applyTransferLimits(CURL* handle) {
    const TransferLimits limits = gf_transferLimits();
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, limits.connectTimeout_s);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, limits.lowSpeedLimit_bytesPerSecond);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, limits.lowSpeedTime_s);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, limits.total_s);
}

std::string gf_transferFailureText(CURLcode code, const char* errorBuffer) {
    if (errorBuffer != nullptr && *errorBuffer != '\0') return errorBuffer;
    return curl_easy_strerror(code);
}

} // namespace kiv
