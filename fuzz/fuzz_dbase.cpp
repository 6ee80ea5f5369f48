// The aircraft data base, dbase.xml as unzipped from the server's dbase.zip.

#include "aircraftdata/dbase.hpp"
#include "fuzz_sandbox.hpp"

#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kiv::fuzz::prepareSandbox();
    kiv::fuzz::writeFile("input\\dbase.xml", kiv::fuzz::asText(data, size));
    try {
        kiv::DbaseTables tables;
        kiv::gf_readDbaseFile("input\\dbase.xml", tables);
    } catch (const std::exception&) {
    }
    return 0;
}
