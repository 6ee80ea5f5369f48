// An airport file of the park airport, airports\my_ORBX\EDDF.xml, loaded the way the park
// airport is loaded: header values, stands with their options, neighbours and the stand
// grid. A refused file (no altitude, a stand name twice) is the loader's answer.

#include "airfields/airportfiles/apf_info.hpp"
#include "airfields/parking/park_airport.hpp"
#include "airfields/parking/park_apf_loading.hpp"
#include "airfields/parking/park_position.hpp"
#include "core/exceptions.hpp"
#include "core/program_folders.hpp"
#include "fuzz_sandbox.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kiv::fuzz::prepareParkAirport();
    const std::string path = "airports\\my_ORBX\\EDDF.xml";
    kiv::fuzz::writeFile(path, kiv::fuzz::asText(data, size));
    kiv::fuzz::loadParkAirportFile(path);
    return 0;
}
