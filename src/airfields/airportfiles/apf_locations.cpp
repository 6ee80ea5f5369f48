#include "airfields/airportfiles/apf_locations.hpp"

#include "airfields/parking/stand_index.hpp"
#include "core/background_job.hpp"
#include "core/downloader.hpp"
#include "core/log.hpp"
#include "core/program_folders.hpp"
#include "core/text_files.hpp"
#include "core/transfer_limits.hpp"
#include "core/transfer_target.hpp"
#include "platform/files.hpp"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>

#include <curl/curl.h>
#include <fmt/format.h>

namespace kiv {

namespace {

constexpr std::string_view archivePrefix = "archive/";
constexpr std::string_view unknownPublisher = "unknown";

// What the server said about an airport's stock file; `found` is empty when the transfer
// failed (refused, timed out, a server error), which tells nothing about the file.
struct StockProbe {
    std::string icao;
    std::optional<bool> found;
};

// The probe runs on a thread of its own, so that a slow or stalled server never holds the
// main loop. Definite answers are remembered by airport, so that a check comparing two
// neighbouring airports has both; a failed transfer is asked again at the next look. Both
// belong to the main loop.
BackgroundJob<StockProbe> stockProbeJob;
std::map<std::string, bool> knownStockFiles;

std::string join(std::string_view folder, const std::string& name) { return fmt::format("{}\\{}", folder, name); }

bool isFileStem(std::string_view name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isalnum(c); });
}

// "X.xml" with X letters and digits.
bool isXmlFileName(std::string_view name) {
    constexpr std::string_view extension = ".xml";
    return name.size() > extension.size() && name.ends_with(extension) &&
           isFileStem(name.substr(0, name.size() - extension.size()));
}

// The link of a link file when the file is there and readable; "" for a line cut to
// nothing; nullopt when there is no usable link (no file, unreadable, or not an archive path).
std::optional<std::string> usableLink(const std::string& linkFile) {
    if (!platform::exists(linkFile)) return std::nullopt;
    std::string link;
    if (!lf_readApfLink(linkFile, link)) return std::nullopt;
    if (link.empty() || lf_isArchivePath(link)) return link;
    gf_logMarked(fmt::format("link file {} holds no archive path, ignored: \"{}\"", linkFile, link));
    return std::nullopt;
}

std::string stockArchivePath(const std::string& icao) { return fmt::format("archive/stock/{}", lf_xmlFileName(icao)); }

// The stock probe on its thread: the file is fetched into ICAO.xml and removed again,
// whatever the outcome, also when the transfer is stopped or fails by an exception.
StockProbe probeServer(const std::string& icao, const std::atomic<bool>& stop) {
    TransferTarget localFile(lf_xmlFileName(icao));
    StockProbe probe{icao, gf_fetchStockApf(icao, localFile.path(), stop)};
    localFile.remove();
    return probe;
}

// Takes the answer of a finished probe; a definite one is remembered.
void takeStockProbeAnswer() {
    std::optional<StockProbe> probe;
    try {
        probe = stockProbeJob.takeResult();
    } catch (const std::exception& e) {
        gf_logMarked(fmt::format("{}: {}", "lf_existsStockApfOnServer", e.what()));
    }
    if (probe && probe->found) knownStockFiles[probe->icao] = *probe->found;
}

void replaceFirst(std::string& text, std::string_view what, std::string_view with) {
    const std::size_t at = text.find(what);
    if (at != std::string::npos) text.replace(at, what.size(), with);
}

void replaceAll(std::string& text, std::string_view what, std::string_view with) {
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

} // namespace

std::string lf_xmlFileName(const std::string& icao) { return icao + ".xml"; }
std::string lf_txtFileName(const std::string& icao) { return icao + ".txt"; }

bool lf_readApfLink(const std::string& path, std::string& link) {
    TextFileLines file{path, {}};
    const std::vector<std::string>* lines = file.gf_readTextFileLines(1);
    if (!lines) return false;
    std::string line = lines->front();
    while (!line.empty() && line.back() != 'l') line.pop_back();
    link = std::move(line);
    return true;
}

bool lf_isFolderName(std::string_view name) {
    if (name.find_first_of("\\/:*?\"<>|") != std::string_view::npos) return false;
    if (std::any_of(name.begin(), name.end(), [](unsigned char c) { return c < 0x20; })) return false;
    return name.empty() || name.find_first_not_of('.') != std::string_view::npos;
}

bool lf_isArchivePath(std::string_view path) {
    if (!path.starts_with(archivePrefix)) return false;
    path.remove_prefix(archivePrefix.size());
    for (const std::string_view folder : {std::string_view("stock/"), std::string_view("simaddon/")})
        if (path.starts_with(folder)) return isXmlFileName(path.substr(folder.size()));
    constexpr std::string_view thirdparty = "thirdparty/";
    if (!path.starts_with(thirdparty)) return false;
    path.remove_prefix(thirdparty.size());
    const std::size_t slash = path.find('/');
    if (slash == std::string_view::npos || slash == 0) return false;
    std::string publisher(path.substr(0, slash));
    replaceAll(publisher, "%20", " ");
    return lf_isFolderName(publisher) && isXmlFileName(path.substr(slash + 1));
}

