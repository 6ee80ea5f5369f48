#pragma once
// The parked traffic reader: the aircraft the service reports parked around the park
// airport, read on the caller's thread (the parking calculation) into
// trafficReader.parkedTraffic.

#include "traffic/realtraffic/traffic_records.hpp"

#include <cstdint>
#include <vector>

namespace kiv {

// Asks for the parked traffic within 3 nm of the park airport. True when a reply was read:
// parkedTraffic then holds it, youngest first, one per stand and per callsign, without
// those older than MAX_FIT half-hours (unless RT_PARKTRAFFIC_ONLY). False when the request
// failed (reported here): parkedTraffic keeps the previous list. Status 400 and 403 of the
// service raise SysErrorException.
bool gf_readParkedTraffic();

// Half-hours between the report time and now: 0 for a report from the future, at most 47.
std::int32_t gf_parkedAge(std::int64_t now, std::int64_t reportTime);

// Removes the records older than MAX_FIT, keeping the order of the others.
void lf_dropOldParkedTraffic(std::vector<ParkedTrafficRecord>& list);

// Copies the records into `output`, the first per stand and the first per callsign; sets
// `dropped` when one was left out.
void lf_uniqueParkedTraffic(const std::vector<ParkedTrafficRecord>& list, std::vector<ParkedTrafficRecord>& output,
                            bool& dropped);

} // namespace kiv
