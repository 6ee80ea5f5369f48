// The user's settings, parameters.xml in the data folder.

#include "core/folders.hpp"
#include "core/parameters/parameter_file.hpp"
#include "core/program_folders.hpp"
#include "fuzz_sandbox.hpp"
#include "platform/files.hpp"

#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kiv::fuzz::prepareSandbox();
    const std::string path = kiv::gf_parametersFilePath();
    kiv::fuzz::writeFile(path, kiv::fuzz::asText(data, size));
    try {
        kiv::gf_loadAllParameters();
    } catch (const std::exception&) {
    }
    return 0;
}
