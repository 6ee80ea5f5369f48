/*
 * Does the traffic work of a main-loop pass and clears queues when a session is reset or its
 * aircraft are removed. Simulator notices collect in one shared queue that is emptied under its
 * mutex: an ordinary pass discards them, while the wait for open creations reads them to learn
 * which objects to remove.
 */
#include "core/lifecycle/traffic_work.hpp"

#include "aircraftdata/livery_matching.hpp"
#include "core/lifecycle/exit_request.hpp"
#include "core/main_loop_state.hpp"
#include "platform/clock.hpp"
#include "traffic/aircraft/traffic_radius.hpp"
#include "traffic/simlink/sim_link_state.hpp"
#include "traffic/simlink/sim_notice.hpp"
#include "traffic/simlink/sim_queues.hpp"
#include "traffic/simlink/user_aircraft.hpp"

#include <mutex>
#include <vector>

namespace kiv {

namespace {

// The user aircraft's position is asked for this often (passes).
constexpr std::int32_t userPositionPasses = 50;

std::vector<SimNotice> takeNotices() {
    std::vector<SimNotice> notices;
    const std::lock_guard lock(noticeMutex);
    // The swap keeps the lock short: the caller walks through its own list while new notices can
    // already be queued.
    notices.swap(noticeQueue);
    return notices;
}

// The notices no live-aircraft side takes are dropped, so that the queue stays bounded.
void dropNotices() { takeNotices(); }

void refreshUserAircraft(std::int32_t pass) {
    // With 50 passes as the interval, pass 49 returns here and passes 50 and 100 ask for the
    // position.
    if (pass % userPositionPasses != 0) return;
    const UserAircraftBlock block = gf_requestUserPosition();
    if (gf_isPositionSet({block.latitude, block.longitude}))
        gf_setUserAircraftPosition({{block.latitude, block.longitude}, block.altitude});
}

} // namespace

void lf_trafficSessionStart() { gf_reserveLiveryTables(); }

void lf_trafficPass() {
    const std::int32_t pass = ++mainLoopPassCount;
    refreshUserAircraft(pass);
    dropNotices();
    gf_handleUserStand();
    gf_swapPositionBuffers();
}

void lf_trafficPassWithoutFlight() { dropNotices(); }

void lf_trafficEverySecond() {}

void lf_trafficEveryDay() {}

void lf_trafficCounts() {}

void lf_queueInjectedRemovals() {
    // What waits in the creation queue never reached the simulator: it is dropped.
    const std::lock_guard lock(simConnectMutex);
    creationQueue.clear();
}

bool lf_removeAnsweredCreations(std::chrono::milliseconds limit) {
    const auto removeCreated = [] {
        for (const SimNotice& notice : takeNotices())
            if ((notice.kind == SimNoticeKind::liveCreated || notice.kind == SimNoticeKind::staticCreated) &&
                notice.objectId > userObjectId)
                gf_queueAcRemoval(notice.objectId);
    };
    const bool answered = platform::sleepUnlessStopped(
        limit,
        [&removeCreated] {
            // Removal comes before the test, so notices already queued are handled even when the
            // wait ends on this check. Without a connection the wait ends too and counts as
            // answered.
            removeCreated();
            if (pendingCreationCount == 0 || simConnectHandle.load() == nullptr) return true;
            gf_requestAircraftAround(trafficRadiusM);
            return false;
        },
        std::chrono::milliseconds(100));
    // Takes the notices queued since the last check, also when the limit ended the wait.
    removeCreated();
    return answered;
}

void lf_trafficSessionEnd() {}

void lf_trafficFinalExit() {}

void lf_resetTrafficSession() {
    const std::lock_guard lock(noticeMutex);
    noticeQueue.clear();
}

} // namespace kiv
