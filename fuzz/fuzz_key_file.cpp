// The RealTraffic key file, RealTraffic.lic.

#include "core/exceptions.hpp"
#include "fuzz_sandbox.hpp"
#include "traffic/realtraffic/rt_credential.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kiv::fuzz::prepareSandbox();
    kiv::fuzz::writeFile("RealTraffic.lic", kiv::fuzz::asText(data, size));
    try {
        (void)kiv::lf_readRtCredentialFile("RealTraffic.lic");
    } catch (const kiv::UserErrorException&) { // 901: the first line is no key object
    }
    return 0;
}
