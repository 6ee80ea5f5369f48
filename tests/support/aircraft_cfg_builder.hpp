#pragma once
// Builders of AI aircraft as the simulator finds them: aircraft.cfg texts (CR LF line
// ends) with their livery sections, an aircraft folder with the model and texture folders
// and flight-model file its sections name, and a whole generated tree of them for the
// livery walk. Also puts data-base tables in place for a scan.

#include "support/dbase_writer.hpp"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kiv::test {

// One [fltsim.N] section. An empty text leaves its key out (model and texture: written
// as "model=" and "texture=", which name the folders "model" and "texture").
struct FltsimSpec {
    std::string title;
    std::string model;
    std::string texture;
    std::string sim = "aircraft";
    std::string parkingCodes;
    std::string parkingTypes;
    std::string atcId;
    std::vector<std::string> extraLines; // written after the keys
    std::string header;                  // empty: "[fltsim.N]" with N its index
};

struct AircraftCfgSpec {
    std::string atcModel; // empty: no atc_model line
    std::vector<FltsimSpec> liveries;
    std::size_t flightModelLines = 40; // lines of the sections after [General]
};

// The file: a comment block, the livery sections, then [General] with atc_model and the
// flight-model sections.
std::string aircraftCfgText(const AircraftCfgSpec& spec);

// The name a key gives, as the simulator reads it: without an inline "//" comment.
std::string installedName(std::string_view name);
// The folder names a livery's keys give: "model.long", or "model" for an empty name.
std::string modelFolderName(std::string_view model);
std::string textureFolderName(std::string_view texture);

// Writes folder/fileName with `text`, the model and texture folders of every livery (each
// with its .cfg file) and its flight-model file, as an installed package has them.
void writeAircraftFolderWithText(const std::filesystem::path& folder, const AircraftCfgSpec& spec,
                                 std::string_view text, std::string_view fileName = "aircraft.cfg");
void writeAircraftFolder(const std::filesystem::path& folder, const AircraftCfgSpec& spec,
                         std::string_view fileName = "aircraft.cfg");

// A generated library of AI aircraft: root\Group_NNN\Aircraft_NNNNN\aircraft.cfg, 50 aircraft
// per group, each with its liveries (airlines and models taken in turn from the lists),
// two model folders and a texture folder per livery.
struct AircraftTreeSpec {
    std::size_t files = 0;
    std::size_t liveriesPerFile = 0;
    std::vector<std::string> models;
    std::vector<std::string> airlines;
    std::size_t texturesPerLivery = 2; // texture files besides texture.cfg
    std::size_t flightModelLines = 300;
};

// Writes the tree; the titles of its liveries in the order a walk finds them.
std::vector<std::string> writeAircraftTree(const std::filesystem::path& root, const AircraftTreeSpec& spec);

// Puts tables in place built directly from the content (model sets, airlines, fixes,
// registrations), as gf_readDbase would leave them.
void installDbaseTables(const DbaseContent& content);

} // namespace kiv::test
