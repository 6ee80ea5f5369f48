/*
 * Gives the harnesses a folder and a park airport to run in, and turns the fuzzer's bytes into
 * text, files or lines. The setup functions work through function-local statics, so a harness can
 * call them for every input and pay only once. The stands and the airport file's data are globals
 * that outlive an input, which is why loading clears them itself.
 */
#include "fuzz_sandbox.hpp"

#include "airfields/airportfiles/apf_info.hpp"
#include "airfields/parking/park_airport.hpp"
#include "airfields/parking/park_apf_loading.hpp"
#include "airfields/parking/park_position.hpp"
#include "airfields/parking/parking_state.hpp"
#include "airfields/parking/stand_index.hpp"
#include "airfields/scenery/airport_table.hpp"
#include "core/exceptions.hpp"
#include "core/program_folders.hpp"
#include "core/text_files.hpp"
#include "support/airport_files.hpp"
#include "platform/files.hpp"
#include "support/sandbox.hpp"

#include <memory>
#include <sstream>

namespace kiv::fuzz {

void prepareSandbox() {
    // Kept for the life of the process; the sandbox removes its folder at exit.
    static const std::unique_ptr<test::Sandbox> sandbox = std::make_unique<test::Sandbox>();
}

void prepareParkAirport() {
    static const bool prepared = [] {
        prepareSandbox();
        platform::createDirectories(inputFolder);
        lf_createFolders();
        writeFile(airportsTableFile, test::demoAirportTable());
        gf_readAirportTable();
        gf_setParkAirport("EDDF", {50.0333, 8.5706}, 0);
        return true;
    }();
    (void)prepared;
}

void loadParkAirportFile(const std::string& path) {
    parkPositions.clear();
    apfInfo = ApfInfo{};
    QualityFactor qf = 0;
    try {
        test::loadParkAirportFile(path, apfInfo, qf);
    } catch (const UserErrorException&) { // 65: no altitude, 94: a stand name twice
    }
    // Reached after a refused file too, which may have left some stands behind. Publishing comes
    // last so that it sees the emptied list.
    parkPositions.clear();
    parkingActive = false;
    gf_publishStands();
}

// A view of the fuzzer's buffer, not a copy: it holds only during the call for this input.
std::string_view asText(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

void writeFile(std::string_view windowsPath, std::string_view bytes) {
    test::writeNativeFile(platform::nativePath(windowsPath), bytes);
}

std::vector<std::string> linesOf(std::string_view text) {
    std::istringstream in{std::string(text)};
    std::vector<std::string> lines;
    gf_readStreamLines(in, lines);
    return lines;
}

} // namespace kiv::fuzz
