#pragma once
// The parked traffic reader: the aircraft the service reports parked around the park
// airport, for the parking calculation. The transfer runs on a thread of its own, so that a
// slow or stalled service never holds the main loop, and so do the parsing of the reply and
// the reading of its rows (against the data base); the main loop only keeps the rows that
// pass the user's choices and the stand tables, into trafficReader.parkedTraffic.

#include "traffic/realtraffic/traffic_records.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace kiv {

// Asks for the parked traffic within 3 nm of the park airport; a request still running is
// ended first. Main loop.
void gf_startParkedTraffic();

// Nothing while the request runs (or none was started). Once its reply is in: true when a
// reply was read, and parkedTraffic then holds it, youngest first, one per stand and per
// callsign, without those older than MAX_FIT half-hours (unless RT_PARKTRAFFIC_ONLY); false
// when the request failed (reported here), and parkedTraffic keeps the previous list.
// Status 400 and 403 of the service raise SysErrorException. Main loop.
std::optional<bool> gf_takeParkedTraffic();

// Ends a request in flight and drops its reply, without waiting for its thread (leaving
// the park airport, a new request); a new request begins once the stopped one has ended.
void gf_stopParkedTraffic();
// The same, waiting until its thread has ended: the end of the RealTraffic session.
void gf_stopParkedTrafficAndWait();

// Whole half-hour slots between the slot of the report time and the slot of now: 0 for a
// report from the future, at most 47.
std::int32_t gf_parkedAge(std::int64_t now, std::int64_t reportTime);

// Removes the records older than MAX_FIT, keeping the order of the others.
void lf_dropOldParkedTraffic(std::vector<ParkedTrafficRecord>& list);

// Copies the records into `output`, the first per stand and the first per callsign; sets
// `dropped` when one was left out.
void lf_uniqueParkedTraffic(const std::vector<ParkedTrafficRecord>& list, std::vector<ParkedTrafficRecord>& output,
                            bool& dropped);

} // namespace kiv
