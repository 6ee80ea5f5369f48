// The keys of one [fltsim.N] livery section and the checks that accept, correct or drop
// the livery.

#include "aircraftdata/aircraft_cfg.hpp"
#include "aircraftdata/aircraft_cfg_parts.hpp"
#include "aircraftdata/cfg_keys.hpp"
#include "aircraftdata/dbase.hpp"
#include "aircraftdata/scan_file_capture.hpp"
#include "aircraftdata/scan_reports.hpp"
#include "core/log.hpp"
#include "core/strings.hpp"
#include "platform/files.hpp"
#include "platform/path.hpp"

#include <array>
#include <exception>
#include <fmt/format.h>
#include <optional>

namespace kiv {

namespace {

// Counted in UTF-8 characters, not bytes: an item of 12 passes, one of 13 is refused.
constexpr std::size_t maxRegistrationLength = 12;
// A section whose parking codes give this airline stays a livery but loses its registration.
constexpr std::string_view genericAirline = "ZZZ";
constexpr std::string_view privateAirline = "PVT";
constexpr std::string_view refusedAirline = "RFO";
constexpr std::string_view cargoParkingType = "CARGO";

// Only the bytes a to z change, so the bytes of multi-byte UTF-8 characters stay as they are.
void toUpperAscii(std::string& text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

bool lf_isCommentLine(const std::string& line) {
    return line.size() >= 2 && line.starts_with("//");
}

// Drops empty and "//" lines from the end of the section; the header stays.
void lf_dropTrailingLines(std::vector<std::string>& lines) {
    // The size test keeps the header line even if it is empty itself, so lines.front() stays valid
    // for the callers.
    while (lines.size() > 1 && (lines.back().empty() || lf_isCommentLine(lines.back())))
        lines.pop_back();
}

// Why an item of a registration value is no registration; `none` when it is one.
enum class RegcodeFault { none, empty, tooLong, wildCard };

// The first fault found counts: an item of 13 characters that also holds a '*' is tooLong, not
// wildCard.
RegcodeFault lf_regcodeFault(const std::string& item) {
    if (item.empty()) return RegcodeFault::empty;
    if (lf_characterCount(item) > maxRegistrationLength) return RegcodeFault::tooLong;
    if (item.find('*') != std::string::npos) return RegcodeFault::wildCard;
    return RegcodeFault::none;
}

// Only logs; the caller decides what becomes of the value. The 12 in the tooLong texts is written
// out, so a new maxRegistrationLength needs a change here as well.
void lf_logRegcodeFault(CfgVariant variant, RegcodeFault fault, const std::string& item,
                        std::string_view value, std::string_view title) {
    const bool ivao = variant == CfgVariant::ivao;
    switch (fault) {
    case RegcodeFault::empty:
        gf_log(ivao ? fmt::format(" empty regcode in: {}", value)
                    : fmt::format("empty regcode in {} {}", title, value));
        break;
    case RegcodeFault::tooLong:
        gf_log(ivao ? fmt::format("regcode: {}, has more than 12 chars in title: {}", lf_characterCount(item),
                                  title)
                    : fmt::format("regcode: {}, has more than 12 chars or contains UTF16 chars in \"{}\"?",
                                  item, title));
        break;
    case RegcodeFault::wildCard:
        gf_logMarked(fmt::format("{} {} wild cards no longer supported, atc_id skipped ", title, item));
        break;
    case RegcodeFault::none:
        break;
    }
}

// The registration an atc_id value gives: its single item when every item is valid; empty
// otherwise. An ordinary file's value ends at ';' (a comment follows).
std::string lf_registrationOf(CfgVariant variant, std::string_view value, std::string_view title) {
    // Without a ';' find gives npos and substr keeps the whole value; "D-AIZA;old" becomes
    // "D-AIZA".
    if (variant == CfgVariant::ordinary) value = value.substr(0, value.find(';'));
    const std::vector<std::string> items = gf_splitComma(value);
    if (items.empty()) {
        if (variant == CfgVariant::ordinary)
            gf_log(fmt::format("invalid atc_id={} ==> in: {}", value, title));
        return {};
    }
    // One faulty item discards the whole value, valid items before it included, and only the first
    // fault is logged.
    for (const std::string& item : items) {
        const RegcodeFault fault = lf_regcodeFault(item);
        if (fault == RegcodeFault::none) continue;
        lf_logRegcodeFault(variant, fault, item, value, title);
        return {};
    }
    // Several valid items name no single aircraft, so "D-AIZA,D-AIZB" gives an empty registration
    // without a log line.
    return items.size() == 1 ? items.front() : std::string();
}

// A line that repeats a key the section has already: the section gives no livery.
bool lf_repeatedKey(std::string_view line, std::string_view keyText, std::string_view what,
                    std::string_view folder, std::string_view header) {
    // A plain search: the key text counts wherever it stands in the line, not only at its start.
    if (line.find(keyText) == std::string_view::npos) return false;
    // The format arrives as a parameter, so fmt checks it at run time only. It has to take the
    // folder first and the header second.
    lf_reportSectionError(fmt::format(fmt::runtime(what), folder, header));
    return true;
}

// next ends the line's turn, notTaken hands the line to the tests that follow, and dropSection
// ends the reading of the whole section.
enum class KeyTurn { next, notTaken, dropSection };

// The parking codes: the first code is the airline.
KeyTurn lf_readParkingCodes(const std::string& line, std::string_view path, std::string_view folder,
                            std::string_view header, FltsimKeys& keys) {
    // Once an airline is set, no further codes are read; a line is then only tested for being a
    // repeat, and others go on to the remaining keys.
    if (!keys.airline.empty())
        return lf_repeatedKey(line, "atc_parking_codes", "{} {} has more than one atc_parking_codes key",
                              folder, header)
                   ? KeyTurn::dropSection
                   : KeyTurn::notTaken;
    std::string value;
    if (!lf_readAtcParkingCodesKey(line, value)) return KeyTurn::notTaken;
    keys.airline = gf_splitComma(value).front();
    // A fourth letter X or C is cut before the airline is checked, so "DLHC" is looked up as
    // "DLH".
    if (keys.airline.size() == 4 && (keys.airline[3] == 'X' || keys.airline[3] == 'C'))
        keys.airline.resize(3);
    if (lf_isIcaoAirline(keys.airline)) return KeyTurn::next;
    // Reached only when the code is no ICAO airline. The section is dropped without a report,
    // unlike the unknown codes below, which are reported and keep the section.
    if (keys.airline == refusedAirline) return KeyTurn::dropSection;
    lf_reportInvalidAirline(keys.airline, path, header);
    // An empty airline makes lf_airlineWithoutParkingCodes decide later, and it lets a further
    // parking codes line of the section be read.
    keys.airline.clear();
    return KeyTurn::next;
}

// Model folder, flight model and texture folder: the first line of each key counts.
void lf_readNameKeys(const std::string& line, FltsimKeys& keys) {
    std::string value;
    // The optional tells a key that was read with an empty value from one not read yet, so an
    // empty first value still blocks later ones. A repeated key is ignored here and does not drop
    // the section.
    if (!keys.modelName && lf_readModelKey(line, value)) {
        keys.modelName = std::move(value);
    } else if (!keys.simName && lf_readSimKey(line, value)) {
        keys.simName = std::move(value);
    } else if (!keys.textureName && lf_readTextureKey(line, value)) {
        keys.textureName = std::move(value);
    }
}

// One line's turn through the tests of the keys, in their order.
KeyTurn lf_readKeyLine(CfgVariant variant, const std::string& line, std::string_view path,
                       std::string_view folder, std::string_view header, FltsimKeys& keys) {
    std::string value;
    // The title is tested first. A title line that precedes atc_id therefore supplies the name
    // used in the registration's log texts; otherwise that name is still empty there.
    if (lf_readTitleKey(line, value)) {
        if (!keys.title.empty()) {
            lf_reportSectionError(fmt::format("{} {} has more than one title key", folder, header));
            return KeyTurn::dropSection;
        }
        keys.title = std::move(value);
        return KeyTurn::next;
    }
    // In an IVAO file the parking codes are not read at all, and keys.airline stays as the caller
    // passed it.
    if (variant == CfgVariant::ordinary) {
        if (const KeyTurn turn = lf_readParkingCodes(line, path, folder, header, keys);
            turn != KeyTurn::notTaken)
            return turn;
    }
    // A filled value switches this key from reading to watching for repeats; a line that is no
    // repeat falls through to the tests below.
    if (!keys.parkingTypes.empty()) {
        if (lf_repeatedKey(line, "atc_parking_types", "{} {} has more than one atc_parking_types key", folder,
                           header))
            return KeyTurn::dropSection;
    } else if (lf_readAtcParkingTypesKey(line, value)) {
        gf_normaliseCommaList(value);
        // Upper case is what lets the later search for CARGO match: "gate,cargo" is kept as
        // "GATE,CARGO".
        toUpperAscii(value);
        keys.parkingTypes = std::move(value);
        return KeyTurn::next;
    }
    if (!keys.atcId.empty()) {
        // The '=' belongs to the searched text, so a line that merely mentions atc_id is not taken
        // for a repeat.
        if (lf_repeatedKey(line, "atc_id=", "{}, {}, has more than one atc_id key", folder, header))
            return KeyTurn::dropSection;
    } else if (lf_readAtcIdKey(line, value)) {
        // A refused value leaves atcId empty, so a later atc_id line is read as if it were the
        // first.
        keys.atcId = lf_registrationOf(variant, value, keys.title);
        return KeyTurn::next;
    }
    // Lines that match no key, the section header among them, end here without effect or report.
    lf_readNameKeys(line, keys);
    return KeyTurn::next;
}

// The airline of a livery without parking codes: from its registration, or a private
// aircraft; false (reported) for a large or heavy type, which no private owner flies.
bool lf_airlineWithoutParkingCodes(const std::string& model, std::string_view folder, std::string_view header,
                                   FltsimKeys& keys) {
    // The category decides how strict the fallback is: large and heavy types need a registration
    // with a known airline, the others may become private.
    const AircraftCategory category = gf_modelCategory(model);
    const bool largeOrHeavy = category == AircraftCategory::large || category == AircraftCategory::heavy;
    if (!keys.atcId.empty()) {
        // A record without an airline tells no airline: the registration counts as unknown.
        if (const std::optional<RegcodeRecord> record = gf_findRegcodeRecord(keys.atcId);
            record && !record->airline.empty()) {
            keys.airline = record->airline;
            return true;
        }
        if (largeOrHeavy) {
            lf_reportSectionError(
                fmt::format("\"{}\" \"{}\" has no airline and its regcode is not in my dbase (very old liv?)",
                            folder, header));
            return false;
        }
        // The registration is kept although the data base gives no airline for it; only the
        // airline is filled in.
        keys.airline = privateAirline;
        return true;
    }
    if (largeOrHeavy) {
        lf_reportSectionError(
            fmt::format("\"{}\" \"{}\" has no airline and no regcode info", folder, header));
        return false;
    }
    keys.airline = privateAirline;
    // With no registration from the section, the title is the remaining source for one.
    keys.atcId = lf_privateRegcodeInTitle(keys.title);
    return true;
}

// The checks of one ordinary section, in their order; the first that fails ends them.
Liveries lf_fltsimLivery(std::int32_t priority, std::vector<std::string>& lines, const std::string& model,
                         std::string_view path, std::string_view folder, CfgFolderListing& listing) {
    Liveries liveries;
    if (lines.empty()) return liveries;
    lf_dropTrailingLines(lines);
    const std::string& header = lines.front();
    FltsimKeys keys;
    if (!lf_readFltsimKeys(CfgVariant::ordinary, lines, path, folder, keys)) return liveries;
    // The files are checked before the title, so a section that lacks both a folder and its title
    // is reported for the folder only.
    if (!lf_sectionFilesExist(CfgVariant::ordinary, keys, folder, header, listing)) return liveries;
    if (keys.title.empty()) {
        lf_reportSectionError(fmt::format("{} {} misses title", folder, header));
        return liveries;
    }
    if (gf_isDontUseTitle(keys.title)) return liveries;
    // Done before an airline is derived from the registration, so only a ZZZ from the parking
    // codes clears it.
    if (keys.airline == genericAirline) keys.atcId.clear();
    if (keys.airline.empty() && !lf_airlineWithoutParkingCodes(model, folder, header, keys)) return liveries;
    const bool cargo = keys.parkingTypes.find(cargoParkingType) != std::string::npos;
    // Taking the title comes last because it blocks the same title for the rest of the scan; a
    // section that fails an earlier check must not use it up.
    if (!lf_takeLiveryTitle(keys.title, [&] {
            return fmt::format("{} {} title \"{}\" already exists", folder, header, keys.title);
        }))
        return liveries;
    // The keys are moved away here, which is why cargo is worked out beforehand.
    liveries.push_back(lf_scannedLivery(priority, std::move(keys), model, cargo));
    return liveries;
}

} // namespace

bool lf_readFltsimKeys(CfgVariant variant, const std::vector<std::string>& lines, std::string_view path,
                       std::string_view folder, FltsimKeys& keys) {
    // Needs at least the header line; lf_fltsimLivery returns early on an empty section for that
    // reason.
    const std::string_view header = lines.front();
    // A false return leaves in keys whatever was read up to the offending line.
    for (const std::string& line : lines)
        if (lf_readKeyLine(variant, line, path, folder, header, keys) == KeyTurn::dropSection) return false;
    return true;
}

bool lf_sectionFilesExist(CfgVariant variant, const FltsimKeys& keys, std::string_view folder,
                          std::string_view header, CfgFolderListing& listing) {
    struct Needed {
        std::string name;
        platform::FileType type;
    };
    // A missing key and an empty value both ask for the bare "model."; the value "x" asks for
    // "model.x". The texture folder follows the same rule.
    const Needed model{"model." + keys.modelName.value_or(""), platform::FileType::directory};
    const Needed texture{"texture." + keys.textureName.value_or(""), platform::FileType::directory};
    // Without a sim key the name is just ".air", which is then looked up like any other file.
    const Needed flightModel{keys.simName.value_or("") + ".air", platform::FileType::regular};
    // Only the first missing item is reported, so this order decides which one the user sees when
    // several are missing.
    const std::array<const Needed*, 3> order = variant == CfgVariant::ordinary
                                                   ? std::array{&model, &texture, &flightModel}
                                                   : std::array{&model, &flightModel, &texture};
    for (const Needed* needed : order) {
        // The type has to match too: a regular file called "texture.DLH" counts as missing.
        if (listing.typeOf(needed->name) == needed->type) continue;
        lf_reportSectionError(
            fmt::format("{} {} does not exist", platform::joinPath(folder, needed->name), header));
        return false;
    }
    return true;
}

Liveries lf_procesFltSimSection(std::int32_t priority, std::vector<std::string>& lines,
                                const std::string& model, std::string_view path, std::string_view folder,
                                CfgFolderListing& listing) {
    try {
        return lf_fltsimLivery(priority, lines, model, path, folder, listing);
    } catch (const std::exception& e) {
        gf_log(fmt::format("exception in lf_procesFltSimSection: {}, file: {}", e.what(), path));
        // Rethrows the same exception after logging, so the file task still ends with it and no
        // partial result is returned.
        throw;
    }
}

} // namespace kiv
