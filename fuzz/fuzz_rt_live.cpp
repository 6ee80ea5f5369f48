// The live traffic reply, read by the Traffic Reader's loop: the history request, then one live
// request (the pause after it ends the loop).

#include "fuzz_sandbox.hpp"
#include "rt_reply_fuzz.hpp"
#include "traffic/realtraffic/rt_api_client.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kiv::fuzz::prepareRtReplies();
    kiv::fuzz::serveReply("traffic", kiv::fuzz::asText(data, size));
    int status = 0;
    kiv::trafficReader.receive(status);
    return 0;
}
