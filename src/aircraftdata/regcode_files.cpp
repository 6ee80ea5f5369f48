/*
 * Binds aircraft registrations to the titles of installed liveries, in two separate passes. Before
 * a livery scan, file entries without registrations become the titles the scan must skip; after
 * it, the registrations from liveries and files fill regcodeLiveries. Inline registrations leave
 * an existing binding alone while file entries replace it, so lf_addInlineRegcodes has to run
 * before lf_readRegcodes, and both need the livery index filled. The map and the special titles
 * hold views, valid only as long as the titles in that index.
 */
#include "aircraftdata/regcode_files.hpp"

#include "aircraftdata/livery_data.hpp"
#include "aircraftdata/livery_index.hpp"
#include "core/downloader.hpp"
#include "core/folders.hpp"
#include "core/log.hpp"
#include "core/program_folders.hpp"
#include "core/strings.hpp"
#include "core/text_files.hpp"
#include "platform/files.hpp"
#include "shared/status_line.hpp"

#include <fmt/format.h>

namespace kiv {

TextMap<std::string_view> regcodeLiveries;
std::vector<std::string_view> specialLiveries;
std::unordered_set<std::string_view> specialLiveryTitles;
std::vector<std::string> dontUseTitles;
std::vector<std::string> offlineRegcodeLines;

namespace {

// dontUseTitles as a set, made whenever lf_readDontUseTitles has filled the list; the
// scan tasks only read it.
TextSet dontUseTitleSet;

struct RegcodeCounts {
    int added = 0;
    int replaced = 0;
    // Counts entries marked special, not their registrations: one entry with three registrations
    // adds one here.
    int special = 0;
};

// Whether the user folder holds a regular file. A folder that cannot be listed counts as
// holding one, so that its reading reports the failure instead of ending the start-up.
bool lf_userFolderHasFiles() {
    try {
        return gf_countRegularFiles(myRegcodesFolder) != 0;
    } catch (const std::exception&) {
        return true;
    }
}

void lf_removeWhenThere(std::string_view path) {
    if (platform::exists(path)) platform::remove(path);
}

// Appends the titles of the entries without registrations; how many.
int lf_appendDontUseTitles(const std::vector<RegcodeEntry>& entries) {
    int count = 0;
    for (const RegcodeEntry& entry : entries) {
        if (!entry.registrations.empty()) continue;
        dontUseTitles.push_back(entry.title);
        ++count;
    }
    return count;
}

// Binds one registration, a later call winning over an earlier one. If PH-BXA is bound to title A,
// a call with title B rebinds it, adds a report line and counts as replaced; a second call with B
// changes and counts nothing.
void lf_addRegcode(const std::string& registration, std::string_view title, RegcodeCounts& counts) {
    // The empty registration is no registration: binding it would give a livery to every
    // flight that has none.
    if (registration.empty()) return;
    const auto [found, added] = regcodeLiveries.try_emplace(registration, title);
    if (added) {
        ++counts.added;
        return;
    }
    if (found->second == title) return;
    // The report line quotes the old title, so it is built before the binding is overwritten.
    offlineRegcodeLines.push_back(fmt::format("   regcode {} for \"{}\", instead of the same for \"{}\"",
                                              registration, title, found->second));
    found->second = title;
    ++counts.replaced;
}

std::string lf_summaryLine(const RegcodeCounts& counts) {
    std::string line = fmt::format("{} new regcode{} added", counts.added, gf_pluralSuffix(counts.added));
    if (counts.replaced > 0)
        line += fmt::format(", {} regcode{} replaced", counts.replaced, gf_pluralSuffix(counts.replaced));
    if (counts.special > 0)
        line += fmt::format(", {} regcode{} defined as special", counts.special,
                            gf_pluralSuffix(counts.special));
    return line;
}

} // namespace

// Takes no lock, so gf_setDontUseTitles must not run while scan threads are asking.
bool gf_isDontUseTitle(std::string_view title) {
    return dontUseTitleSet.contains(title);
}

void gf_clearDontUseTitles() { gf_setDontUseTitles({}); }

void gf_setDontUseTitles(std::vector<std::string> titles) {
    dontUseTitles = std::move(titles);
    dontUseTitleSet = TextSet(dontUseTitles.begin(), dontUseTitles.end());
}

void lf_readAigDontUseTitles(std::string_view path) {
    std::vector<RegcodeEntry> entries;
    // The result can be ignored: a file that fails to load leaves entries empty, so the count is 0
    // and the file is still removed.
    lf_readAigRegcodeXml(path, entries);
    const int count = lf_appendDontUseTitles(entries);
    gf_log(fmt::format("{} don't use title{} read", count, gf_pluralSuffix(count)));
    lf_removeWhenThere(path);
}

void lf_readMyDontUseTitles() {
    if (!lf_userFolderHasFiles()) return;
    std::vector<RegcodeEntry> entries;
    // Entries parsed before an error stay in the list, so a faulty folder still contributes its
    // good titles.
    lf_readRegcodeFolder(myRegcodesFolder, entries);
    const int count = lf_appendDontUseTitles(entries);
    gf_log(
        fmt::format("{} don't use title{} read from files in {}", count, gf_pluralSuffix(count),
                    myRegcodesFolder));
}

void lf_readDontUseTitles() {
    if (gf_downloadAndUnzip(aigRegcodesArchive, aigRegcodesFile))
        lf_readAigDontUseTitles(aigRegcodesFile);
    else
        gf_logMarked(fmt::format("reading {} failed?", aigRegcodesFile));
    lf_readMyDontUseTitles();
    // The argument is taken by value, so the list moves into the parameter and back into
    // dontUseTitles, and the lookup set is rebuilt from the titles of both sources.
    gf_setDontUseTitles(std::move(dontUseTitles));
}

void lf_addInlineRegcodes() {
    std::vector<std::string> lines;
    for (const LiveryData& livery : scannedLiveries) {
        if (livery.atcId.empty()) continue;
        // The map keeps a view and not a copy, so it is given the index's own text instead of
        // livery.title.
        const std::string_view title = gf_findLiveryTitle(livery.title);
        if (title.empty()) {
            lines.push_back(
                fmt::format("==> [{:3} {:4}] {} \"{}\" not available, system error, should not happen?",
                            livery.airline, livery.model, livery.atcId, livery.title));
            continue;
        }
        // The first livery wins, as try_emplace leaves an existing binding alone. The same title
        // seen again with the same registration is no clash; only a different title is reported.
        const auto [found, added] = regcodeLiveries.try_emplace(livery.atcId, title);
        if (!added && found->second != title)
            lines.push_back(fmt::format("{} \"{}\" => already in use by \"{}\"", livery.atcId, livery.title,
                                        found->second));
    }
    if (lines.empty()) return;
    // lf_removeScanReports deletes this folder, so it may have to be made again before the report
    // can be written.
    if (!platform::exists(outputErrorsFolder)) platform::createDirectory(outputErrorsFolder);
    gf_writeLinesToFile(lines, inlineRegcodesFile);
    gf_log(fmt::format("{} in-line regcode clashes, see \"{}\"", lines.size(), inlineRegcodesFile));
}

void lf_applyRegcodeEntries(const std::vector<RegcodeEntry>& entries) {
    RegcodeCounts counts;
    for (const RegcodeEntry& entry : entries) {
        const std::string_view title = gf_findLiveryTitle(entry.title);
        if (title.empty()) continue;
        for (const std::string& registration : entry.registrations)
            lf_addRegcode(registration, title, counts);
        if (entry.special) {
            // The mark is only ever added: a later entry for the title without it does not clear
            // it. A title marked by both sources stands twice in the vector but once in the set.
            specialLiveries.push_back(title);
            specialLiveryTitles.insert(title);
            ++counts.special;
        }
    }
    offlineRegcodeLines.push_back(lf_summaryLine(counts));
}

void lf_readAigRegcodes(std::string_view path) {
    offlineRegcodeLines.push_back(fmt::format("Processing file {}", path));
    std::vector<RegcodeEntry> entries;
    if (!lf_readAigRegcodeXml(path, entries))
        offlineRegcodeLines.push_back(fmt::format(
            "There were errors in processing the AIG-regcode file \"{}\", see the Log.txt", path));
    lf_applyRegcodeEntries(entries);
}

void lf_readMyRegcodes() {
    if (!lf_userFolderHasFiles()) return;
    offlineRegcodeLines.push_back(fmt::format("Processing files in {}", myRegcodesFolder));
    std::vector<RegcodeEntry> entries;
    if (!lf_readRegcodeFolder(myRegcodesFolder, entries))
        gf_showStatus(
            fmt::format("There were errors in processing the regcode files in folder \"{}\", see the Log.txt",
                        myRegcodesFolder),
            true);
    lf_applyRegcodeEntries(entries);
}

void lf_readRegcodes() {
    offlineRegcodeLines.clear();
    if (gf_downloadAndUnzip(aigRegcodesArchive, aigRegcodesFile)) {
        lf_readAigRegcodes(aigRegcodesFile);
        lf_removeWhenThere(aigRegcodesFile);
    } else {
        gf_logMarked("reading AIG-regcodes failed?");
    }
    // Has to follow the AIG step, since lf_addRegcode lets the later binding win.
    lf_readMyRegcodes();
    // The old report goes before the check for lines, so a run in which neither source gave any
    // leaves no outdated results behind.
    lf_removeWhenThere(offlineRegcodesFile);
    if (offlineRegcodeLines.empty()) return;
    gf_writeLinesToFile(offlineRegcodeLines, offlineRegcodesFile);
    gf_log(
        fmt::format("Offline regcode files processed, results can be found in \"{}\"", offlineRegcodesFile));
    if (!specialLiveries.empty()) gf_log(fmt::format("{} special liveries", specialLiveries.size()));
}

} // namespace kiv
