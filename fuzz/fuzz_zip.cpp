// Zip archives: the data base, the registration codes and the installer come zipped.

#include "core/zip_archive.hpp"
#include "fuzz_sandbox.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kiv::fuzz::prepareSandbox();
    kiv::fuzz::writeFile("fuzz.zip", kiv::fuzz::asText(data, size));
    try {
        const kiv::ZipArchive archive("fuzz.zip");
        for (const kiv::ZipEntry& entry : archive.entries()) {
            if (entry.isDirectory) continue;
            (void)archive.readText(entry);
        }
    } catch (const kiv::ZipError&) {
    }
    return 0;
}
