// The livery list of the last scan, output\LiveriesScanned.xml.

#include "aircraftdata/livery_data.hpp"
#include "aircraftdata/livery_list_file.hpp"
#include "core/exceptions.hpp"
#include "core/program_folders.hpp"
#include "fuzz_sandbox.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kiv::fuzz::prepareSandbox();
    kiv::fuzz::writeFile(kiv::liveriesScannedFile, kiv::fuzz::asText(data, size));
    try {
        kiv::lf_readScannedLiveries();
    } catch (const kiv::UserErrorException&) { // 51, 52, 533: no list in the file
    }
    kiv::scannedLiveries.clear();
    return 0;
}
