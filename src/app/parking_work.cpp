/*
 * Passes the main loop's and the exit's calls on to the parking code, mostly unchanged. Guards are
 * added where a call makes sense only with a park airport present, and a re-read reports its
 * message to the status line.
 */
#include "app/parking_work.hpp"

#include "airfields/airportfiles/apf_locations.hpp"
#include "airfields/parking/park_airport.hpp"
#include "airfields/parking/park_airport_choice.hpp"
#include "airfields/parking/park_apf_loading.hpp"
#include "airfields/parking/parking_adjustment.hpp"
#include "airfields/parking/park_position.hpp"
#include "airfields/parking/parking_schedule.hpp"
#include "airfields/parking/parking_state.hpp"
#include "airfields/parking/pt_request.hpp"
#include "airfields/scenery/airport_table.hpp"
#include "shared/status_line.hpp"

#include <string>

namespace kiv {

void lf_checkParkAirport(bool start) { gf_checkForParkAirportUpdates(start); }

void lf_takeParkAirportAnswers() { gf_takeParkAirportAnswers(); }

void lf_parkingEverySecond() { gf_parkingEverySecond(); }

void lf_removeStaticTwins() { gf_parkingEvery61Seconds(); }

// Runs every 15 seconds although lf_every5Seconds calls it, because lf_workSKVN enters that
// function only when secondCounter is a multiple of 15.
void lf_keepReservedStandFree() { gf_parkingEvery15Seconds(); }

bool lf_adjustParkingAtParkAirport(bool optionChanged) {
    // On false, parkingPhaseTwo keeps ptOnlyChanged set and unlocks the parking controls itself,
    // unless a parking step is under way.
    if (currentParkAirport.code.empty() || !parkingActive || parkPositions.empty()) return false;
    lf_adjustParking(optionChanged);
    return true;
}

bool lf_parkingStepUnderWay() { return gf_parkingStepUnderWay(); }

void lf_finishParkedTrafficRequest() { gf_finishParkedTrafficRequest(); }

void lf_removeAllStaticAircraft() { gf_flushStatics(); }

void lf_rereadParkAirports() {
    std::string message;
    if (gf_checkParkAirportsFile(true, message)) gf_showStatus(message, true);
}

void lf_releaseParkAirport() {
    // Without a park airport the snapshot's icao is empty and nothing is reset.
    if (!gf_parkAirportSnapshot().icao.empty()) gf_resetParkedAircraft();
}

void lf_stopAirportFileTransfers() {
    gf_forgetStockProbe();
    gf_stopNeighbourComparisonAndWait();
    gf_stopReadingApfAndWait();
}

} // namespace kiv
