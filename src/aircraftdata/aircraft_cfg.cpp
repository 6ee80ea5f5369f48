#include "aircraftdata/aircraft_cfg.hpp"

#include "aircraftdata/aircraft_cfg_parts.hpp"
#include "aircraftdata/cfg_keys.hpp"
#include "aircraftdata/dbase.hpp"
#include "aircraftdata/scan_reports.hpp"
#include "core/log.hpp"
#include "core/text_files.hpp"
#include "core/worker_slots.hpp"
#include "platform/files.hpp"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <exception>
#include <fmt/format.h>

namespace kiv {

namespace {

constexpr std::size_t expectedFileLines = 4048;
constexpr std::size_t expectedSectionLines = 48;
constexpr std::size_t sectionEndColumns = 6; // an ordinary file's '[' within these starts a section
constexpr std::int32_t brokenHeaderValue = 10000;

// The numbers of the file's livery headers; false when one does not fit in 32 bits.
bool lf_sectionNumbers(const std::vector<std::string>& lines, std::vector<std::int32_t>& numbers) {
    for (const std::string& line : lines) {
        const std::string_view text = lf_fltsimSectionNumber(line);
        if (text.empty()) continue;
        std::int32_t number = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
        if (error != std::errc() || end != text.data() + text.size()) {
            gf_logMarked(fmt::format("fltsim num {} incorrect", line));
            return false;
        }
        numbers.push_back(number);
    }
    return true;
}

bool lf_startsOtherSection(CfgVariant variant, std::string_view line) {
    if (line.empty()) return false;
    if (variant == CfgVariant::ivao) return line.find('[') != std::string_view::npos;
    return line.substr(0, sectionEndColumns).find('[') != std::string_view::npos;
}

Liveries lf_readOrdinaryFile(std::int32_t priority, const std::string& path) {
    Liveries liveries;
    if (!platform::exists(path)) return liveries;
    const std::string folder = lf_cfgFolder(path);
    std::vector<std::string> lines;
    if (!lf_readCfgLines(CfgVariant::ordinary, path, lines)) return liveries;
    const std::string model = lf_readAtcModel(path, lines);
    if (model.empty()) return liveries;
    CfgFolderListing listing(folder);
    lf_gatherSections(CfgVariant::ordinary, lines, [&](std::vector<std::string>& section) {
        liveries.splice(liveries.end(),
                        lf_procesFltSimSection(priority, section, model, path, folder, listing));
    });
    return liveries;
}

} // namespace

WorkerSlotRelease::~WorkerSlotRelease() {
    gf_releaseWorkerSlot();
}

std::string lf_cfgFolder(std::string_view path) {
    const std::size_t last = path.rfind('\\');
    return last == std::string_view::npos ? std::string() : std::string(path.substr(0, last));
}

std::size_t lf_characterCount(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(
        text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

bool checkFltSimNumbering(const std::vector<std::string>& lines, std::string_view path) {
    std::vector<std::int32_t> numbers;
    if (!lf_sectionNumbers(lines, numbers)) return false;
    if (numbers.empty()) {
        noFltsimFileLines.append(std::string(path));
        return true;
    }
    std::sort(numbers.begin(), numbers.end());
    for (std::size_t expected = 0; expected < numbers.size(); ++expected) {
        const std::int32_t number = numbers[expected];
        if (number == static_cast<std::int32_t>(expected)) continue;
        const std::string what = number == brokenHeaderValue
                                     ? std::string("a [fltsim.] section without a number")
                                     : fmt::format("non-consecutive [fltsim.x] numbers at .x={}", number);
        lf_reportInvalidCfgFile(fmt::format("{} contains {}", path, what));
        return false;
    }
    return true;
}

std::string lf_checkModelCode(std::string_view code, std::string_view path) {
    if (knownModels.contains(code)) return std::string(code);
    if (const auto fix = modelFixes.find(code); fix != modelFixes.end()) {
        lf_reportFix(fmt::format("Model fix: {} found in {} changed into {}", code, path, fix->second));
        return fix->second;
    }
    lf_reportInvalidModel(code, path);
    return {};
}

std::string lf_readAtcModel(std::string_view path, const std::vector<std::string>& lines) {
    std::string value;
    const auto line = std::find_if(lines.begin(), lines.end(),
                                   [&](const std::string& text) { return lf_readAtcModelKey(text, value); });
    if (line == lines.end()) {
        lf_reportInvalidCfgFile(fmt::format("Line atc_model= is missing in [General] section of {}", path));
        return {};
    }
    return lf_checkModelCode(value, path);
}

bool lf_readCfgLines(CfgVariant variant, std::string_view path, std::vector<std::string>& lines) {
    const TextEncoding encoding = gf_detectTextEncoding(path);
    if (encoding == TextEncoding::cannotOpen) {
        if (variant == CfgVariant::ivao) gf_logMarked(fmt::format("no character set found for {}", path));
        return false;
    }
    lines.reserve(expectedFileLines);
    if (!gf_readTextFileByEncoding(encoding, path, lines)) return false;
    return checkFltSimNumbering(lines, path);
}

void lf_gatherSections(CfgVariant variant, std::vector<std::string>& lines,
                       const std::function<void(std::vector<std::string>&)>& process) {
    std::vector<std::string> section;
    section.reserve(expectedSectionLines);
    bool inSection = false;
    for (std::string& line : lines) {
        if (!lf_fltsimSectionNumber(line).empty()) {
            inSection = true;
            if (!section.empty()) {
                process(section);
                section.clear();
            }
            section.push_back(std::move(line));
        } else if (lf_startsOtherSection(variant, line)) {
            if (inSection) {
                process(section);
                section.clear();
                inSection = false;
            }
        } else if (inSection) {
            section.push_back(std::move(line));
        }
    }
    if (inSection) process(section);
}

Liveries lf_searchLiveriesinFile(std::int32_t priority, const std::string& path) {
    const WorkerSlotRelease release;
    try {
        return lf_readOrdinaryFile(priority, path);
    } catch (const std::exception& e) {
        gf_log(fmt::format("exception in lf_searchLiveriesinFile {}: {}", path, e.what()));
        throw;
    }
}

} // namespace kiv
