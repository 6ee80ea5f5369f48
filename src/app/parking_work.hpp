#pragma once
// What the life cycle asks of the park-airport and parking side: one call per step of the
// main loop's schedule, the window's requests and the exit. Main loop (and the exit once the
// main loop has stopped).

namespace kiv {

// The park-airport check: with `start` at the main loop's start, else every 16 seconds.
void lf_checkParkAirport(bool start);
// Every pass: the first check's choice goes on once its answer is in, and a park airport's
// file read off the loop is taken over once it is in.
void lf_takeParkAirportAnswers();
// The collision checks around the user aircraft and between taxiing and static aircraft
// (every second).
void lf_parkingEverySecond();
// The static aircraft named after a live aircraft on the ground go (every 61 seconds).
void lf_removeStaticTwins();
// The user's reserved stand is kept free (every 15 seconds).
void lf_keepReservedStandFree();
// The second phase of a parking re-evaluation; false when no parking code took it.
bool lf_adjustParkingAtParkAirport(bool optionChanged);
// A parking step is under way and holds the parking controls until its placing ends.
bool lf_parkingStepUnderWay();
// Every pass: a parking step waiting for the parked traffic runs once its reply is in.
void lf_finishParkedTrafficRequest();
// The "Flush static" button: every static aircraft goes.
void lf_removeAllStaticAircraft();
// The "Re-read" button: the park airports file is read again.
void lf_rereadParkAirports();
// The exit: the park airport and its aircraft are released.
void lf_releaseParkAirport();
// The final exit: the airport-file transfers (the stock-file probe, the measurement of two
// neighbouring airports, the reading of the park airport's file, also one stopped when the
// airport was left) are stopped and their threads waited for, so that the end of the
// process cuts none of them and no file of theirs stays.
void lf_stopAirportFileTransfers();

} // namespace kiv
