/*
 * Appends lines to one shared vector, one thread at a time.
 */
#include "airfields/scenery/scan_log.hpp"

namespace kiv {

std::vector<std::string> scanLog;
std::mutex scanLogMutex;

void gf_addScanLogLine(std::string_view line) {
    std::lock_guard lock(scanLogMutex);
    scanLog.emplace_back(line);
}

} // namespace kiv