std::optional<bool> gf_fetchStockApf(const std::string& icao, const std::string& localFile,
                                     const std::atomic<bool>& stop) {
    const std::string url = gf_getArchiveBaseUrl() + stockArchivePath(icao);
    CURL* handle = curl_easy_init();
    if (handle != nullptr) gf_stopTransferWhen(handle, stop);
    Downloader downloader(handle);
    if (downloader.download(url, localFile, false)) return true;
    if (const long status = downloader.responseCode(); status == 404 || status == 410) return false;
    return std::nullopt;
}

std::optional<bool> lf_existsStockApfOnServer(const std::string& icao) {
    takeStockProbeAnswer();
    if (const auto known = knownStockFiles.find(icao); known != knownStockFiles.end()) return known->second;
    if (!stockProbeJob.busy())
        stockProbeJob.start([icao](const std::atomic<bool>& stop) { return probeServer(icao, stop); });
    return std::nullopt;
}

void gf_rememberStockApf(const std::string& icao, bool found) { knownStockFiles[icao] = found; }

void gf_forgetStockProbe() {
    stockProbeJob.stop();
    knownStockFiles.clear();
}

std::optional<std::string> gf_findLocalApf(const std::string& icao) {
    for (const std::string_view folder : {myThirdpartyFolder, myOrbxFolder}) {
        if (std::optional<std::string> link = usableLink(join(folder, lf_txtFileName(icao)))) return link;
        std::string local = join(folder, lf_xmlFileName(icao));
        if (platform::exists(local)) return local;
    }
    return std::nullopt;
}

std::string gf_findApf(const std::string& icao) {
    if (std::optional<std::string> local = gf_findLocalApf(icao)) return *std::move(local);
    if (lf_existsStockApfOnServer(icao).value_or(false)) return stockArchivePath(icao);
    return {};
}

std::optional<bool> gf_isApfAvailable(const std::string& icao) {
    for (const std::string_view folder : {myThirdpartyFolder, myOrbxFolder})
        for (const std::string& name : {lf_xmlFileName(icao), lf_txtFileName(icao)})
            if (platform::exists(join(folder, name))) return true;
    return lf_existsStockApfOnServer(icao);
}

std::string gf_learnedApfPath(const std::string& apfPath, const std::string& publisher) {
    if (apfPath.empty()) return {};
    std::string path = apfPath;
    if (path.size() >= 7 && path.find("archive") != std::string::npos) {
        if (!lf_isArchivePath(path)) {
            gf_logMarked(fmt::format("\"{}\" is no archive path, it has no learned file", apfPath));
            return {};
        }
        replaceFirst(path, "archive", learnedFolder);
        std::replace(path.begin(), path.end(), '/', '\\');
        replaceAll(path, "%20", " ");
        return path;
    }
    if (!path.starts_with(airportsFolder)) return path;
    std::string folder = publisher;
    if (!lf_isFolderName(folder)) {
        gf_logMarked(fmt::format("publisher \"{}\" is no folder name, \"{}\" is used", publisher, unknownPublisher));
        folder = unknownPublisher;
    }
    const std::string thirdparty = folder.empty() ? "thirdparty" : "thirdparty\\" + folder;
    replaceFirst(path, airportsFolder, learnedFolder);
    if (path.find("my_thirdparty2024") != std::string::npos)
        replaceFirst(path, "my_thirdparty2024", thirdparty);
    else if (path.find("my_thirdparty") != std::string::npos)
        replaceFirst(path, "my_thirdparty", thirdparty);
    else if (path.find("my_ORBX") != std::string::npos)
        replaceFirst(path, "my_ORBX", "simaddon");
    return path;
}

void lf_findOverlappingStands(std::vector<ParkPosition>& stands) {
    std::vector<LatLon> positions;
    positions.reserve(stands.size());
    for (const ParkPosition& stand : stands) positions.push_back(stand.position());
    const StandGrid grid(positions);
    std::vector<std::vector<std::uint32_t>> overlapping(stands.size());
    const auto overlaps = [&stands](std::size_t a, std::size_t b) {
        return stands[a].standId != stands[b].standId &&
               stands[a].radius + stands[b].radius > 1.1 * gf_distanceNm(stands[a].position(), stands[b].position());
    };
    // Two stands overlap when their radii sum above 1.1 times their distance, so the larger
    // of the two (the earlier of equal ones) finds the other within 2 / 1.1 of its radius.
    for (std::uint32_t a = 0; a < stands.size(); ++a) {
        for (const std::uint32_t b : grid.near(positions[a], 2 * stands[a].radius / 1.1 * (1 + 1e-9))) {
            if (stands[b].radius > stands[a].radius || (stands[b].radius == stands[a].radius && b <= a)) continue;
            if (overlaps(a, b)) overlapping[a].push_back(b);
            if (overlaps(b, a)) overlapping[b].push_back(a);
        }
    }
    // In stand order, as a walk over all stands would find them.
    for (std::size_t a = 0; a < stands.size(); ++a) {
        std::ranges::sort(overlapping[a]);
        std::vector<std::int32_t>& ids = stands[a].adjacentIds;
        ids.clear();
        ids.reserve(overlapping[a].size());
        for (const std::uint32_t b : overlapping[a]) ids.push_back(stands[b].standId);
    }
}

} // namespace kiv
