/*
 * Puts the state a session leaves behind back to its start values, so that the next session in the
 * same process does not begin with old stands, aircraft or counts. One function does it all in
 * sequence: it clears the park airport, the window's counters, the traffic lists, the main loop
 * flags and the parking lists. State shared with the reader thread is changed under its mutex, and
 * the window's bands are only asked to repaint.
 */
#include "app/session_reset.hpp"

#include "aircraftdata/livery_matching.hpp"
#include "airfields/airportfiles/apf_info.hpp"
#include "airfields/airportfiles/apf_locations.hpp"
#include "airfields/parking/park_airport.hpp"
#include "airfields/parking/park_airport_choice.hpp"
#include "airfields/parking/parking_lists.hpp"
#include "airfields/parking/stand_learning.hpp"
#include "airfields/parking/user_collisions.hpp"
#include "airfields/parking/park_position.hpp"
#include "airfields/parking/parking_state.hpp"
#include "airfields/parking/pt_request.hpp"
#include "airfields/parking/stand_index.hpp"
#include "app/traffic_work.hpp"
#include "shared/parking_controls.hpp"
#include "traffic/realtraffic/rt_api_client.hpp"
#include "traffic/realtraffic/traffic_handover.hpp"
#include "ui/commands.hpp"
#include "shared/main_window.hpp"

#include <mutex>

namespace kiv {

void gf_resetSessionState() {
    gf_setParkAirport("", {}, 0);
    {
        const std::lock_guard lock(trafficReader.boxMutex);
        trafficReader.parkElevation.reset();
    }
    if (mainWindow.liveCount.exchange(0) != 0) gf_requestRedraw(infoBand);
    const bool parkedShown = mainWindow.parkedLiveCount.exchange(0) != 0;
    // Both counters must be set to 0, so the exchange stands left of the || and always runs. With
    // parkedShown first, a true value would skip it and the static count would survive.
    if ((mainWindow.parkedStaticCount.exchange(0) != 0) || parkedShown) gf_requestRedraw(statisticsBand);
    lf_resetTrafficSession();
    {
        // Both flags change under one lock, so code holding this mutex never sees one reset
        // without the other.
        const std::lock_guard lock(trafficHandOverMutex);
        mainLoopRunning = false;
        mainLoopStarted = false;
    }
    parkingRunning.exchange(false);
    gf_requestRedraw(controlsBand);
    gf_resetParkAirportChoice();
    gf_dropParkedTrafficRequest();
    parkCandidates.clear();
    keptStatics.clear();
    staticRemovals.clear();
    liveStayers.clear();
    softLearnSlots.clear();
    gf_resetUserCollisionCheck();
    parkPositions.clear();
    gf_publishStands();
    qnhForMotion.exchange(1013);
    apfInfo = ApfInfo{};
    apfInfo.altitude = -1;
    standUpdateCount = 0;
    gf_forgetStockProbe();
    gf_clearUnmatchedFlights();
}

} // namespace kiv
