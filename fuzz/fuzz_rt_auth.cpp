// The auth reply: pauses, account type, GUID and expiry (the pause after it returns at once).

#include "fuzz_sandbox.hpp"
#include "rt_reply_fuzz.hpp"
#include "traffic/realtraffic/rt_api_client.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kiv::fuzz::prepareRtReplies();
    kiv::fuzz::serveReply("auth", kiv::fuzz::asText(data, size));
    int status = 0;
    kiv::weatherReader.authenticate(status);
    return 0;
}
