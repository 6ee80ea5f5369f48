#include "aircraftdata/livery_list_file.hpp"

#include "aircraftdata/aircraft_category.hpp"
#include "aircraftdata/livery_index.hpp"
#include "aircraftdata/regcode_files.hpp"
#include "aircraftdata/similar_models.hpp"
#include "core/exceptions.hpp"
#include "core/log.hpp"
#include "core/program_folders.hpp"
#include "core/xml_helpers.hpp"
#include "platform/files.hpp"
#include "shared/main_window.hpp"

#include <algorithm>
#include <fmt/format.h>
#include <vector>

namespace kiv {

std::atomic<bool> liveryIndexBuilt{false};

namespace {

constexpr const char* liveriesElement = "liveries";
constexpr const char* livElement = "liv";

// Every table, in the order in which each one needs the ones before it: the split and the
// model index read liveriesByAirline; the registration steps turn titles into views of
// the stored titles; the similar-model tables and the category statistics need the model
// index; the model lists that the statistics fill serve the similar-model lookups.
void lf_buildLiveryTables() {
    // A build after a failed one must not add to what that one left.
    gf_clearLiveryTables();
    lf_readScannedLiveries();
    mainWindow.liveryCount = scannedLiveries.size();
    gf_requestRedraw(infoBand);
    lf_buildLiveryIndex();
    lf_splitPaxCargo();
    lf_addInlineRegcodes();
    lf_readRegcodes();
    gf_log(fmt::format("{} registration codes", regcodeLiveries.size()));
    lf_buildModelIndex();
    gf_log(fmt::format("{} airlines, {} pax aircraft models and {} cargo aircraft models",
                       liveriesByAirline.size(), paxLiveriesByModel.size(), cargoLiveriesByModel.size()));
    lf_buildSimilarModels();
    lf_logGenericLiveries();
    for (std::size_t category = 0; category < aircraftCategoryCount; ++category)
        lf_logCategory(static_cast<AircraftCategory>(category));
    liveryIndexBuilt = true;
    gf_requestRedraw(infoBand);
}

// A list file that is there but no well-formed XML is kept as LiveriesScanned.xml.bad, so
// that the scan, which deletes the list file, does not lose it, and so that the next
// start-up, finding no list file, scans again instead of failing on it once more.
void lf_keepBadListFile(const pugi::xml_parse_result& result) {
    if (result.status == pugi::status_file_not_found || result.status == pugi::status_io_error) return;
    const std::string badPath = std::string(liveriesScannedFile) + ".bad";
    try {
        platform::rename(liveriesScannedFile, badPath);
        gf_logMarked(fmt::format("{} could not be read ({}), kept as {}", liveriesScannedFile,
                                 result.description(), badPath));
    } catch (const std::exception& e) {
        gf_logMarked(fmt::format("{} could not be kept: {}", liveriesScannedFile, e.what()));
    }
}

} // namespace

void lf_sortLiveries(std::list<LiveryData>& liveries) {
    std::vector<std::list<LiveryData>::iterator> order;
    order.reserve(liveries.size());
    for (auto livery = liveries.begin(); livery != liveries.end(); ++livery) order.push_back(livery);
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return gf_liveryBefore(*a, *b); });
    std::list<LiveryData> sorted;
    for (const auto& livery : order) sorted.splice(sorted.end(), liveries, livery);
    liveries.swap(sorted);
}

void lf_appendLivElement(pugi::xml_node liveries, const LiveryData& livery) {
    pugi::xml_node liv = liveries.append_child(livElement);
    liv.append_attribute("airl").set_value(livery.airline.c_str());
    liv.append_attribute("type").set_value(livery.model.c_str());
    if (livery.cargo) liv.append_attribute("cargo").set_value("true");
    liv.append_attribute("title").set_value(livery.title.c_str());
    if (!livery.atcId.empty()) liv.append_attribute("atcid").set_value(livery.atcId.c_str());
}

void lf_writeScannedLiveries() {
    if (scannedLiveries.empty()) return;
    pugi::xml_document document;
    gf_writeMetaBlock(document);
    pugi::xml_node liveries = document.append_child(liveriesElement);
    for (const LiveryData& livery : scannedLiveries)
        lf_appendLivElement(liveries, livery);
    gf_saveXml(document, liveriesScannedFile);
    gf_log(fmt::format("{} liveries in {}", scannedLiveries.size(), liveriesScannedFile));
}

void lf_readScannedLiveries() {
    scannedLiveries.clear();
    pugi::xml_document document;
    if (const pugi::xml_parse_result result = gf_loadXml(document, liveriesScannedFile); !result) {
        lf_keepBadListFile(result);
        throw UserErrorException(51, fmt::format("File {} not found", liveriesScannedFile));
    }
    gf_checkMetaBlock(document);
    const pugi::xml_node liveries = document.child(liveriesElement);
    if (!liveries)
        throw UserErrorException(
            52, fmt::format("{} does not contain a <liveries> section", liveriesScannedFile));
    for (const pugi::xml_node liv : liveries.children(livElement))
        scannedLiveries.emplace_back(liv.attribute("airl").value(), liv.attribute("type").value(),
                                     liv.attribute("title").value(), liv.attribute("atcid").value(),
                                     liv.attribute("cargo").as_bool());
    if (scannedLiveries.empty())
        throw UserErrorException(533, fmt::format("{} does not contain liveries", liveriesScannedFile));
    gf_log(fmt::format("{} liveries read from {}", scannedLiveries.size(), liveriesScannedFile));
    lf_sortLiveries(scannedLiveries);
}

void lf_processScannedLiveries() {
    try {
        if (liveryIndexBuilt)
            gf_log("Processing scanned liveries skipped; already done in previous start-up");
        else
            lf_buildLiveryTables();
    } catch (...) {
        scannedLiveries.clear();
        throw;
    }
    scannedLiveries.clear();
}

void gf_clearLiveryTables() {
    liveryIndexBuilt = false;
    regcodeLiveries.clear();
    specialLiveries.clear();
    specialLiveryTitles.clear();
    lf_clearLiveryIndex();
}

} // namespace kiv
