/*
 * Holds at most one waiting step: a request stores it before starting the transfer, and each
 * finish call polls until a reply or an exception empties the slot.
 */
#include "airfields/parking/pt_request.hpp"

#include "traffic/realtraffic/parked_traffic.hpp"

#include <optional>
#include <utility>

namespace kiv {

namespace {
std::function<void(bool)> waitingStep;
} // namespace

void gf_requestParkedTraffic(std::function<void(bool replyRead)> then) {
    gf_dropParkedTrafficRequest();
    waitingStep = std::move(then);
    gf_startParkedTraffic();
}

void gf_finishParkedTrafficRequest() {
    if (!waitingStep) return;
    std::function<void(bool)> step;
    std::optional<bool> replyRead;
    try {
        replyRead = gf_takeParkedTraffic();
    } catch (...) {
        waitingStep = nullptr;
        throw;
    }
    if (!replyRead) return;
    // Emptied before the call, so the step may itself request again without its own function
    // object being destroyed mid-run.
    std::swap(step, waitingStep);
    step(*replyRead);
}

bool gf_parkedTrafficRequestWaiting() {
    return static_cast<bool>(waitingStep);
}

void gf_dropParkedTrafficRequest() {
    gf_stopParkedTraffic();
    waitingStep = nullptr;
}

} // namespace kiv
