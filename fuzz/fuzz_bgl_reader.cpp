// libFuzzer harness for the BGL airport reader: any bytes are read as a whole BGL file,
// the way a scan task reads one. A format error is the reader's answer to a broken file;
// anything else (a crash, a read outside the buffer, undefined behaviour) is a finding.
// Seed it with real BGL files; run it under the address and undefined-behaviour sanitizers.

#include "airfields/scenery/bgl/bgl_file.hpp"
#include "airfields/scenery/scan_log.hpp"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const kiv::bgl::BglFile file("fuzz.bgl", std::string(reinterpret_cast<const char*>(data), size));
    std::size_t stands = 0;
    kiv::BglAirportHandlers handlers;
    handlers.read = [&stands](kiv::BglAirport& airport) { stands += airport.stands.size(); };
    try {
        kiv::lf_readBglAirports(file, handlers);
    } catch (const kiv::bgl::BglFormatError&) {
    }
    kiv::scanLog.clear();
    return 0;
}
