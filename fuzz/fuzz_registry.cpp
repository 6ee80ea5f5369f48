// The stand-in machine's registry.ini.

#include "fuzz_sandbox.hpp"
#include "platform/machine.hpp"
#include "platform/registry.hpp"
#include "support/sandbox.hpp"

#include <string>

namespace p = kiv::platform;

// Reads the same input in two ways: for v5 through an opened key and an empty subkey, for v6 by
// naming the subkey below the root.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kiv::fuzz::prepareSandbox();
    kiv::test::writeNativeFile(p::machineRoot() / "registry.ini", kiv::fuzz::asText(data, size));
    // The reset follows the write, so that the lookups below work on this input and not on the one
    // before.
    p::resetRegistry();
    p::HKEY key = nullptr;
    if (p::RegOpenKeyEx(p::HKEY_LOCAL_MACHINE, "SOFTWARE\\Lockheed Martin\\Prepar3D v5", 0, p::KEY_READ, &key) ==
        p::ERROR_SUCCESS) {
        std::string text;
        p::DWORD type = 0;
        (void)p::RegGetValue(key, "", "SetupPath", p::RRF_RT_REG_SZ, &type, &text);
        p::RegCloseKey(key);
    }
    std::string text;
    p::DWORD type = 0;
    (void)p::RegGetValue(p::HKEY_LOCAL_MACHINE, "SOFTWARE\\Lockheed Martin\\Prepar3D v6", "SetupPath",
                         p::RRF_RT_REG_SZ, &type, &text);
    return 0;
}
