// Registration files: the server's AIG-regcodes.xml (first byte even) and a user's file
// in input\my_regcodes (first byte odd).

#include "aircraftdata/regcode_files.hpp"
#include "fuzz_sandbox.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    kiv::fuzz::prepareSandbox();
    const std::string_view content = kiv::fuzz::asText(data + 1, size - 1);
    std::vector<kiv::RegcodeEntry> entries;
    // Neither reader raises: what cannot be read is reported and skipped.
    if (data[0] % 2 == 0) {
        kiv::fuzz::writeFile(kiv::aigRegcodesFile, content);
        (void)kiv::lf_readAigRegcodeXml(kiv::aigRegcodesFile, entries);
    } else {
        kiv::fuzz::writeFile("input\\my_regcodes\\mine.txt", content);
        (void)kiv::lf_readRegcodeFolder("input\\my_regcodes", entries);
    }
    return 0;
}
