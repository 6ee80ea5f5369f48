#pragma once
// The limits every HTTP transfer of the program runs under, so that a server that stops
// answering never holds a thread: a connect time-out, a low-speed limit that ends a
// transfer which moves less than a few bytes a second for a while, and a limit on the
// whole transfer that ends one which trickles along just fast enough (generous for the
// largest download, the data base of tens of megabytes). A small file (an airport file of
// a few hundred KB at most) has a whole-transfer limit of its own, so that a server that
// trickles holds a step that waits for it no longer than about a minute.

#include <atomic>
#include <string>

#include <curl/curl.h>

namespace kiv {

struct TransferLimits {
    long connectTimeout_s = 15;
    long lowSpeedLimit_bytesPerSecond = 1;
    long lowSpeedTime_s = 30;
    long total_s = 1800;
    long smallFileTotal_s = 60;
};

enum class TransferSize { any, smallFile };

TransferLimits gf_transferLimits();

// Replaces the limits for the transfers that start afterwards (tests shorten them).
void gf_setTransferLimits(const TransferLimits& limits);

// Sets the limits on an easy handle, the small file's whole-transfer limit for a small
// file. Also switches off libcurl's use of signals, which its time-outs would otherwise
// use, since transfers run on several threads.
void gf_applyTransferLimits(CURL* handle, TransferSize size = TransferSize::any);

// Makes the transfer on `handle` end (with CURLE_ABORTED_BY_CALLBACK) within a moment of
// `stop` being set, also while the server sends nothing. The flag must outlive the
// transfer; a background job passes the stop flag it was given.
void gf_stopTransferWhen(CURL* handle, const std::atomic<bool>& stop);

// Why a transfer failed, in libcurl's words: the details of its error buffer (filled when
// the handle had CURLOPT_ERRORBUFFER), else the text of the code.
std::string gf_transferFailureText(CURLcode code, const char* errorBuffer);

} // namespace kiv
