// The aircraft.cfg files of the IVAO network's AI packages. The type is the package
// folder's name and every title starts with it, followed by the airline code:
//
//   ...\IVAO_MTL\IVAO_B738w\aircraft.cfg
//   [fltsim.0]
//   title=B738 DLH Lufthansa
//   sim=B738
//   model=
//   texture=DLH
//
// The files carry no usable atc_model and no parking codes.

#include "aircraftdata/aircraft_cfg.hpp"
#include "aircraftdata/aircraft_cfg_parts.hpp"
#include "aircraftdata/cfg_keys.hpp"
#include "aircraftdata/dbase.hpp"
#include "aircraftdata/scan_file_capture.hpp"
#include "aircraftdata/scan_reports.hpp"
#include "platform/files.hpp"

#include <array>
#include <cstddef>
#include <fmt/format.h>
#include <optional>
#include <algorithm>
#include <cctype>
#include <utility>

namespace kiv {

namespace {

constexpr std::string_view genericAirline = "ZZZ";
constexpr std::size_t airlineCodeLength = 3;

// Folder names of types whose code is the name shortened by a number of characters.
constexpr std::array<std::pair<std::string_view, std::size_t>, 9> shortenedTypeFolders{{
    {"B744F", 1},
    {"T154M", 1},
    {"T154B2", 2},
    {"GLID_SH", 3},
    {"GLID_A13", 4},
    {"GLID_A25", 4},
    {"GLID_KA6", 4},
    {"GLID_KA8", 4},
    {"GLID_L13", 4},
}};

std::string lf_typeOfFolderName(std::string name) {
    if (!name.empty() && name.back() == 'w') {
        name.pop_back();
        return name;
    }
    for (const auto& [folder, cut] : shortenedTypeFolders)
        if (name == folder) {
            name.resize(name.size() - cut);
            break;
        }
    return name;
}

bool isWordCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The airline code of a title that begins with the model code (case ignored), optional
// blanks and three word characters: a whole-title match of model + \s*(\w\w\w).*$ with the
// model code taken as it is written.
std::optional<std::string> lf_airlineInTitle(std::string_view title, std::string_view model) {
    if (title.size() < model.size() || !platform::equalsIgnoringCase(title.substr(0, model.size()), model))
        return std::nullopt;
    std::size_t pos = model.size();
    while (pos < title.size() && lf_isBlank(title[pos]))
        ++pos;
    if (title.size() - pos < airlineCodeLength) return std::nullopt;
    const std::string_view code = title.substr(pos, airlineCodeLength);
    for (const char c : code)
        if (!isWordCharacter(c)) return std::nullopt;
    if (title.substr(pos + airlineCodeLength).find_first_of("\n\r") != std::string_view::npos)
        return std::nullopt;
    return std::string(code);
}

// The airline of a title without one, from its registration; empty (reported) when none.
std::string lf_airlineOfRegistration(const FltsimKeys& keys, std::string_view folder,
                                     std::string_view header) {
    if (keys.atcId.empty()) {
        lf_reportSectionError(
            fmt::format("{} {} misses airlinecode in title: {}, and no regcode", folder, header, keys.title));
        return {};
    }
    // A record without an airline tells no airline: the registration counts as unknown.
    if (const std::optional<RegcodeRecord> record = gf_findRegcodeRecord(keys.atcId);
        record && !record->airline.empty())
        return record->airline;
    lf_reportSectionError(fmt::format("{} {} misses airlinecode in title: {}, and regcode unknown{}", folder,
                                      header, keys.title, keys.atcId));
    return {};
}

// The type of an IVAO package's aircraft.cfg from its path "...\IVAO_MTL\IVAO_<type>\aircraft.cfg"
// (letters ignoring case, any character between "aircraft" and "cfg"); <type> is one or more
// letters, digits or underscores, and something stands before "\IVAO_MTL". Matched by hand: the
// path comes from the walked tree and may be of any length.
std::optional<std::string_view> lf_ivaoTypeFolder(std::string_view path) {
    const auto equalIcase = [](std::string_view text, std::string_view upper) {
        return text.size() == upper.size() &&
               std::equal(text.begin(), text.end(), upper.begin(),
                          [](char a, char b) { return std::toupper(static_cast<unsigned char>(a)) == b; });
    };
    constexpr std::string_view fileName = "\\AIRCRAFT?CFG";
    if (path.size() < fileName.size()) return std::nullopt;
    const std::string_view file = path.substr(path.size() - fileName.size());
    if (!equalIcase(file.substr(0, 9), "\\AIRCRAFT") || !equalIcase(file.substr(10), "CFG")) return std::nullopt;
    const std::string_view folders = path.substr(0, path.size() - fileName.size());
    const std::size_t typeStart = folders.rfind('\\');
    if (typeStart == std::string_view::npos) return std::nullopt;
    const std::string_view typeFolder = folders.substr(typeStart + 1);
    if (typeFolder.size() <= 5 || !equalIcase(typeFolder.substr(0, 5), "IVAO_")) return std::nullopt;
    const std::string_view type = typeFolder.substr(5);
    const auto isWordChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; };
    if (!std::all_of(type.begin(), type.end(), isWordChar)) return std::nullopt;
    constexpr std::string_view packageFolder = "\\IVAO_MTL";
    const std::string_view before = folders.substr(0, typeStart);
    if (before.size() <= packageFolder.size() ||
        !equalIcase(before.substr(before.size() - packageFolder.size()), packageFolder))
        return std::nullopt;
    return type;
}

} // namespace

