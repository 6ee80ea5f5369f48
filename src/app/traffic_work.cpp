#include "app/traffic_work.hpp"

#include "aircraftdata/livery_matching.hpp"
#include "airfields/parking/stand_learning.hpp"
#include "core/main_loop_state.hpp"
#include "core/parameters/parameter_table.hpp"
#include "platform/clock.hpp"
#include "traffic/aircraft/ai_update.hpp"
#include "traffic/aircraft/aircraft_records.hpp"
#include "traffic/aircraft/aircraft_removal.hpp"
#include "traffic/aircraft/live_notices.hpp"
#include "traffic/aircraft/live_traffic_state.hpp"
#include "traffic/aircraft/traffic_intake.hpp"
#include "traffic/aircraft/traffic_radius.hpp"
#include "traffic/simlink/sim_link_state.hpp"
#include "traffic/simlink/sim_notice.hpp"
#include "traffic/simlink/sim_queues.hpp"
#include "traffic/simlink/user_aircraft.hpp"
#include "shared/main_window.hpp"
#include "ui/aircraft_requests.hpp"

#include <algorithm>
#include <mutex>
#include <vector>

namespace kiv {

namespace {

std::vector<SimNotice> takeNotices() {
    std::vector<SimNotice> notices;
    const std::lock_guard lock(noticeMutex);
    notices.swap(noticeQueue);
    return notices;
}

// One live aircraft a second from the coupled-callsign list: its coupled callsign is looked
// up once among the learned stand options, and a static aircraft that duplicates it goes.
void removeStaticDuplicateOfLive() {
    if (coupledCallsignList.empty()) return;
    const std::uint32_t hexid = coupledCallsignList.front();
    coupledCallsignList.pop_front();
    LiveAircraft* live = gf_findLiveByHexid(hexid);
    if (live == nullptr) return;
    if (!live->identity.flag) {
        lf_searchForCoupledCsAroundThisTime(currentDaySlot.load(), live->identity);
        live->identity.flag = true;
    }
    if (live->identity.callsign.empty()) return;
    const std::string& callsign = live->identity.callsign;
    const std::string_view trimmed(callsign.data(), callsign.size() - 1);
    for (StaticAircraft& parked : staticAcList)
        if (gf_removeDuplicates(parked, *live, trimmed, live->onGround)) {
            gf_removeAc(parked);
            return;
        }
}

// Every aircraft of the list in the simulator is removed; one whose creation is queued is
// taken out of the queue (which erases it) or, when the link has it already, removed as
// soon as it is created. The walk stays valid when an aircraft is erased: the one moved
// into its place is examined next, and the walk ends at the current end of the list.
template <class List> void removeAllOf(List& list, bool (*unqueue)(std::string_view)) {
    for (std::size_t i = 0; i < list.size();) {
        auto& aircraft = list[i];
        const std::size_t before = list.size();
        if (aircraft.lifeState == LifeState::inSim)
            gf_removeAc(aircraft);
        else if (aircraft.lifeState == LifeState::creationQueued && !unqueue(aircraft.identity.callsign))
            aircraft.removeWhenCreated = true;
        if (list.size() == before) ++i;
    }
}

} // namespace

void lf_trafficSessionStart() {
    gf_reserveAcContainers();
    gf_reserveLiveryTables();
    gf_installTrafficIntake();
}

void lf_trafficPass() {
    gf_updateAI();
    gf_handleUserStand();
}

void lf_trafficPassWithoutFlight() { gf_SimCommands(); }

void lf_trafficEverySecond() {
    removeStaticDuplicateOfLive();
    gf_runWindowRequests();
}

void lf_trafficEveryDay() { rememberedLiveries.clear(); }

void lf_queueInjectedRemovals() {
    gf_removePostSpawnAircraft();
    removeAllOf(liveAcList, gf_unqueueLiveAc);
    removeAllOf(staticAcList, gf_unqueueStaticAc);
    const std::lock_guard lock(simConnectMutex);
    // What waits in the link's creation queue has not reached the simulator: it is dropped.
    creationQueue.clear();
    while (!acRemovalQueue.empty()) {
        removalQueue.push_back(acRemovalQueue.front());
        acRemovalQueue.pop_front();
    }
}

bool lf_removeAnsweredCreations(std::chrono::milliseconds limit) {
    // Every object a creation still brings is removed: the main loop has ended, and what
    // it had marked to be removed when created is all there is.
    const auto removeCreated = [] {
        for (const SimNotice& notice : takeNotices())
            if ((notice.kind == SimNoticeKind::liveCreated || notice.kind == SimNoticeKind::staticCreated) &&
                notice.objectId > userObjectId)
                gf_queueAcRemoval(notice.objectId);
    };
    const bool answered = platform::sleepUnlessStopped(
        limit,
        [&removeCreated] {
            removeCreated();
            if (pendingCreationCount == 0 || simConnectHandle.load() == nullptr) return true;
            gf_requestAircraftAround(std::max<std::int32_t>(trafficRadiusM, widestSearchRadius_m));
            return false;
        },
        std::chrono::milliseconds(100));
    removeCreated();
    return answered;
}

void lf_trafficSessionEnd() { rememberedLiveries.clear(); }

void lf_trafficFinalExit() { ghostList.clear(); }

void lf_resetTrafficSession() { gf_clearLiveTraffic(); }

} // namespace kiv
