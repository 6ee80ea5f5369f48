// The simulator's registration files for add-ons: add-ons.cfg and simobjects.cfg (first
// byte 0 or 1, read as the program reads them, UTF-16 or 8-bit by their byte-order mark),
// and a package's add-on.xml (any other first byte).

#include "aircraftdata/addon_discovery.hpp"
#include "core/text_files.hpp"
#include "fuzz_sandbox.hpp"

#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    kiv::fuzz::prepareSandbox();
    const std::string_view content = kiv::fuzz::asText(data + 1, size - 1);
    std::vector<std::string> folders;
    try {
        if (data[0] < 2) {
            kiv::fuzz::writeFile("C:\\fuzz\\add-ons.cfg", content);
            std::vector<std::string> lines;
            if (kiv::gf_readExtTextFileToStringVector("C:\\fuzz\\add-ons.cfg", lines))
                for (const kiv::AddOnCfgSection& section :
                     kiv::lf_readCfgSections(lines, data[0] == 0 ? "Package" : "Entry"))
                    if (data[0] == 1) kiv::lf_readSimObjectsPathLine(section.path, folders);
        } else {
            (void)kiv::lf_readAddOnSimObjects(kiv::fuzz::linesOf(content), "D:\\Addons\\Package", folders);
        }
    } catch (const std::exception&) {
    }
    return 0;
}
