#include "airfields/airportfiles/learned_files.hpp"

#include "airfields/airportfiles/apf_reader.hpp"
#include "airfields/airportfiles/learned_settings.hpp"
#include "core/log.hpp"
#include "core/program_folders.hpp"
#include "core/xml_helpers.hpp"
#include "platform/files.hpp"
#include "shared/status_line.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace kiv {

namespace {

// Keeps a copy of a learned file that was not read whole, so that the next save, which
// holds only what this run knows, cannot destroy what the file had.
void keepCopy(const std::string& path, ApfInfo& info) {
    info.learnedReadInPart = true;
    try {
        platform::copyFile(path, lf_learnedCopyPath(path), true);
        info.learnedCopyKept = true;
    } catch (const std::exception& e) {
        gf_logMarked(fmt::format("{}: {}", "lf_readLearned", e.what()));
    }
}

void readHandmade(const pugi::xml_document& document, std::vector<ParkPosition>& stands) {
    apfHandmade = true;
    stands.clear();
    lf_readUniqueStands(document, stands);
    gf_logIndented(fmt::format("{:24}: {}", handmadeEntry, *lf_readStringParameter(document, std::string(handmadeEntry))));
}

void readManualStand(const pugi::xml_node& parkpos, const std::string& name, const std::string& path,
                     std::vector<ParkPosition>& stands) {
    if (std::any_of(stands.begin(), stands.end(), [&](const ParkPosition& stand) { return stand.name == name; })) {
        gf_logMarked(fmt::format("manually created standid {} already exists in {}", name, path));
        return;
    }
    const LatLon position{gf_attributeAsDouble(parkpos, "latitude"), gf_attributeAsDouble(parkpos, "longitude")};
    if (!gf_isPositionSet(position) || gf_attributeAsDouble(parkpos, "radius") == 0) {
        gf_logMarked(fmt::format("manually created standid {} misses correct attributes in {}", name, path));
        return;
    }
    lf_readParkPos(parkpos, name, 0, stands);
    stands.back().manual = true;
}

void mergeLearned(const pugi::xml_document& document, const std::string& path, std::vector<ParkPosition>& stands) {
    apfHandmade = false;
    const pugi::xml_node parkpositions = document.child("parkpositions");
    if (!parkpositions) return;
    for (const pugi::xml_node parkpos : parkpositions.children("parkpos")) {
        const std::string name = parkpos.attribute("id").value();
        if (parkpos.attribute("manual").as_bool()) {
            readManualStand(parkpos, name, path, stands);
            continue;
        }
        const bool merged = std::any_of(stands.begin(), stands.end(),
                                        [&](ParkPosition& stand) { return mergeLearnedParkPos(parkpos, name, stand); });
        if (!merged) gf_log(fmt::format("learned stand {} in {} not found?", name, path));
    }
}

} // namespace

std::string lf_learnedCopyPath(const std::string& path) {
    const std::size_t dot = path.rfind('.');
    const std::size_t separator = path.find_last_of("\\/");
    if (dot == std::string::npos || (separator != std::string::npos && dot < separator)) return path + ".0";
    return path.substr(0, dot) + ".0" + path.substr(dot);
}

bool mergeLearnedParkPos(const pugi::xml_node& parkpos, const std::string& name, ParkPosition& stand) {
    if (stand.name != name) return false;
    if (parkpos.attribute("radius_change").as_bool()) {
        stand.radius = gf_attributeAsDouble(parkpos, "radius") * nmPerMetre;
        stand.radiusChanged = true;
    }
    if (parkpos.attribute("cargo_change").as_bool()) {
        stand.cargo = parkpos.attribute("cargo").as_bool();
        stand.cargoChanged = true;
    }
    std::int32_t seq = stand.options.empty() ? 1 : stand.options.back().seq + 1;
    for (const pugi::xml_node opt : parkpos.children("opt")) {
        ParkPosOption option = lf_readParkPosOption(opt, seq, 0);
        const bool known = std::any_of(stand.options.begin(), stand.options.end(),
                                       [&](const ParkPosOption& existing) { return isSameOption(option, existing); });
        if (known) continue;
        stand.options.push_back(std::move(option));
        ++seq;
    }
    return true;
}

void lf_readLearned(const std::string& path, ApfInfo& info, std::vector<ParkPosition>& stands) {
    try {
        pugi::xml_document document;
        const pugi::xml_parse_result loaded = gf_loadXml(document, path);
        if (!loaded) {
            keepCopy(path, info);
            gf_log(fmt::format("{} found, but could not be loaded, saved as *.0.xml: {}", path, loaded.description()));
            return;
        }
        gf_log(fmt::format("Read from learned airport file: \"{}\"", path));
        if (!gf_checkMetaBlock(document)) {
            keepCopy(path, info);
            return;
        }
        const std::string learnedName = lf_readStringParameter(document, std::string(airportNameEntry)).value_or("");
        if (learnedName != info.airport_name)
            gf_showStatus(fmt::format("Warning: learned file airport name: \"{}\" differs from archived file airport "
                                      "name: \"{}\"",
                                      learnedName, info.airport_name),
                          true);
        lf_applyLearnedSettings(document);
        if (lf_readStringParameter(document, std::string(handmadeEntry)))
            readHandmade(document, stands);
        else
            mergeLearned(document, path, stands);
    } catch (const std::exception& e) {
        gf_log(fmt::format("{}: {}", "lf_readLearned", e.what()));
        if (!info.learnedReadInPart) keepCopy(path, info);
    }
}

} // namespace kiv
