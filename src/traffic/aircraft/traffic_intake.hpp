#pragma once
// The intake of the Traffic Reader's records on the main loop: each record is a new sample
// of a known live aircraft (after plausibility checks and a merge of names and route), a
// duplicate to ignore, or a new buffered LiveAircraft. Also the appending of an accepted
// sample to a track and the re-creation of an aircraft whose identity changed.

#include "traffic/aircraft/aircraft_records.hpp"
#include "traffic/realtraffic/traffic_records.hpp"

namespace kiv {

// Takes at most two records from the hand-over slot, the last first.
void lf_handleUdpMessages();
// Installs the intake of the Traffic Reader's history batches (dispatched on its thread
// before the main loop runs its passes); an empty hook is installed by passing false.
void gf_installTrafficIntake(bool install = true);

void lf_processTrafficRecord(TrafficRecord& record);
// True when the aircraft takes the record (the search ends): as a sample, or ignored.
bool lf_matchLiveAc(LiveAircraft& aircraft, const TrafficRecord& record);
// Completes the type from the registration data base and makes a new aircraft, or drops the record.
void completeType(TrafficRecord& record);
void newLiveAc(TrafficRecord& record);
// False for a report at the park airport's elevation (0 < altitude < 10000 ft, within 120 ft).
bool isClearOfParkElevation(const TrafficRecord& record);

// True when the record's sample is to be added.
bool mergeReport(LiveAircraft& aircraft, const TrafficRecord& record);
void mergeNames(LiveAircraft& aircraft, const TrafficRecord& record);
void mergeRoute(LiveAircraft& aircraft, const TrafficRecord& record);
// False when the route was filled in or changed.
bool mergeRouteChange(LiveAircraft& aircraft, const TrafficRecord& record);

// Appends an accepted sample after the checks of the motion state.
void addSample(LiveAircraft& aircraft, PositionSample sample);
// The aircraft leaves the simulator and is created anew from where it is.
void liveryRespawn(LiveAircraft& aircraft);

} // namespace kiv
