#pragma once
// The steps that the ordinary and the IVAO parsing of aircraft.cfg share.

#include "aircraftdata/aircraft_cfg.hpp"
#include "aircraftdata/cfg_folder_listing.hpp"
#include "aircraftdata/regcode_files.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kiv {

enum class CfgVariant { ordinary, ivao };

// The values of one livery section's keys; the first value of a key counts.
struct FltsimKeys {
    std::string title;
    std::string airline;      // from the parking codes (ordinary files only)
    std::string parkingTypes; // upper case, blanks around the items removed
    std::string atcId;        // one valid registration, or empty
    std::optional<std::string> modelName;
    std::optional<std::string> simName;
    std::optional<std::string> textureName;
};

// Gives the worker slot of a scan task back when the task body is left, however.
class WorkerSlotRelease {
public:
    WorkerSlotRelease() = default;
    ~WorkerSlotRelease();
    WorkerSlotRelease(const WorkerSlotRelease&) = delete;
    WorkerSlotRelease& operator=(const WorkerSlotRelease&) = delete;
};

// The livery of a section that passed every check (its title taken).
LiveryData lf_scannedLivery(std::int32_t priority, FltsimKeys&& keys, const std::string& model, bool cargo);

// The liveries of an IVAO package file, read by its path.
Liveries lf_readIvaoFile(std::int32_t priority, const std::string& path);

// The text of the path up to its last '\'; empty when it has none.
std::string lf_cfgFolder(std::string_view path);

// Reads the file's lines by its byte-order mark and checks the section numbering; false
// when the file gives no livery.
bool lf_readCfgLines(CfgVariant variant, std::string_view path, std::vector<std::string>& lines);

// A model code checked against the data base: known, fixed (reported in modelFixLines),
// or reported in invalidModelLines and empty.
std::string lf_checkModelCode(std::string_view code, std::string_view path);

// Cuts the lines into livery sections, each handed to `process` with its header line
// first. A header starts a section; another section header ('[' among the first six
// characters, or anywhere in an IVAO file) ends it. The lines are moved out of `lines`.
void lf_gatherSections(CfgVariant variant, std::vector<std::string>& lines,
                       const std::function<void(std::vector<std::string>&)>& process);

// Reads the section's keys into `keys`; false, reported where the variant reports it,
// when the section gives no livery (a repeated key, or parking codes "RFO").
bool lf_readFltsimKeys(CfgVariant variant, const std::vector<std::string>& lines, std::string_view path,
                       std::string_view folder, FltsimKeys& keys);

// True when the model and texture folders and the flight-model file of the section exist;
// otherwise the first missing one is reported in incompleteSectionLines. Raises the file
// layer's error when a status cannot be asked for another reason than a missing path.
bool lf_sectionFilesExist(CfgVariant variant, const FltsimKeys& keys, std::string_view folder,
                          std::string_view header, CfgFolderListing& listing);

// The number of characters of a UTF-8 text.
std::size_t lf_characterCount(std::string_view text);

} // namespace kiv
