#pragma once
// Notices from the simulator link (and the Traffic Reader) to the main loop. The producers
// run on other threads and never touch the main loop's aircraft records: they post a
// notice, and the main loop handles the queue in posting order on its next pass.

#include <cstdint>
#include <mutex>
#include <vector>

namespace kiv {

enum class SimNoticeKind : std::int32_t {
    liveCreated = 0,     // object id, hexid, y = altitude above ground (ft)
    staticCreated = 1,   // object id, hexid
    objectRemoved = 2,   // object id
    aiGroundData = 3,    // object id, idOrValue = SIM ON GROUND, x = ground altitude (ft), y = altitude above ground (ft)
    staticCg = 4,        // object id, x = static CG height (ft), y = static pitch (rad)
    blockedCallsign = 5, // hexid of the flight whose callsign is blocked
    creationFailed = 6,  // hexid of the flight the simulator refused to create
};

struct SimNotice {
    std::uint32_t objectId = 0;  // 0 when the flight has no object (kinds 5 and 6)
    std::uint32_t idOrValue = 0; // hexid (kinds 0, 1, 5, 6), SIM ON GROUND (kind 3), else 0
    std::int32_t counter = 0;    // 0 when posted; the post-spawn list counts passes in it
    SimNoticeKind kind = SimNoticeKind::liveCreated;
    double x = 0;
    double y = 0;
};

// Guards noticeQueue and, on the main loop's side, its post-spawn list.
extern std::mutex noticeMutex;
// Notices not yet handled by the main loop, in posting order.
extern std::vector<SimNotice> noticeQueue;

// Appends one notice to noticeQueue under noticeMutex.
void gf_postSimNotice(const SimNotice& notice);

} // namespace kiv
