/*
 * Collects add-on scenery folders from two text files, appending to the caller's list and logging
 * how many were added; an unreadable file adds none. For scenery.cfg a SceneryCfgState gathers the
 * lines of one area, and the next section header or the end of the file hands them to
 * lf_evaluateSceneryArea. scenery_add-ons.xml needs no such state, as each line is judged alone.
 */
#include "airfields/scenery/scenery_discovery.hpp"

#include "airfields/scenery/scenery_paths.hpp"
#include "core/log.hpp"
#include "core/parameters/parameter_table.hpp"
#include "core/sim_install.hpp"
#include "core/strings.hpp"
#include "core/text_files.hpp"
#include "platform/files.hpp"
#include "platform/path.hpp"

#include <algorithm>
#include <fmt/format.h>
#include <initializer_list>

namespace kiv {

namespace {

constexpr std::size_t expectedLines = 4048;
constexpr std::string_view areaSectionName = "area.";

// The search is case-sensitive, so callers pass each spelling they accept.
bool containsAny(std::string_view line, std::initializer_list<std::string_view> words) {
    return std::ranges::any_of(words, [line](std::string_view word) { return line.find(word) != std::string_view::npos; });
}

std::string lf_simulatorDataFolder() {
    return "C:\\ProgramData\\Lockheed Martin\\Prepar3D v" + gf_getP3dMajorVersion();
}

// The lines of a file, or none (with its not-found line) when it cannot be read.
bool lf_readSceneryFile(const std::string& path, std::vector<std::string>& lines) {
    lines.reserve(expectedLines);
    if (gf_readExtTextFileToStringVector(path, lines)) return true;
    gf_log(path + " not found!");
    return false;
}

// "[Area.001]" and other section headers.
bool lf_isSectionHeader(std::string_view trimmed) {
    return trimmed.size() >= 2 && trimmed.front() == '[' && trimmed.back() == ']';
}

bool lf_isAreaHeader(std::string_view trimmed) {
    // Needs a text that lf_isSectionHeader accepted, since substr(1) throws on an empty one.
    // "[Area.001]" becomes "Area.001".
    const std::string_view name = trimmed.substr(1, trimmed.size() - 2);
    // The name must be longer than the prefix, so "[Area.]" begins no area.
    return name.size() > areaSectionName.size() &&
           platform::equalsIgnoringCase(name.substr(0, areaSectionName.size()), areaSectionName);
}

void lf_endArea(SceneryCfgState& state) {
    if (!state.areaLines.empty()) lf_evaluateSceneryArea(state.areaLines, state.installPath, *state.folders);
    // Without this the next area would inherit these lines, and an Active line of one area could
    // switch on another.
    state.areaLines.clear();
}

} // namespace

void lf_readSceneryCfg(std::vector<std::string>& folders) {
    const std::string path = lf_simulatorDataFolder() + "\\scenery.cfg";
    gf_log(fmt::format("\nReading: {} for airport add-ons ...", path));
    // The list may already hold folders, so the count logged is its growth, not its size.
    const std::size_t before = folders.size();
    std::vector<std::string> lines;
    if (lf_readSceneryFile(path, lines)) {
        SceneryCfgState state;
        state.installPath = SIM_INSTALL_PATH.currentValue();
        state.folders = &folders;
        for (const std::string& line : lines) lf_processSceneryCfgLine(state, line);
        // No header follows the last area, so it is closed here; otherwise its folder would be
        // lost.
        lf_endArea(state);
    }
    gf_log(fmt::format("{} scenery add-on paths found\n", folders.size() - before));
}

void lf_processSceneryCfgLine(SceneryCfgState& state, const std::string& line) {
    const std::string trimmed = gf_trim(line);
    if (lf_isSectionHeader(trimmed)) {
        lf_endArea(state);
        state.inArea = lf_isAreaHeader(trimmed);
        return;
    }
    if (!state.inArea) return;
    if (containsAny(line, {"Required", "REQUIRED", "Title", "TITLE", "Layer", "LAYER"})) return;
    state.areaLines.push_back(trimmed);
}

void lf_evaluateSceneryArea(const std::vector<std::string>& lines, const std::string& installPath,
                            std::vector<std::string>& folders) {
    bool active = false;
    // All lines are checked before a folder is taken, because the Active line may stand after the
    // Local line.
    for (const std::string& line : lines) lf_checkAreaActive(active, line);
    if (!active) return;
    for (const std::string& line : lines) lf_takeAreaLocalPath(installPath, folders, line);
}

void lf_checkAreaActive(bool& active, std::string_view line) {
    if (containsAny(line, {"Active", "ACTIVE", "active"}) && containsAny(line, {"True", "TRUE", "true"})) active = true;
}

void lf_takeAreaLocalPath(const std::string& installPath, std::vector<std::string>& folders, std::string_view line) {
    if (!containsAny(line, {"Local", "LOCAL", "local"}) || lf_isStockSceneryPath(line)) return;
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return;
    std::string value = gf_trim(line.substr(equals + 1));
    // A value without ":\" counts as relative: "Addon Scenery\Area51" is joined to the install
    // path, "D:\Addons\KSEA" stays as it is.
    if (value.find(":\\") == std::string::npos) value = platform::joinPath(installPath, value);
    // Tested after the join, so a relative path is judged with the install path in front.
    if (lf_isInStockScenery(value)) return;
    gf_log(fmt::format("      found:{}", value));
    folders.push_back(std::move(value));
}

void lf_readSceneryAddOnsXml(std::vector<std::string>& folders) {
    const std::string path = lf_simulatorDataFolder() + "\\scenery_add-ons.xml";
    gf_log(fmt::format("\nReading {} for add-on airport ...", path));
    const std::size_t before = folders.size();
    std::vector<std::string> lines;
    if (lf_readSceneryFile(path, lines))
        for (const std::string& line : lines) lf_takeSceneryAddOnPath(folders, line);
    gf_log(fmt::format("{} scenery add-on paths found\n", folders.size() - before));
}

void lf_takeSceneryAddOnPath(std::vector<std::string>& folders, std::string_view line) {
    std::string path = gf_extractPathElement(line);
    if (path.empty()) return;
    gf_log(fmt::format("found path:{}", path));
    folders.push_back(std::move(path));
}

} // namespace kiv
