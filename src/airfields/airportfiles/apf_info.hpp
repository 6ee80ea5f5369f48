#pragma once
// What the program keeps of the park airport's airport file once it is loaded: its header
// values, whether a handmade learned file replaced its stands, its RealTraffic week, and
// where its learned file is read from and saved to. Main loop only; the exit thread uses
// it only after the main loop has stopped.

#include <atomic>
#include <cstdint>
#include <string>

namespace kiv {

struct ApfInfo {
    std::string airport_name; // the file's airport_name; empty when absent
    std::string publisher;    // "stock", "simaddon", a scenery publisher or "unknown"
    std::int32_t altitude = 0; // ft; -1 after a restart's reset
    // The learned file of this airport: read from here at the load and saved here, so that
    // a save never lands where the next load does not look.
    std::string learnedPath;
    // The learned file was there but read only in part (or not at all).
    bool learnedReadInPart = false;
    // A copy of that file was kept beside it, so a save may replace the file.
    bool learnedCopyKept = false;
};

extern ApfInfo apfInfo;
// The park airport's learned file is handmade and replaced the file's stands.
extern bool apfHandmade;
// The file's RT_traffic_week, 0 when absent. Written by the parking code, read by the
// window's painter on the GUI thread.
extern std::atomic<std::int32_t> rtTrafficWeek;

} // namespace kiv
