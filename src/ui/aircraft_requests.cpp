/*
 * Carries out on the main loop what was asked for through request flags, and keeps the aircraft
 * counts shown in the window up to date. gf_runWindowRequests takes each flag and calls the
 * matching function, which walks the aircraft lists without a lock and so must stay on the thread
 * that owns them. gf_updateLiveCounts recounts the lists and redraws a band only if a number in it
 * changed.
 */
#include "ui/aircraft_requests.hpp"

#include "airfields/parking/parked_aircraft.hpp"
#include "core/parameters/parameter_table.hpp"
#include "traffic/aircraft/aircraft_records.hpp"
#include "traffic/aircraft/aircraft_removal.hpp"
#include "traffic/simlink/sim_queues.hpp"
#include "shared/main_window.hpp"
#include "ui/time_shift.hpp"

#include <algorithm>

namespace kiv {

std::atomic<bool> navLightsRequested{false};
std::atomic<bool> maxLiveRequested{false};
std::atomic<bool> injectedRemovalRequested{false};

namespace {

bool parkedInSim(const LiveAircraft& aircraft) {
    return aircraft.lifeState == LifeState::inSim && aircraft.motionState == MotionState::parked;
}

// Stores a count the window shows; true when it changed.
bool storeCount(std::atomic<std::uint64_t>& shown, std::int64_t count) {
    // A negative count would turn into a huge number in the unsigned conversion, so it is raised
    // to 0 first.
    const auto value = static_cast<std::uint64_t>(std::max<std::int64_t>(count, 0));
    return shown.exchange(value) != value;
}

} // namespace

void lf_setNavLightsWhileParked() {
    const std::uint32_t value = NAV_LIGHTS_WHILE_PARKED.current ? 1 : 0;
    for (const StaticAircraft& aircraft : staticAcList)
        if (aircraft.lifeState == LifeState::inSim) gf_setNavLights(aircraft.objectId, value);
    for (const LiveAircraft& aircraft : liveAcList)
        if (parkedInSim(aircraft)) gf_setNavLights(aircraft.objectId, value);
}

void lf_removeInjectedAircraft() {
    // Cancelling a queued creation erases records (the last one moves into the erased
    // one's place): the same position is looked at again then.
    for (std::size_t i = 0; i < liveAcList.size();) {
        LiveAircraft& aircraft = liveAcList[i];
        if (aircraft.lifeState == LifeState::inSim) {
            gf_removeAc(aircraft);
        } else if (aircraft.lifeState == LifeState::creationQueued) {
            const std::size_t before = liveAcList.size();
            // A copy, because cancelling can erase or overwrite the record that aircraft refers
            // to.
            const std::string callsign = aircraft.identity.callsign;
            if (gf_unqueueLiveAc(callsign)) {
                // With five records and i = 2, the record from index 4 now stands at index 2 and
                // the size is 4; stepping on would skip it.
                if (liveAcList.size() < before) continue;
            } else {
                // The creation could not be taken back, so the record stays and carries the wish
                // for removal until the aircraft exists.
                aircraft.removeWhenCreated = true;
            }
        }
        ++i;
    }
    gf_removeAllStatics();
}

void lf_removeBlockedCallsign() {
    const std::string blocked = BLOCK_CALLSIGN.currentValue();
    if (blocked.empty()) return;
    const auto found = std::find_if(liveAcList.begin(), liveAcList.end(), [&blocked](const LiveAircraft& aircraft) {
        return aircraft.lifeState == LifeState::inSim && aircraft.identity.callsign == blocked;
    });
    if (found != liveAcList.end()) gf_removeAc(*found);
}

void gf_runWindowRequests() {
    // Each flag is cleared before its work starts, so a request made meanwhile is not lost but
    // waits for the next run.
    if (blockCallsignRequested.exchange(false)) lf_removeBlockedCallsign();
    if (injectedRemovalRequested.exchange(false)) lf_removeInjectedAircraft();
    if (maxLiveRequested.exchange(false)) gf_applyMaxLive();
    if (navLightsRequested.exchange(false)) lf_setNavLightsWhileParked();
}

void gf_updateLiveCounts() {
    const int parkedLive = gf_countParkedLive(true);
    // Everything in the simulator that is not parked counts here, whatever its other motion state.
    const auto flying = std::count_if(liveAcList.begin(), liveAcList.end(), [](const LiveAircraft& aircraft) {
        return aircraft.lifeState == LifeState::inSim && aircraft.motionState != MotionState::parked;
    });
    if (storeCount(mainWindow.liveCount, flying)) gf_requestRedraw(infoBand);
    const int parkedStatic = gf_countParkedStatics(true);
    // Both are stored before the band is redrawn, so that it never shows one old count.
    const bool staticChanged = storeCount(mainWindow.parkedStaticCount, parkedStatic);
    const bool liveChanged = storeCount(mainWindow.parkedLiveCount, parkedLive);
    if (staticChanged || liveChanged) gf_requestRedraw(statisticsBand);
}

} // namespace kiv
