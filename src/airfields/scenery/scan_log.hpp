#pragma once
// The airport scan's log: the lines that the scan tasks write while they read BGL files,
// collected in memory from every task's thread and written to AirportsScanLog.txt when
// the scan ends.

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace kiv {

extern std::vector<std::string> scanLog;
extern std::mutex scanLogMutex;

// Appends a copy of the line under scanLogMutex; from any thread.
void gf_addScanLogLine(std::string_view line);

} // namespace kiv
