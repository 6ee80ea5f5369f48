#include "airfields/airportfiles/apf_locations.hpp"

#include "airfields/parking/stand_index.hpp"
#include "core/background_job.hpp"
#include "core/downloader.hpp"
#include "core/log.hpp"
#include "core/program_folders.hpp"
#include "core/text_files.hpp"
#include "core/transfer_target.hpp"
#include "platform/files.hpp"

#include <algorithm>
#include <cctype>
#include <limits>
#include <map>
#include <optional>

#include <fmt/format.h>

namespace kiv {

namespace {

constexpr std::string_view archivePrefix = "archive/";
constexpr std::string_view unknownPublisher = "unknown";

// The probe runs on a thread of its own, so that a slow or stalled server never holds the
// main loop. Its answer is true (the file came), false (404 or 410: not on the server) or
// empty (the transfer failed: refused, timed out, a server error, stopped), which tells
// nothing about the file. Definite answers are remembered by airport, so that a check
// comparing two neighbouring airports has both. All of it belongs to the main loop.
BackgroundJob<std::optional<bool>> stockProbeJob;
std::string probedIcao; // the airport the running or finished probe asks about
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
std::optional<bool> probeServer(const std::string& icao, const std::atomic<bool>& stop) {
    TransferTarget localFile(lf_xmlFileName(icao));
    const std::optional<bool> found = gf_fetchStockApf(icao, localFile.path(), stop);
    localFile.remove();
    return found;
}

// The probe that has ended, once: the airport it asked about and its answer, of which a
// definite one is remembered. Nothing while it runs or when none was started.
std::optional<std::pair<std::string, std::optional<bool>>> takeStockProbeAnswer() {
    if (!stockProbeJob.finished()) return std::nullopt;
    std::optional<bool> found;
    try {
        found = stockProbeJob.takeResult().value_or(std::nullopt);
    } catch (const std::exception& e) {
        gf_logMarked(fmt::format("{}: {}", "lf_existsStockApfOnServer", e.what()));
    }
    if (found) knownStockFiles[probedIcao] = *found;
    return std::pair{probedIcao, found};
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
    Downloader downloader;
    downloader.stopWhen(stop);
    downloader.expectSmallFile();
    downloader.takeMissingFileAsAnswer();
    if (downloader.download(url, localFile, false)) return true;
    if (downloader.serverHasNoSuchFile()) return false;
    return std::nullopt;
}

std::optional<bool> lf_existsStockApfOnServer(const std::string& icao, bool transferJustFailed) {
    const auto taken = takeStockProbeAnswer();
    if (const auto known = knownStockFiles.find(icao); known != knownStockFiles.end()) return known->second;
    // A failed transfer counts as no file for the question it answers; the next question
    // asks the server again, so that a brief outage does not end parking for the session.
    if (transferJustFailed || (taken && taken->first == icao)) return false;
    if (!stockProbeJob.busy()) {
        probedIcao = icao;
        stockProbeJob.start([icao](const std::atomic<bool>& stop) { return probeServer(icao, stop); });
    }
    return std::nullopt;
}

bool gf_stockProbeRunning() { return stockProbeJob.running(); }

void gf_stopStockProbe() { stockProbeJob.stop(); }

void gf_rememberStockApf(const std::string& icao, bool found) { knownStockFiles[icao] = found; }

void gf_forgetStockProbe() {
    stockProbeJob.stopAndJoin();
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

std::optional<std::string> gf_findApf(const std::string& icao) {
    if (std::optional<std::string> local = gf_findLocalApf(icao)) return local;
    const std::optional<bool> onServer = lf_existsStockApfOnServer(icao);
    if (!onServer) return std::nullopt;
    return *onServer ? stockArchivePath(icao) : std::string();
}

std::optional<bool> gf_isApfAvailable(const std::string& icao, bool stockTransferJustFailed) {
    for (const std::string_view folder : {myThirdpartyFolder, myOrbxFolder})
        for (const std::string& name : {lf_xmlFileName(icao), lf_txtFileName(icao)})
            if (platform::exists(join(folder, name))) return true;
    return lf_existsStockApfOnServer(icao, stockTransferJustFailed);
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

namespace {

// A file may put any number of stands on one spot or give them any radius (a hand-edited
// learned file, a broken download): every stand would then overlap every other, and the
// lists would grow with the square of the stands. So the search is bounded per stand: it
// looks at the grid cells around a stand, nearest first, and at no more than
// `lookedAtPerCell` stands of a cell (those next to it in the list) and `lookedAtPerStand`
// cells and stands in all, reaches no further than `reachCap_nm`, and keeps the nearest
// `neighboursKept` of the overlapping stands it finds. A real stand overlaps a handful of
// others within a few dozen metres, and a cell holds a few dozen stands at most, far inside
// every bound, so a real airport keeps all of them.
constexpr std::size_t neighboursKept = 32;
constexpr std::size_t lookedAtPerCell = 128;
constexpr std::size_t lookedAtPerStand = 1024;
constexpr double reachCap_nm = 0.5;

struct Overlapping {
    double distance_nm;
    std::uint32_t apart; // places apart in the list
    std::uint32_t index;
    auto operator<=>(const Overlapping&) const = default;
};

// The stands that stand `a` keeps as neighbours, as indices, ascending: of the stands it
// overlaps the nearest, and of equally near ones those nearest to it in the list.
std::vector<std::uint32_t> keptNeighbours(const std::vector<ParkPosition>& stands, const StandGrid& grid,
                                          std::uint32_t a, double reach_nm) {
    std::vector<Overlapping> found;
    for (const std::uint32_t b :
         grid.nearestFirst(stands[a].position(), reach_nm, a, lookedAtPerCell, lookedAtPerStand)) {
        // Two stands overlap when their radii sum above 1.1 times their distance.
        const double distance_nm = gf_distanceNm(stands[a].position(), stands[b].position());
        if (stands[a].standId != stands[b].standId && stands[a].radius + stands[b].radius > 1.1 * distance_nm)
            found.push_back({distance_nm, a > b ? a - b : b - a, b});
    }
    if (found.size() > neighboursKept) {
        std::nth_element(found.begin(), found.begin() + neighboursKept, found.end());
        found.resize(neighboursKept);
    }
    std::vector<std::uint32_t> kept;
    kept.reserve(found.size());
    for (const Overlapping& b : found) kept.push_back(b.index);
    std::ranges::sort(kept);
    return kept;
}

} // namespace

void lf_findOverlappingStands(std::vector<ParkPosition>& stands) {
    std::vector<LatLon> positions;
    positions.reserve(stands.size());
    double largestRadius = -std::numeric_limits<double>::infinity();
    for (const ParkPosition& stand : stands) {
        positions.push_back(stand.position());
        if (stand.radius > largestRadius) largestRadius = stand.radius;
    }
    const StandGrid grid(positions);
    // A stand overlaps another only within their radii summed over 1.1, so within this
    // stand's radius and the largest one.
    std::vector<std::vector<std::uint32_t>> kept(stands.size());
    for (std::uint32_t a = 0; a < stands.size(); ++a) {
        const double reach_nm = std::min((stands[a].radius + largestRadius) / 1.1 * (1 + 1e-9), reachCap_nm);
        if (reach_nm >= 0) kept[a] = keptNeighbours(stands, grid, a, reach_nm);
    }
    // Two stands are neighbours when each keeps the other, so that either one blocks the
    // other; in stand order, as a walk over all stands would find them.
    for (std::uint32_t a = 0; a < stands.size(); ++a) {
        std::vector<std::int32_t>& ids = stands[a].adjacentIds;
        ids.clear();
        for (const std::uint32_t b : kept[a])
            if (std::ranges::binary_search(kept[b], a)) ids.push_back(stands[b].standId);
    }
}

} // namespace kiv
