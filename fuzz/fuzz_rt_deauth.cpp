// The deauth reply at the exit.

#include "fuzz_sandbox.hpp"
#include "rt_reply_fuzz.hpp"
#include "traffic/realtraffic/rt_api_client.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kiv::fuzz::prepareRtReplies();
    // The body has to be in place before the call, since the request reads its answer from that
    // file.
    kiv::fuzz::serveReply("deauth", kiv::fuzz::asText(data, size));
    kiv::trafficReader.deauthenticate();
    return 0;
}
