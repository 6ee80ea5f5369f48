// The simulator's registration files for add-ons, read as the program reads them (UTF-16
// or 8-bit by their byte-order mark): the user's add-ons.cfg (first byte 0), the
// machine-wide simobjects.cfg (1), and a package's add-on.xml (any other first byte).

#include "aircraftdata/addon_discovery.hpp"
#include "core/sim_install.hpp"
#include "fuzz_sandbox.hpp"
#include "platform/files.hpp"
#include "platform/unicode.hpp"

constexpr const char* packageFolder = "D:\\Addons\\Package";

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    kiv::fuzz::prepareSandbox();
    const std::string_view content = kiv::fuzz::asText(data + 1, size - 1);
    std::vector<std::string> folders;
    const std::string version = kiv::gf_getP3dMajorVersion();
    switch (data[0]) {
    case 0:
        // Raises nothing: a failure is logged and ends the reading.
        kiv::fuzz::writeFile(kiv::lf_userAddOnsCfgPath(version), content);
        kiv::lf_readP3DAddOnsAircraft(folders);
        break;
    case 1:
        kiv::fuzz::writeFile(kiv::lf_simObjectsCfgPath(version), content);
        try {
            kiv::lf_readP3DSimObjectsCfg(folders);
        } catch (const kiv::platform::FileSystemError&) {
        } catch (const kiv::platform::Utf8ConversionException&) {
        }
        break;
    default:
        kiv::fuzz::writeFile(std::string(packageFolder) + "\\add-on.xml", content);
        try {
            kiv::lf_exploreAddOnXml(packageFolder, folders);
        } catch (const kiv::platform::Utf8ConversionException&) {
        }
        break;
    }
    return 0;
}
