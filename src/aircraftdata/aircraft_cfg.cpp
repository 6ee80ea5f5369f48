/*
 * Turns an aircraft configuration file into liveries: get the lines, check the section numbers,
 * find the file's one model code, then hand each livery section to the section parser and join the
 * results in file order. There are two ways in. lf_searchLiveriesinFile starts from a path, while
 * lf_liveriesOfListedFile starts from an already listed folder and returns to the path way for
 * files it cannot split itself. The steps are templates over the line type, so that both ways
 * follow the same rules with strings or with views.
 */
#include "aircraftdata/aircraft_cfg.hpp"

#include "aircraftdata/aircraft_cfg_parts.hpp"
#include "aircraftdata/cfg_keys.hpp"
#include "aircraftdata/dbase.hpp"
#include "aircraftdata/scan_reports.hpp"
#include "core/log.hpp"
#include "core/text_files.hpp"
#include "core/worker_slots.hpp"
#include "platform/files.hpp"
#include "platform/folder_tree.hpp"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <exception>
#include <fmt/format.h>
#include <optional>

namespace kiv {

namespace {

constexpr std::size_t expectedFileLines = 4048;
constexpr std::size_t expectedSectionLines = 48;
constexpr std::size_t sectionEndColumns = 6; // an ordinary file's '[' within these starts a section
constexpr std::int32_t brokenHeaderValue = 10000;

// The numbers of the file's livery headers; false when one does not fit in 32 bits.
template <typename Line> bool lf_sectionNumbers(const std::vector<Line>& lines, std::vector<std::int32_t>& numbers) {
    for (const Line& line : lines) {
        const std::string_view text = lf_fltsimSectionNumber(line);
        if (text.empty()) continue;
        std::int32_t number = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
        // The whole text must be a number that fits: "3000000000" overflows 32 bits, and
        // characters left after the digits fail as well. One such header refuses the entire file.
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
    // Ordinary titles may hold brackets: in "title=Plane [blue]" the bracket is at index 12 and
    // the line stays in its section, while in "  [General]" it is at index 2 and ends the section.
    return line.substr(0, sectionEndColumns).find('[') != std::string_view::npos;
}

template <typename Line> bool lf_checkNumbering(const std::vector<Line>& lines, std::string_view path) {
    std::vector<std::int32_t> numbers;
    if (!lf_sectionNumbers(lines, numbers)) return false;
    // A file without livery headers is reported but passes, as its numbering has no error. It
    // gives no liveries later, because no section is ever gathered.
    if (numbers.empty()) {
        lf_reportNoFltsimFile(path);
        return true;
    }
    // Sorted, the numbers must equal their positions, so the order in the file is free: 2, 0, 1
    // passes. With 0, 1, 3 the value 3 stands at position 2 and is reported; with 0, 1, 1 it is
    // the second 1. Numbering that starts at 1 fails at once.
    std::sort(numbers.begin(), numbers.end());
    for (std::size_t expected = 0; expected < numbers.size(); ++expected) {
        const std::int32_t number = numbers[expected];
        if (number == static_cast<std::int32_t>(expected)) continue;
        // A header without a number appears here as 10000. It sorts behind the usual numbers, so a
        // gap among those is reported first.
        const std::string what = number == brokenHeaderValue
                                     ? std::string("a [fltsim.] section without a number")
                                     : fmt::format("non-consecutive [fltsim.x] numbers at .x={}", number);
        lf_reportInvalidCfgFile(fmt::format("{} contains {}", path, what));
        return false;
    }
    return true;
}

template <typename Line> std::string lf_atcModelOf(std::string_view path, const std::vector<Line>& lines) {
    std::string value;
    // The search covers the whole file and stops at the first line that holds the key; the reader
    // fills value as it accepts the line. An empty result, for a missing key or a refused code,
    // means that the file gives no liveries.
    const auto line = std::find_if(lines.begin(), lines.end(),
                                   [&](std::string_view text) { return lf_readAtcModelKey(text, value); });
    if (line == lines.end()) {
        lf_reportInvalidCfgFile(fmt::format("Line atc_model= is missing in [General] section of {}", path));
        return {};
    }
    return lf_checkModelCode(value, path);
}

// Moves (or copies, from views) the lines of each livery section out to `process`.
template <typename Line>
void lf_gatherSectionsOf(CfgVariant variant, std::vector<Line>& lines,
                         const std::function<void(std::vector<std::string>&)>& process) {
    std::vector<std::string> section;
    section.reserve(expectedSectionLines);
    bool inSection = false;
    for (Line& line : lines) {
        // Tested before the other sections, because a livery header has a bracket too and would
        // otherwise count as the end of the section.
        if (!lf_fltsimSectionNumber(line).empty()) {
            inSection = true;
            // The buffer is empty at the first livery header and after another section, when there
            // is nothing to hand over.
            if (!section.empty()) {
                process(section);
                section.clear();
            }
            // The header line stays part of its section. Moving from a string gives up the content
            // of that line, so the caller must not read its lines afterwards.
            section.emplace_back(std::move(line));
        } else if (lf_startsOtherSection(variant, line)) {
            if (inSection) {
                process(section);
                section.clear();
                inSection = false;
            }
        } else if (inSection) {
            section.emplace_back(std::move(line));
        }
    }
    // No header follows the last section, so it is handed over here.
    if (inSection) process(section);
}


// The liveries of the lines of an ordinary file whose numbering was checked.
template <typename Line>
Liveries lf_ordinaryLiveries(std::int32_t priority, const std::string& path, const std::string& folder,
                             std::vector<Line>& lines, CfgFolderListing& listing) {
    Liveries liveries;
    // The model has to be read before the sections are gathered, since gathering moves the lines
    // away. One code serves all sections of the file.
    const std::string model = lf_atcModelOf(path, lines);
    if (model.empty()) return liveries;
    lf_gatherSectionsOf(CfgVariant::ordinary, lines, [&](std::vector<std::string>& section) {
        // Splicing moves the list nodes over without copying a livery and keeps the order of the
        // sections.
        liveries.splice(liveries.end(),
                        lf_procesFltSimSection(priority, section, model, path, folder, listing));
    });
    return liveries;
}

Liveries lf_readOrdinaryFile(std::int32_t priority, const std::string& path) {
    if (!platform::exists(path)) return {};
    const std::string folder = lf_cfgFolder(path);
    std::vector<std::string> lines;
    if (!lf_readCfgLines(CfgVariant::ordinary, path, lines)) return {};
    CfgFolderListing listing(folder);
    return lf_ordinaryLiveries(priority, path, folder, lines, listing);
}

bool lf_startsWith(std::string_view bytes, std::string_view mark) {
    return bytes.size() >= mark.size() && bytes.substr(0, mark.size()) == mark;
}

// The lines of an 8-bit file's bytes as the line reader gives them: split at line feeds,
// one trailing CR dropped from each, a last line without line feed kept, and the UTF-8
// byte-order mark dropped when the file starts with one.
void lf_splitNarrowLines(std::string_view bytes, std::vector<std::string_view>& lines) {
    const bool dropMark = lf_startsWith(bytes, "\xEF\xBB");
    // The lines are views into bytes, which must outlive them. For "a\nb" the second search finds
    // nothing, end becomes 3 and start 4, which ends the loop. "a\nb\n" gives the same two lines,
    // with no empty third.
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos) end = bytes.size();
        std::string_view line = bytes.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        start = end + 1;
    }
    if (dropMark && !lines.empty() && lines.front().starts_with("\xEF\xBB\xBF")) lines.front().remove_prefix(3);
}

} // namespace

