// The user's settings, parameters.xml in the data folder.

#include "app/startup.hpp"
#include "core/folders.hpp"
#include "core/parameters/parameter_file.hpp"
#include "core/program_folders.hpp"
#include "fuzz_sandbox.hpp"
#include "platform/files.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kiv::fuzz::prepareSandbox();
    const std::string path = kiv::gf_parametersFilePath();
    kiv::fuzz::writeFile(path, kiv::fuzz::asText(data, size));
    // Whatever the file holds, loading it raises nothing.
    kiv::gf_loadAllParameters();
    return 0;
}