std::string lf_ivaoModelFromPath(std::string_view path) {
    const std::optional<std::string_view> type = lf_ivaoTypeFolder(path);
    if (!type) {
        lf_reportInvalidModel("  ", path);
        return {};
    }
    return lf_checkModelCode(lf_typeOfFolderName(std::string(*type)), path);
}

LiveryData lf_procesIvaoSection(std::int32_t priority, std::vector<std::string>& lines,
                                const std::string& model, std::string_view path, std::string_view folder,
                                CfgFolderListing& listing) {
    if (lines.empty()) return {};
    const std::string& header = lines.front();
    FltsimKeys keys;
    if (!lf_readFltsimKeys(CfgVariant::ivao, lines, path, folder, keys)) return {};
    if (!lf_sectionFilesExist(CfgVariant::ivao, keys, folder, header, listing)) return {};
    if (keys.title.empty()) {
        lf_reportSectionError(fmt::format("{} {} misses title", folder, header));
        return {};
    }
    if (gf_isDontUseTitle(keys.title)) return {};
    if (std::optional<std::string> code = lf_airlineInTitle(keys.title, model)) {
        if (!lf_isIcaoAirline(*code)) {
            lf_reportInvalidAirline(*code, path, header);
            return {};
        }
        keys.airline = std::move(*code);
        if (keys.airline == genericAirline) keys.atcId.clear();
    } else {
        keys.airline = lf_airlineOfRegistration(keys, folder, header);
        if (keys.airline.empty()) return {};
    }
    if (!lf_takeLiveryTitle(keys.title, [&] {
            return fmt::format("{} {} title already exists: {}", folder, header, keys.title);
        }))
        return {};
    return lf_scannedLivery(priority, std::move(keys), model, false);
}

Liveries lf_readIvaoFile(std::int32_t priority, const std::string& path) {
    Liveries liveries;
    const std::string model = lf_ivaoModelFromPath(path);
    if (model.empty() || !platform::exists(path)) return liveries;
    const std::string folder = lf_cfgFolder(path);
    std::vector<std::string> lines;
    if (!lf_readCfgLines(CfgVariant::ivao, path, lines)) return liveries;
    CfgFolderListing listing(folder);
    lf_gatherSections(CfgVariant::ivao, lines, [&](std::vector<std::string>& section) {
        LiveryData livery = lf_procesIvaoSection(priority, section, model, path, folder, listing);
        if (!livery.airline.empty()) liveries.push_back(std::move(livery));
    });
    return liveries;
}

Liveries lf_searchIvaoLiveriesinFile(std::int32_t priority, const std::string& path) {
    const WorkerSlotRelease release;
    return lf_readIvaoFile(priority, path);
}

} // namespace kiv