WorkerSlotRelease::~WorkerSlotRelease() {
    gf_releaseWorkerSlot();
}

std::string lf_cfgFolder(std::string_view path) {
    // Only the backslash separates: "C:\AI\aircraft.cfg" gives "C:\AI", and a bare file name gives
    // an empty folder.
    const std::size_t last = path.rfind('\\');
    return last == std::string_view::npos ? std::string() : std::string(path.substr(0, last));
}

std::size_t lf_characterCount(std::string_view text) {
    // Counts the bytes that do not continue a UTF-8 character, whose top bits are 10. "Zü" has
    // three bytes, the last of them a continuation, and counts as 2.
    return static_cast<std::size_t>(std::count_if(
        text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

bool checkFltSimNumbering(const std::vector<std::string>& lines, std::string_view path) {
    return lf_checkNumbering(lines, path);
}

std::string lf_checkModelCode(std::string_view code, std::string_view path) {
    // Known codes win over fixes. A replacement from the fix table is returned as it stands,
    // without being looked up again.
    if (knownModels.contains(code)) return std::string(code);
    if (const auto fix = modelFixes.find(code); fix != modelFixes.end()) {
        lf_reportFix(fmt::format("Model fix: {} found in {} changed into {}", code, path, fix->second));
        return fix->second;
    }
    lf_reportInvalidModel(code, path);
    return {};
}

std::string lf_readAtcModel(std::string_view path, const std::vector<std::string>& lines) {
    return lf_atcModelOf(path, lines);
}

bool lf_readCfgLines(CfgVariant variant, std::string_view path, std::vector<std::string>& lines) {
    const TextEncoding encoding = gf_detectTextEncoding(path);
    if (encoding == TextEncoding::cannotOpen) {
        if (variant == CfgVariant::ivao) gf_logMarked(fmt::format("no character set found for {}", path));
        return false;
    }
    lines.reserve(expectedFileLines);
    if (!gf_readTextFileByEncoding(encoding, path, lines)) return false;
    // The numbering check is part of reading, so true means that the lines are ready for
    // gathering. On false, lines may still hold text.
    return checkFltSimNumbering(lines, path);
}

void lf_gatherSections(CfgVariant variant, std::vector<std::string>& lines,
                       const std::function<void(std::vector<std::string>&)>& process) {
    lf_gatherSectionsOf(variant, lines, process);
}

// Empties the keys: airline, title and atcId are moved out. The model is copied because the file's
// other sections need it too.
LiveryData lf_scannedLivery(std::int32_t priority, FltsimKeys&& keys, const std::string& model, bool cargo) {
    LiveryData livery;
    livery.airline = std::move(keys.airline);
    livery.model = model;
    livery.title = std::move(keys.title);
    livery.atcId = std::move(keys.atcId);
    livery.priority = priority;
    livery.cargo = cargo;
    return livery;
}

Liveries lf_liveriesOfListedFile(std::int32_t priority, const platform::TreeFolder& folder, std::size_t index,
                                 bool ivao) {
    const std::string path = folder.entryPath(index);
    if (ivao) return lf_readIvaoFile(priority, path);
    // Has to live as long as lines, which only point into it.
    const std::optional<std::string> bytes = folder.readEntry(index);
    // UTF-16 files and files that cannot be read here take the reader's own way, with its messages.
    if (!bytes || lf_startsWith(*bytes, "\xFF\xFE") || lf_startsWith(*bytes, "\xFE\xFF"))
        return lf_readOrdinaryFile(priority, path);
    std::vector<std::string_view> lines;
    lines.reserve(expectedFileLines);
    lf_splitNarrowLines(*bytes, lines);
    if (!lf_checkNumbering(lines, path)) return {};
    const std::string cfgFolder = lf_cfgFolder(path);
    // Built from the entries that the folder already holds; the way by path has only the folder's
    // name to give.
    CfgFolderListing listing(cfgFolder, folder.entries());
    return lf_ordinaryLiveries(priority, path, cfgFolder, lines, listing);
}

Liveries lf_searchLiveriesinFile(std::int32_t priority, const std::string& path) {
    // The caller must hold a worker slot, which this gives back on every way out. Declared outside
    // the try block, it does so after the handler has logged, also when the exception is passed
    // on.
    const WorkerSlotRelease release;
    try {
        return lf_readOrdinaryFile(priority, path);
    } catch (const std::exception& e) {
        gf_log(fmt::format("exception in lf_searchLiveriesinFile {}: {}", path, e.what()));
        throw;
    }
}

} // namespace kiv
