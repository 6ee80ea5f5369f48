#pragma once
// A small AI aircraft library on the sandbox's stand-in machine, as the automatic livery
// scan finds it: one aircraft folder below D:\AI Library\SimObjects, which the machine-wide
// simobjects.cfg of Prepar3D v5 lists, with liveries of airlines and a model that the demo
// data base (demoDbase) knows, so that it scans without a report line.

#include <string>
#include <vector>

namespace kiv::test {

// Writes the library and simobjects.cfg; the titles of its liveries.
std::vector<std::string> writeSmallAiLibrary();

} // namespace kiv::test
