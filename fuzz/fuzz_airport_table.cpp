// The airport table, input\airports_p3d.xml, read afresh for every input and then asked
// for a code and for the airports near a position.

#include "airfields/scenery/airport_table.hpp"
#include "core/exceptions.hpp"
#include "core/program_folders.hpp"
#include "fuzz_sandbox.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kiv::fuzz::prepareSandbox();
    kiv::fuzz::writeFile(kiv::airportsTableFile, kiv::fuzz::asText(data, size));
    kiv::gf_forgetAirportTable();
    try {
        kiv::gf_readAirportTable();
    } catch (const kiv::UserErrorException&) { // 88: unreadable file or a row without a number
    }
    kiv::gf_findAirport("EDDF");
    kiv::lf_airportsNear({50.03, 8.57}, kiv::closestAirportRange_nm);
    kiv::lf_airportsNear({89.99, -179.5}, kiv::closestAirportRange_nm);
    return 0;
}
