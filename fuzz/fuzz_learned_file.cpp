// A learned airport file, airports\learned\simaddon\EDDF.xml, read on top of a small
// airport file of the park airport, the way loading the park airport reads it.

#include "airfields/airportfiles/learned_files.hpp"
#include "core/program_folders.hpp"
#include "fuzz_sandbox.hpp"
#include "platform/files.hpp"

namespace {

constexpr std::string_view airportFile =
    "<?xml version=\"1.0\"?><parameters><parameter name=\"altitude\" value=\"364\"/></parameters>"
    "<parkpositions>"
    "<parkpos id=\"A1\" latitude=\"50.0333\" longitude=\"8.5706\" heading=\"90\" radius=\"20\">"
    "<opt reg=\"D-AIUA\" day=\"1\" hh=\"10,11\" cs=\"DLH1\"/></parkpos>"
    "<parkpos id=\"A2\" latitude=\"50.0342\" longitude=\"8.5706\" heading=\"90\" radius=\"20\"/>"
    "</parkpositions>";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kiv::fuzz::prepareParkAirport();
    const std::string path = "airports\\my_ORBX\\EDDF.xml";
    const std::string learned = "airports\\learned\\simaddon\\EDDF.xml";
    kiv::fuzz::writeFile(path, airportFile);
    kiv::fuzz::writeFile(learned, kiv::fuzz::asText(data, size));
    kiv::fuzz::loadParkAirportFile(path);
    const std::string copy = kiv::lf_learnedCopyPath(learned);
    if (kiv::platform::exists(copy)) kiv::platform::remove(copy);
    return 0;
}
