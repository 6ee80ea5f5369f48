// Version texts: the first line of the server's version file, PROGRAM_VERSION of parameters.xml.

#include "core/version.hpp"
#include "fuzz_sandbox.hpp"

#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        (void)kiv::gf_parseVersion(kiv::fuzz::asText(data, size));
    } catch (const std::exception&) {
    }
    return 0;
}
