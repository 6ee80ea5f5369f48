#pragma once
// Which airport is the park airport while the user flies: on the ground the nearest
// airport with an airport file; in the air the first airport of the park-airport list once
// the user aircraft is within AIRPORT_RANGE and below AIRPORT_HEIGHT. Loading its stands
// starts the static parking; flying out of range or towards a nearer listed airport leaves
// it, saving what was learned there. Main loop (and the exit once the main loop stopped),
// except gf_putParkAirportFirst, which the window calls.

#include "airfields/scenery/airport_table.hpp"
#include "core/geodesy.hpp"

#include <optional>
#include <string>

namespace kiv {

// The park airport's row of the airport table (main loop); an empty code: none.
extern AirportInfo currentParkAirport;
// A park airport was chosen and is loaded at the next check, or, when the server is asked
// for its file, at the first check after the answer.
extern bool deferredParkStart;
// Soft occupations may be learned at the park airport.
extern bool softLearningAllowed;

// The periodic check: once with immediate true before the main loop's first pass, then
// every 16 simulator seconds. The ground choice of the first check loads at once; when it
// waits for an answer (two neighbouring airports measured, the server asked for a file),
// the pass that has the answer goes on with it (gf_takeParkAirportAnswers).
void gf_checkForParkAirportUpdates(bool immediate);
// A parking step is under way: an airport chosen and waiting for its load, its file being
// read, a calculation or renewal waiting for the parked traffic, or candidates left to
// place. Its parking controls stay locked until it has ended.
bool gf_parkingStepUnderWay();

void lf_chooseParkAirport(const LatLon& userPosition, bool immediate);
void lf_checkParkAirportInSight(const LatLon& userPosition);
// Makes that airport of the airport table the park airport; false when it is unknown.
bool lf_setParkAirport(const std::string& icao);
// Loads the park airport now (when the server is asked for its file: on the pass that
// has the answer), or defers the loading to the next check.
void lf_startParkAirport(bool immediate);
// Locks the parking controls and lets the traffic reader collect the live callsigns.
void lf_beginParkingCalculation();
// Starts loading the park airport's stands from `path`, as gf_findApf found it ("" for no
// file): the text to show when that ends at once, else nothing while the file is read off
// the main loop.
std::optional<std::string> lf_readParkedFile(const std::string& path);
// On every main-loop pass: the first check's choice goes on once the answer it waits for is
// in; once the park airport's file has been read, its stands are taken over and the start
// goes on (calculate, or show the error and leave). Raises what the check raises for an
// invalid file.
void gf_takeParkAirportAnswers();
// The park airport's stands are on their way: its file is being read, or the first check's
// choice or its load waits for its answer. Both end: the reading does, and the answer comes
// within the transfer limits. Until then "no stands loaded" says nothing of the airport.
bool gf_parkAirportStandsComing();
// Saves what was learned and forgets the park airport.
void lf_leaveParkAirport();
// Removes the aircraft parked or moving on the ground, then leaves the park airport.
void gf_resetParkedAircraft();
// Re-reads the park-airport list and adopts a changed reserved stand; false when the list
// could not be read cleanly. `message` says what changed.
bool gf_checkParkAirportsFile(bool adoptStand, std::string& message);
// Puts the airport at the head of the park-airport list (a destination was set).
void gf_putParkAirportFirst(const std::string& icao, const LatLon& position);

// The user position of the last reordering of the list; reset by the run-time reset.
void gf_resetParkAirportChoice();

} // namespace kiv
