// The user's park-airport list, airports\my_park_airports.txt, read against a small
// airport table.

#include "airfields/parking/park_airport.hpp"
#include "airfields/parking/park_airport_list.hpp"
#include "core/program_folders.hpp"
#include "fuzz_sandbox.hpp"

#include <fmt/format.h>

// Each input becomes the list file on disk, is read through the program's own reader, and
// parkAirports is then emptied so that no entries carry over into the next input.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kiv::fuzz::prepareParkAirport();
    kiv::fuzz::writeFile(fmt::format("{}\\{}", kiv::airportsFolder, kiv::parkAirportsFileName),
                         kiv::fuzz::asText(data, size));
    kiv::lf_readMyParkAirports();
    // Taken only for the clear; the reader above is called without this function holding the
    // mutex.
    const std::lock_guard lock(kiv::parkAirportMutex);
    kiv::parkAirports.clear();
    return 0;
}
