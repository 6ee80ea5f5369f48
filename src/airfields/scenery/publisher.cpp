/*
 * Looks for the ORBX mark first, then walks the publisher groups in order; the first group with a
 * match wins, and its first name is the answer, whichever of its names matched.
 */
#include "airfields/scenery/publisher.hpp"

#include "aircraftdata/dbase.hpp"
#include "airfields/scenery/scan_log.hpp"
#include "core/icase_pattern.hpp"

namespace kiv {

namespace {

constexpr std::string_view simaddonMark = "ORBX";

const IcasePattern simaddonPattern(simaddonMark);

bool nameMatches(std::string_view path, const std::string& name, const IcasePattern& pattern) {
    // An empty name matches any path, so the search ends at its group.
    if (name.size() <= path.size() && (name.empty() || path.find(name) != std::string_view::npos)) return true;
    return pattern.matches(path);
}

} // namespace

std::string gf_publisherFromFileName(std::string_view path) {
    if ((path.size() >= 4 && path.find(simaddonMark) != std::string_view::npos) ||
        simaddonPattern.matches(path)) {
        gf_addScanLogLine("from filename => publisher  simaddon");
        return "simaddon";
    }
    for (std::size_t group = 0; group < publisherGroups.size(); ++group) {
        const std::vector<std::string>& names = publisherGroups[group];
        // publisherPatterns must run parallel to publisherGroups, index for index.
        for (std::size_t index = 0; index < names.size(); ++index)
            if (nameMatches(path, names[index], publisherPatterns[group][index])) return names.front();
    }
    return "unknown";
}

} // namespace kiv
