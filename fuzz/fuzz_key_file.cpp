// The RealTraffic key file, RealTraffic.lic.

#include "fuzz_sandbox.hpp"
#include "traffic/realtraffic/rt_credential.hpp"

#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kiv::fuzz::prepareSandbox();
    kiv::fuzz::writeFile("RealTraffic.lic", kiv::fuzz::asText(data, size));
    try {
        (void)kiv::lf_readRtCredentialFile("RealTraffic.lic");
    } catch (const std::exception&) {
    }
    return 0;
}
