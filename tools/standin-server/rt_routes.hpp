#pragma once
// The RealTraffic half of the stand-in server: the API v4 endpoints answered from a
// scenario (rt_scenario.hpp).
//   POST <prefix>/v4/auth          license, software
//   POST <prefix>/v4/deauth        GUID
//   POST <prefix>/v4/nearestmetar  GUID, toffset, lat, lon
//   POST <prefix>/v4/weather       GUID, querytype=locwx, toffset, lat, lon, alt, airports
//   POST <prefix>/v4/traffic       GUID, top, bottom, left, right, querytype, toffset
//                                  (+ buffercount, buffertime for the history)
//   GET  <prefix>/standin/requests the forms received so far, as a JSON array
// A form with other keys, a repeated key, a value that is no number where one is due or an
// unknown GUID is answered with status 400.

#include "rt_scenario.hpp"

namespace httplib {
class Server;
}

namespace standin {

void addRealTrafficRoutes(httplib::Server& server, Scenario scenario);

} // namespace standin
