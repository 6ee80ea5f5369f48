// The weather reply, read by the Weather Reader's loop after a fixed nearest-METAR reply (the
// pause after it ends the loop).

#include "fuzz_sandbox.hpp"
#include "rt_reply_fuzz.hpp"
#include "traffic/realtraffic/rt_api_client.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kiv::fuzz::prepareRtReplies();
    kiv::fuzz::serveReply("weather", kiv::fuzz::asText(data, size));
    int status = 0;
    kiv::weatherReader.receive(status);
    return 0;
}
