/*
 * Fetches an airport's archived stock file, parses it in memory, deletes the local copy and judges
 * the airport by the parameters found.
 */
#include "airfields/airportfiles/offline_learning.hpp"

#include "airfields/airportfiles/apf_locations.hpp"
#include "airfields/airportfiles/apf_reader.hpp"
#include "core/downloader.hpp"
#include "core/log.hpp"
#include "core/program_folders.hpp"
#include "core/folders.hpp"
#include "platform/files.hpp"

#include <fmt/format.h>
#include <pugixml.hpp>

namespace kiv {

namespace {

constexpr std::uint32_t leastWeek = 18;

// One factor of 0 or more is enough; a missing one counts as -1. A file without a week passes on
// its factors alone.
bool lf_hasOfflineLearningValues(const pugi::xml_document& document) {
    const std::int32_t real = lf_readIntParameter(document, std::string(qfRealEntry)).value_or(-1);
    const std::int32_t soft = lf_readIntParameter(document, std::string(qfSoftEntry)).value_or(-1);
    if (real < 0 && soft < 0) return false;
    const std::optional<std::int32_t> week = lf_readIntParameter(document, "WEEK");
    // Compared as unsigned, so a negative week passes too: -1 becomes 4294967295.
    return !week || static_cast<std::uint32_t>(*week) >= leastWeek;
}

// The fetched file as a document; nothing when it could not be fetched or parsed.
bool lf_fetchStockFile(const std::string& icao, const std::string& localFile, pugi::xml_document& document) {
    const std::string url = fmt::format("{}archive/stock/{}", gf_getArchiveBaseUrl(), lf_xmlFileName(icao));
    bool fetched = false;
    {
        // The inner scope destroys the downloader before the file is read back and removed.
        Downloader downloader;
        downloader.expectSmallFile();
        fetched = downloader.download(url, localFile, false);
    }
    if (!fetched) return false;
    const std::optional<std::string> text = platform::readFile(localFile);
    // load_buffer parses its own copy, so the document outlives the text.
    return text && document.load_buffer(text->data(), text->size());
}

} // namespace

bool lf_isSuitableForOfflineLearning(const std::string& icao) {
    const std::string localFile = lf_xmlFileName(icao);
    pugi::xml_document document;
    const bool loaded = lf_fetchStockFile(icao, localFile, document);
    // Removed before the result is looked at, so a failed fetch or parse leaves no file behind
    // either.
    gf_removeFile(localFile);
    if (!loaded) {
        gf_logMarked(fmt::format("{} Not suitable for offline learning", icao));
        return false;
    }
    return lf_hasOfflineLearningValues(document);
}

} // namespace kiv
