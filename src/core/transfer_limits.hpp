#pragma once
// The limits every HTTP transfer of the program runs under, so that a server that stops
// answering never holds a thread: a connect time-out, and a low-speed limit that ends a
// transfer which moves less than a few bytes a second for a while.

#include <curl/curl.h>

namespace kiv {

struct TransferLimits {
    long connectTimeout_s = 15;
    long lowSpeedLimit_bytesPerSecond = 1;
    long lowSpeedTime_s = 30;
};

TransferLimits gf_transferLimits();

// Replaces the limits for the transfers that start afterwards (tests shorten them).
void gf_setTransferLimits(const TransferLimits& limits);

// Sets the limits on an easy handle. Also switches off libcurl's use of signals, which
// its time-outs would otherwise use, since transfers run on several threads.
void gf_applyTransferLimits(CURL* handle);

} // namespace kiv
