// The simulator's scenery.cfg and scenery_add-ons.xml, both given the input, read for the
// add-on folders of the airport scan.

#include "airfields/scenery/scenery_discovery.hpp"
#include "core/sim_install.hpp"
#include "fuzz_sandbox.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kiv::fuzz::prepareSandbox();
    const std::string folder = "C:\\ProgramData\\Lockheed Martin\\Prepar3D v" + kiv::gf_getP3dMajorVersion();
    kiv::fuzz::writeFile(folder + "\\scenery.cfg", kiv::fuzz::asText(data, size));
    kiv::fuzz::writeFile(folder + "\\scenery_add-ons.xml", kiv::fuzz::asText(data, size));
    std::vector<std::string> folders;
    kiv::lf_readSceneryCfg(folders);
    kiv::lf_readSceneryAddOnsXml(folders);
    return 0;
}
