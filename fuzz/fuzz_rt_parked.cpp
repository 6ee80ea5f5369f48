// The parked-traffic reply: the transfer on its own thread, the rows read as the main loop reads
// them.

#include "fuzz_sandbox.hpp"
#include "rt_reply_fuzz.hpp"
#include "traffic/realtraffic/parked_traffic.hpp"

#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kiv::fuzz::prepareRtReplies();
    kiv::fuzz::serveReply("traffic", kiv::fuzz::asText(data, size));
    try {
        kiv::gf_startParkedTraffic();
        while (!kiv::gf_takeParkedTraffic()) {
        }
    } catch (const std::exception&) {
        // Status 400 and 403 are raised to the parking code.
    }
    return 0;
}
