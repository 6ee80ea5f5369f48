/*
 * Puts a ready-made aircraft library on the sandbox's disk by joining the aircraft and add-on
 * builders.
 */
#include "support/ai_library.hpp"

#include "aircraftdata/addon_discovery.hpp"
#include "platform/files.hpp"
#include "support/addon_builder.hpp"
#include "support/aircraft_cfg_builder.hpp"
#include "support/sandbox.hpp"

#include <filesystem>

namespace kiv::test {

namespace {

// The airline code serves as both texture name and parking code, so it is copied first and moved
// afterwards; the reverse order would leave the texture empty.
FltsimSpec airliner(std::string title, std::string airline, std::string registration) {
    FltsimSpec section;
    section.title = std::move(title);
    section.texture = airline;
    section.sim = "A320";
    section.parkingCodes = std::move(airline);
    section.parkingTypes = "GATE";
    section.atcId = std::move(registration);
    return section;
}

} // namespace

std::vector<std::string> writeSmallAiLibrary() {
    // The second livery has no registration, so its section is written without an atc_id line.
    const AircraftCfgSpec aircraft{"A320",
                                   {airliner("Skyvane AI A320 Lufthansa D-AIZA", "DLH", "D-AIZA"),
                                    airliner("Skyvane AI A320 KLM", "KLM", "")}};
    writeAircraftFolder(platform::nativePath("D:\\AI Library\\SimObjects\\Airplanes\\Skyvane AI A320"),
                        aircraft);
    // The location is asked from the add-on discovery code instead of being spelled out, so the
    // two cannot drift apart.
    const std::filesystem::path cfg = platform::nativePath(lf_simObjectsCfgPath("5"));
    // The entry names the SimObjects folder, two levels above the aircraft folder, so a scan has
    // to descend through Airplanes to reach it.
    writeNativeFile(cfg, simObjectsCfgText({{"D:\\AI Library\\SimObjects"}}));
    // Taken from the same specification that was written, in section order.
    std::vector<std::string> titles;
    for (const FltsimSpec& livery : aircraft.liveries)
        titles.push_back(livery.title);
    return titles;
}

} // namespace kiv::test
