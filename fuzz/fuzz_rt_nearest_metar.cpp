// The nearest-METAR reply.

#include "fuzz_sandbox.hpp"
#include "rt_reply_fuzz.hpp"
#include "traffic/realtraffic/rt_api_client.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kiv::fuzz::prepareRtReplies();
    kiv::fuzz::serveReply("nearestmetar", kiv::fuzz::asText(data, size));
    int status = 0;
    // Calls the request directly and not through the reader's loop, so each input makes just this
    // one call.
    kiv::weatherReader.nearestmetar(status);
    return 0;
}
