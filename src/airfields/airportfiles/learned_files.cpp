/*
 * Reads a learned file on top of the stands already in an ApfReading. lf_readLearned loads and
 * checks the document, hands its settings to the main loop, and then either replaces the stands
 * with a handmade set or merges the learned ones by name. Merging adds manual stands, applies
 * changed radius and cargo values, and appends occupations not yet known. Whenever reading stops
 * early, a copy of the file is attempted and the outcome is left in two flags of ApfInfo, which
 * the save consults before it overwrites anything.
 */
#include "airfields/airportfiles/learned_files.hpp"

#include "airfields/airportfiles/apf_reader.hpp"
#include "airfields/airportfiles/learned_settings.hpp"
#include "core/log.hpp"
#include "core/program_folders.hpp"
#include "core/xml_helpers.hpp"
#include "platform/files.hpp"
#include "shared/status_line.hpp"

#include <algorithm>
#include <map>
#include <memory>
#include <tuple>
#include <unordered_map>

#include <fmt/format.h>

namespace kiv {

namespace {

// Keeps a copy of a learned file that was not read whole, so that the next save, which
// holds only what this run knows, cannot destroy what the file had.
void keepCopy(const std::string& path, ApfInfo& info) {
    // Set before the copy is tried, so that a failed copy leaves learnedReadInPart true and
    // learnedCopyKept unset. That pair makes mayReplace refuse to overwrite the file.
    info.learnedReadInPart = true;
    try {
        platform::copyFile(path, lf_learnedCopyPath(path), true);
        info.learnedCopyKept = true;
    } catch (const std::exception& e) {
        gf_logMarked(fmt::format("{}: {}", "lf_readLearned", e.what()));
    }
}

void readHandmade(const pugi::xml_document& document, ApfReading& reading) {
    reading.handmade = true;
    // The stands read so far are dropped first, because the handmade set is complete in itself. If
    // a duplicate name then raises an error, the handmade stands before it remain and
    // lf_readLearned keeps a copy.
    reading.stands.clear();
    lf_readUniqueStands(document, reading.stands);
    // Dereferencing the optional relies on the caller having found the handmade parameter already.
    gf_logIndented(fmt::format("{:24}: {}", handmadeEntry, *lf_readStringParameter(document, std::string(handmadeEntry))));
}

// The first stand of each name, kept in step while manual stands are appended.
using StandsByName = std::unordered_map<std::string, std::size_t>;

StandsByName indexByName(const std::vector<ParkPosition>& stands) {
    StandsByName index;
    // try_emplace leaves an existing entry alone, so the first stand of a name wins. Positions are
    // stored instead of pointers because appending manual stands can reallocate the vector.
    for (std::size_t i = 0; i < stands.size(); ++i) index.try_emplace(stands[i].name, i);
    return index;
}

void readManualStand(const pugi::xml_node& parkpos, const std::string& name, const std::string& path,
                     std::vector<ParkPosition>& stands, StandsByName& index) {
    if (index.contains(name)) {
        gf_logMarked(fmt::format("manually created standid {} already exists in {}", name, path));
        return;
    }
    const LatLon position{gf_attributeAsDouble(parkpos, "latitude"), gf_attributeAsDouble(parkpos, "longitude")};
    // A manual stand has no counterpart to take missing values from, so without a set position or
    // with a radius of 0 it is logged and skipped.
    if (!gf_isPositionSet(position) || gf_attributeAsDouble(parkpos, "radius") == 0) {
        gf_logMarked(fmt::format("manually created standid {} misses correct attributes in {}", name, path));
        return;
    }
    // Locked is 0 here, in contrast to the stands of lf_readUniqueStands, so selectStands keeps
    // these options at the next save.
    lf_readParkPos(parkpos, name, 0, stands);
    stands.back().manual = true;
    // Entering the new stand at once makes a second manual stand of that name be rejected, and
    // lets a later element of that name without the manual flag merge into it.
    index.try_emplace(name, stands.size() - 1);
}

void mergeLearned(const pugi::xml_document& document, const std::string& path, std::vector<ParkPosition>& stands) {
    const pugi::xml_node parkpositions = document.child("parkpositions");
    if (!parkpositions) return;
    StandsByName index = indexByName(stands);
    for (const pugi::xml_node parkpos : parkpositions.children("parkpos")) {
        const std::string name = parkpos.attribute("id").value();
        if (parkpos.attribute("manual").as_bool()) {
            readManualStand(parkpos, name, path, stands, index);
            continue;
        }
        const auto stand = index.find(name);
        if (stand == index.end())
            gf_log(fmt::format("learned stand {} in {} not found?", name, path));
        else
            mergeLearnedParkPos(parkpos, name, stands[stand->second]);
    }
}

// The half-hours of a stand's options by everything else isSameOption compares, so that
// a learned option is checked against all of them at once.
class OptionHalfHours {
public:
    explicit OptionHalfHours(const std::vector<ParkPosOption>& options) {
        for (const ParkPosOption& option : options) add(option);
    }
    bool knows(const ParkPosOption& option) const {
        const auto it = halfHours_.find(keyOf(option));
        // One shared half-hour is enough to count as known. With bits 4 and 5 stored, an otherwise
        // equal option with bits 5 and 6 is known, while one with bits 6 and 7 is new.
        return it != halfHours_.end() && (it->second & option.halfHours).any();
    }
    // A missing key starts as an empty set, and further options of the same key widen it.
    void add(const ParkPosOption& option) { halfHours_[keyOf(option)] |= option.halfHours; }

private:
    using Key = std::tuple<std::int32_t, std::int32_t, std::string, std::string, std::string>;
    static Key keyOf(const ParkPosOption& option) {
        // The callsigns are not part of the key, so two options that differ only in callsign count
        // as the same occupation.
        return {option.day, option.real, option.registration, option.airline, option.type};
    }
    std::map<Key, HalfHourSet> halfHours_;
};

// The settings change the running parameters and their controls: the main loop applies
// them from a copy of the file's parameters.
void applySettingsOnMainLoop(const pugi::xml_document& document) {
    // The copy is shared with the queued function because the caller's document ends with
    // lf_readLearned, possibly before the function runs. Copying whole parameters blocks keeps the
    // structure the parameter lookup expects.
    auto parameters = std::make_shared<pugi::xml_document>();
    for (const pugi::xml_node block : document.children("parameters")) parameters->append_copy(block);
    gf_onMainLoop([parameters] { lf_applyLearnedSettings(*parameters); });
}

} // namespace

std::string lf_learnedCopyPath(const std::string& path) {
    const std::size_t dot = path.rfind('.');
    const std::size_t separator = path.find_last_of("\\/");
    // A dot before the last separator belongs to a folder, not to an extension: "a.b\EGLL" becomes
    // "a.b\EGLL.0", while "a.b\EGLL.xml" becomes "a.b\EGLL.0.xml".
    if (dot == std::string::npos || (separator != std::string::npos && dot < separator)) return path + ".0";
    return path.substr(0, dot) + ".0" + path.substr(dot);
}

bool mergeLearnedParkPos(const pugi::xml_node& parkpos, const std::string& name, ParkPosition& stand) {
    if (stand.name != name) return false;
    if (parkpos.attribute("radius_change").as_bool()) {
        // The file gives metres and the stand holds nautical miles, the reverse of what radiusText
        // does.
        stand.radius = gf_attributeAsDouble(parkpos, "radius") * nmPerMetre;
        stand.radiusChanged = true;
    }
    if (parkpos.attribute("cargo_change").as_bool()) {
        stand.cargo = parkpos.attribute("cargo").as_bool();
        stand.cargoChanged = true;
    }
    // Numbering goes on from the last option, so a stand ending at 3 gets its first learned option
    // as 4. The number advances only for options that are kept, which leaves no gaps for skipped
    // ones.
    std::int32_t seq = stand.options.empty() ? 1 : stand.options.back().seq + 1;
    OptionHalfHours known(stand.options);
    for (const pugi::xml_node opt : parkpos.children("opt")) {
        ParkPosOption option = lf_readParkPosOption(opt, seq, 0);
        if (known.knows(option)) continue;
        // Must come before the move below, which empties the option's strings. It also lets later
        // opt elements be checked against this one.
        known.add(option);
        stand.options.push_back(std::move(option));
        ++seq;
    }
    return true;
}

void lf_readLearned(const std::string& path, ApfReading& reading) {
    ApfInfo& info = reading.info;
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
            gf_onMainLoop([warning = fmt::format("Warning: learned file airport name: \"{}\" differs from archived "
                                                 "file airport name: \"{}\"",
                                                 learnedName, info.airport_name)] { gf_showStatus(warning, true); });
        // The settings are handed over before any stand is read, so they still apply if reading
        // the stands fails afterwards.
        applySettingsOnMainLoop(document);
        // The presence of the parameter decides, not its value; the writer adds it only for
        // handmade sets.
        if (lf_readStringParameter(document, std::string(handmadeEntry))) {
            readHandmade(document, reading);
        } else {
            reading.handmade = false;
            mergeLearned(document, path, reading.stands);
        }
    } catch (const std::exception& e) {
        gf_log(fmt::format("{}: {}", "lf_readLearned", e.what()));
        // The flag shows whether a copy was already attempted, which avoids a second attempt for
        // the same file.
        if (!info.learnedReadInPart) keepCopy(path, info);
    }
}

} // namespace kiv
