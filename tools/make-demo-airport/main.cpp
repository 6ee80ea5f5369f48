// Writes the demo's airports: the airport table of the program folder, Frankfurt's stock
// airport file as the download server's archived copy, and a learned file of Frankfurt in
// the program folder whose occupations fill every half-hour of every weekday, so that the
// parking has stands and aircraft to fill them with. With a machine folder it also writes
// Frankfurt as a small add-on scenery of the stand-in machine: one BGL file with the same
// stands, below D:\Addon Scenery\Skyvane Demo EDDF\scenery, which the first start scans.
//
//   make-demo-airport SERVER_FOLDER PROGRAM_FOLDER [MACHINE_FOLDER]

#include "airfields/airportfiles/apf_locations.hpp"
#include "airfields/airportfiles/apf_writer.hpp"
#include "core/xml_helpers.hpp"
#include "support/airport_files.hpp"
#include "support/bgl_builder.hpp"
#include "support/sandbox.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>
#include <iostream>

namespace {

using kiv::ApfRecord;
using kiv::ParkPosition;
using kiv::ParkPosOption;

constexpr int standCount = 40;
constexpr int halfHoursPerOption = 16;

struct DemoAircraft {
    const char* airline;
    const char* type;
    const char* registration;
    const char* callsign;
};
constexpr DemoAircraft fleet[] = {{"KLM", "B738", "PH-BXB", "KLM1"},
                                  {"EZY", "A320", "G-EZWB", "EZY2"},
                                  {"FDX", "B77W", "N851FD", "FDX3"}};

// Two rows of stands north of the apron, 60 m apart, facing south.
std::vector<ParkPosition> demoStands() {
    std::vector<ParkPosition> stands;
    for (int index = 0; index < standCount; ++index) {
        const double lat = 50.0465 + (index % 2) * 0.0012;
        const double lon = 8.5600 + (index / 2) * 0.00084;
        stands.emplace_back("V" + std::to_string(index + 1), std::vector<ParkPosOption>{}, lat, lon,
                            kiv::pi, 28.0, index % 10 == 9, false, false);
    }
    return stands;
}

// Each stand holds one aircraft a day for eight hours; the starts of the stands differ by
// five half-hours, so every half-hour of every day has aircraft.
void addOccupations(std::vector<ParkPosition>& stands) {
    for (int index = 0; index < standCount; ++index) {
        std::int32_t seq = 0;
        for (int day = 1; day <= 7; ++day) {
            const DemoAircraft& aircraft = fleet[(index + day) % std::size(fleet)];
            ParkPosOption option;
            option.airline = aircraft.airline;
            option.type = aircraft.type;
            option.registration = aircraft.registration;
            option.callsign = aircraft.callsign;
            const int start = (index * 5 + day * 7) % kiv::slotsPerDay;
            for (int k = 0; k < halfHoursPerOption; ++k) option.halfHours.set((start + k) % kiv::slotsPerDay);
            option.seq = ++seq;
            option.day = day;
            stands[static_cast<std::size_t>(index)].options.push_back(std::move(option));
        }
    }
}

// The stands of demoStands as a BGL parking list: name code 33 is the prefix "V".
void writeAddonScenery(const std::vector<ParkPosition>& stands, const std::filesystem::path& machine) {
    constexpr std::uint32_t prefixV = 33;
    std::vector<kiv::test::BglParkingSpec> spots;
    for (std::size_t index = 0; index < stands.size(); ++index) {
        kiv::test::BglParkingSpec spot;
        spot.nameCode = prefixV;
        spot.number = static_cast<std::uint32_t>(index + 1);
        spot.type = stands[index].cargo ? 5 : 8;
        spot.radius_m = 28;
        spot.heading_deg = 180;
        spot.lat = stands[index].lat;
        spot.lon = stands[index].lon;
        spots.push_back(spot);
    }
    const std::string record = kiv::test::bglAirportRecord(
        "EDDF", true, 110947,
        {kiv::test::bglNameSubrecord("Frankfurt am Main"), kiv::test::bglParkingList(spots, true)});
    const std::filesystem::path target =
        machine / "drives" / "D" / "Addon Scenery" / "Skyvane Demo EDDF" / "scenery" / "EDDF_Skyvane_Demo.bgl";
    kiv::test::writeNativeFile(target, kiv::test::bglAirportFile({record}));
    std::cout << target.string() << '\n';
}

void writeApf(const ApfRecord& record, int mode, const std::filesystem::path& target) {
    pugi::xml_document document;
    if (!record.buildDocument(document, mode)) throw std::runtime_error("cannot build " + target.string());
    kiv::test::writeNativeFile(target, kiv::gf_xmlText(document));
    std::cout << target.string() << '\n';
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::cerr << "usage: make-demo-airport SERVER_FOLDER PROGRAM_FOLDER [MACHINE_FOLDER]\n";
        return 2;
    }
    try {
        const std::filesystem::path server = argv[1];
        const std::filesystem::path program = argv[2];
        kiv::test::writeNativeFile(program / "input" / "airports_p3d.xml", kiv::test::demoAirportTable());

        ApfRecord stock;
        stock.icao = "EDDF";
        stock.airport_name = "Frankfurt am Main";
        stock.publisher = "stock";
        stock.altitude = 364;
        stock.stands = demoStands();
        writeApf(stock, kiv::apfModeGenerated, server / "P3D" / "archive" / "stock" / "EDDF.xml");

        ApfRecord learned = stock;
        addOccupations(learned.stands);
        writeApf(learned, kiv::apfModeLearned, program / "airports" / "learned" / "stock" / "EDDF.xml");
        // The first start scans the demo scenery into airports\my_thirdparty, whose file has no
        // known publisher: its learned file lies where the program looks for that one.
        std::string scanned = kiv::gf_learnedApfPath("airports\\my_thirdparty\\EDDF.xml", "unknown");
        std::replace(scanned.begin(), scanned.end(), '\\', '/');
        writeApf(learned, kiv::apfModeLearned, program / scanned);
        if (argc == 4) writeAddonScenery(stock.stands, argv[3]);
    } catch (const std::exception& e) {
        std::cerr << "make-demo-airport: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
