/*
 * Turns each airport of a BGL file into either a link to an archived airport file or an airport
 * file generated from the stands read. The reader calls back twice per airport: at its start the
 * publisher is derived from the file name and a link is tried, and once the stands are known their
 * number decides whether a file is generated as well. Several scan tasks run this at once. Linking
 * is therefore serialised by apfLinkMutex, generating by a lock per ICAO code, and a record of the
 * files written so far settles which BGL file wins when several hold the same airport.
 */
#include "airfields/scenery/apf_generation.hpp"

#include "aircraftdata/dbase.hpp"
#include "airfields/airportfiles/apf_locations.hpp"
#include "airfields/scenery/bgl/bgl_file.hpp"
#include "airfields/scenery/publisher.hpp"
#include "airfields/scenery/scan_log.hpp"
#include "core/log.hpp"
#include "core/program_folders.hpp"
#include "core/strings.hpp"
#include "core/text_files.hpp"
#include "platform/files.hpp"
#include "platform/numbers.hpp"

#include <algorithm>
#include <fmt/format.h>
#include <map>
#include <memory>
#include <stdexcept>

namespace kiv {

std::mutex apfLinkMutex;
// Set by a successful link or a generated file, and reset by lf_runAirportsScan before the walks
// begin.
std::atomic<bool> scanProducedApf{false};

namespace {

constexpr std::string_view problemMark = "===> ";
constexpr std::string_view simaddonPublisher = "simaddon";
constexpr std::string_view unknownPublisher = "unknown";

std::string inFolder(std::string_view folder, const std::string& name) { return fmt::format("{}\\{}", folder, name); }

// Writes the link file; a link that could not be written is no link.
bool lf_writeLinkFile(std::string_view folder, const std::string& icao, const std::string& archivePath) {
    const std::string path = inFolder(folder, lf_txtFileName(icao));
    if (gf_writeTextFile(archivePath, path, true)) return true;
    gf_addScanLogLine(fmt::format("{}link file {} could not be written", problemMark, path));
    return false;
}

// The generated file of one airport file path so far in this scan.
struct GeneratedApf {
    std::size_t standCount = 0;
    std::string bglPath;
};

// One lock per ICAO code, so that two tasks never write one airport's files at once while
// different airports are written side by side; and what each generated file holds.
class GeneratedApfs {
public:
    // The map's own mutex is held only for the lookup, not while the caller writes files. The
    // shared pointer keeps the lock alive for its holder even if clear() drops the entry.
    std::shared_ptr<std::mutex> lockFor(const std::string& icao) {
        const std::lock_guard lock(mutex_);
        std::shared_ptr<std::mutex>& entry = locks_[icao];
        if (!entry) entry = std::make_shared<std::mutex>();
        return entry;
    }
    // Call with the ICAO's lock held.
    const GeneratedApf* find(const std::string& path) {
        // The pointer stays valid after this lock is released, because inserting into a std::map
        // does not move other entries. The ICAO's lock keeps other tasks from changing this one.
        const std::lock_guard lock(mutex_);
        const auto it = written_.find(path);
        return it == written_.end() ? nullptr : &it->second;
    }
    void remember(const std::string& path, GeneratedApf apf) {
        const std::lock_guard lock(mutex_);
        written_[path] = std::move(apf);
    }
    // Must not run while tasks are at work, since it would invalidate the pointers find() has
    // handed out.
    void clear() {
        const std::lock_guard lock(mutex_);
        locks_.clear();
        written_.clear();
    }

private:
    std::mutex mutex_;
    std::map<std::string, std::shared_ptr<std::mutex>> locks_;
    std::map<std::string, GeneratedApf> written_;
};

GeneratedApfs generatedApfs;

// Whether a file from `bglPath` with `standCount` stands takes the place of the earlier one.
bool lf_replacesEarlier(const GeneratedApf& earlier, std::size_t standCount, const std::string& bglPath) {
    // More stands win: after a file with 30 stands, one with 31 replaces it and one with 12 does
    // not. On a tie the greater path wins, so the result does not depend on which task comes
    // first.
    if (standCount != earlier.standCount) return standCount > earlier.standCount;
    return bglPath >= earlier.bglPath;
}

std::string lf_generatedLine(const ApfRecord& record) {
    const auto count = static_cast<int>(record.stands.size());
    std::string line = fmt::format("Generated {}: {} position{}", lf_xmlFileName(record.icao), count,
                                   gf_pluralSuffix(count));
    // Helipads are part of the total count as well, and are mentioned only when there is at least
    // one.
    const auto helipads = static_cast<int>(
        std::ranges::count_if(record.stands, [](const ParkPosition& stand) { return stand.heli; }));
    if (helipads > 0) line += fmt::format(", of which {} helipad{}", helipads, gf_pluralSuffix(helipads));
    return line;
}

// The link step's outcome for one airport, between the start of its reading and its stands.
struct AirportLink {
    ApfRecord record;
    bool linked = false;
    // Stays 0 when no link was made, for simaddon links, and when the archive entry's number could
    // not be read.
    std::int32_t archivedCount = 0;
};

void lf_finishAirport(AirportLink& link, BglAirport& airport) {
    ApfRecord& record = link.record;
    record.airport_name = airport.name;
    record.altitude = airport.altitude_ft;
    record.stands.reserve(airport.stands.size());
    for (const BglStand& stand : airport.stands) record.stands.push_back(lf_toParkPosition(stand));
    const auto count = static_cast<std::int32_t>(record.stands.size());
    // With 40 stands archived, a linked airport with 45 is logged and generated besides its link,
    // while one with 40 keeps the link alone. Simaddon airports carry no archived count, so they
    // are left out here and generated only when the link failed.
    const bool moreThanArchived = count > link.archivedCount && record.publisher != simaddonPublisher;
    if (moreThanArchived)
        gf_addScanLogLine(fmt::format("{}{} has {} parkpos while archived one has {}", problemMark, record.icao, count,
                                      link.archivedCount));
    if (!link.linked || moreThanArchived) lf_generateApf(record);
}

} // namespace

std::optional<std::string> lf_simaddonArchivePath(const std::string& icao) {
    if (simaddonAirports.contains(icao)) return fmt::format("archive/{}/{}", simaddonPublisher, lf_xmlFileName(icao));
    gf_addScanLogLine(fmt::format("{} does not exist as simaddon", icao));
    return std::nullopt;
}

bool lf_linkSimaddonApf(const std::string& icao) {
    const std::optional<std::string> path = lf_simaddonArchivePath(icao);
    if (!path || !lf_writeLinkFile(myOrbxFolder, icao, *path)) return false;
    gf_addScanLogLine(fmt::format("{} airport {} linked to {}", simaddonPublisher, icao, *path));
    return true;
}

bool parseNumberAfterPrefix::operator()(const std::string& entry) const {
    if (!entry.starts_with(icao)) return false;
    try {
        // An entry is the code followed directly by its stand count, so "EHAM120" gives 120. The
        // minimum keeps substr from starting beyond the end of a short entry.
        archivedCount = platform::stoi(std::string_view(entry).substr(std::min<std::size_t>(4, entry.size())));
    } catch (const std::exception& e) {
        // An unreadable number is only logged: the entry still counts as a match and the link is
        // made, with the count left as it was.
        gf_logMarked(fmt::format("{} {} {} {}", publisher, icao, entry, e.what()));
    }
    return true;
}

std::optional<std::string> lf_thirdpartyArchivePath(const std::string& publisher, const std::string& icao,
                                                    std::int32_t& archivedCount) {
    std::string folder = publisher;
    // The search resumes behind the three characters just inserted: in "Some Maker" the space at 4
    // becomes "%20" and the search goes on at 7. Only the path uses this form; the table is
    // compared with the plain publisher name.
    for (std::size_t at = folder.find(' '); at != std::string::npos; at = folder.find(' ', at + 3))
        folder.replace(at, 1, "%20");
    const parseNumberAfterPrefix passes{publisher, icao, archivedCount};
    for (const ThirdpartyPublisher& record : thirdpartyAirports) {
        if (record.name != publisher) continue;
        // The search ends at the first matching entry, so that entry's count is the one kept.
        if (std::ranges::any_of(record.airports, passes))
            return fmt::format("archive/thirdparty/{}/{}", folder, lf_xmlFileName(icao));
    }
    gf_addScanLogLine(fmt::format("thirdparty {} {} does not exist", publisher, icao));
    return std::nullopt;
}

bool lf_linkThirdpartyApf(const std::string& publisher, const std::string& icao, std::int32_t& archivedCount) {
    const std::optional<std::string> path = lf_thirdpartyArchivePath(publisher, icao, archivedCount);
    if (!path) return false;
    if (!lf_writeLinkFile(myThirdpartyFolder, icao, *path)) {
        // Without a link there is no archived file to compare with, so the count just read is
        // taken back.
        archivedCount = 0;
        return false;
    }
    gf_addScanLogLine(fmt::format("thirdparty airport {} linked to {}", icao, *path));
    return true;
}

bool lf_linkArchivedApf(ApfRecord& record, const std::string& bglPath, std::int32_t& archivedCount) {
    // Held for the whole link step, so only one task at a time looks up the archive and writes a
    // link file.
    const std::lock_guard lock(apfLinkMutex);
    archivedCount = 0;
    record.BGLpath = bglPath;
    // Kept in the record because lf_generateApf later chooses the output folder by it. An unknown
    // publisher gets no link, which leaves the airport to be generated from its stands.
    record.publisher = gf_publisherFromFileName(bglPath);
    bool linked = false;
    if (record.publisher == simaddonPublisher)
        linked = lf_linkSimaddonApf(record.icao);
    else if (record.publisher != unknownPublisher)
        linked = lf_linkThirdpartyApf(record.publisher, record.icao, archivedCount);
    if (linked) scanProducedApf = true;
    return linked;
}

void lf_generateApf(ApfRecord& record) {
    // An airport without stands leaves no file and does not count as a result of the scan.
    if (record.stands.empty()) return;
    const std::string_view folder = record.publisher == simaddonPublisher ? myOrbxFolder : myThirdpartyFolder;
    const std::string path = inFolder(folder, lf_xmlFileName(record.icao));
    // Declared before the guard so that the mutex outlives it. The lock spans the comparison, the
    // writing and the remembering; otherwise two tasks could both find no earlier file and the
    // poorer one might be written last.
    const std::shared_ptr<std::mutex> icaoLock = generatedApfs.lockFor(record.icao);
    const std::lock_guard lock(*icaoLock);
    if (const GeneratedApf* earlier = generatedApfs.find(path);
        earlier && !lf_replacesEarlier(*earlier, record.stands.size(), record.BGLpath)) {
        gf_addScanLogLine(fmt::format("{} of {} not generated: the one of {} with {} positions stays",
                                      lf_xmlFileName(record.icao), record.BGLpath, earlier->bglPath,
                                      earlier->standCount));
        return;
    }
    gf_addScanLogLine(lf_generatedLine(record));
    std::ranges::sort(record.stands, {}, &ParkPosition::name);
    if (!platform::isDirectory(folder)) platform::createDirectory(folder);
    if (!record.gf_writeApf(path, apfModeGenerated)) {
        gf_addScanLogLine(fmt::format("{}Generating {} did not succeed", problemMark, path));
        return;
    }
    // Remembered only after a successful write, so a failed attempt does not keep a later BGL file
    // with fewer stands from being used.
    generatedApfs.remember(path, {record.stands.size(), record.BGLpath});
    scanProducedApf = true;
}

void gf_forgetGeneratedApfs() { generatedApfs.clear(); }

ParkPosition lf_toParkPosition(const BglStand& stand) {
    return ParkPosition(stand.name, {}, stand.lat, stand.lon, stand.heading_rad, stand.radius_m, stand.cargo,
                        stand.ramp, stand.heli);
}

void lf_scanBglFile(const std::string& bglPath) {
    AirportLink link;
    BglAirportHandlers handlers;
    handlers.begins = [&link, &bglPath](const std::string& ident) {
        // A BGL file can hold several airports, so each one starts from a fresh link; the count or
        // publisher of the one before would otherwise decide its outcome.
        link = AirportLink{};
        link.record.icao = ident;
        link.linked = lf_linkArchivedApf(link.record, bglPath, link.archivedCount);
    };
    // Both handlers work on the local link by reference, so they must not be called after this
    // function has returned.
    handlers.read = [&link](BglAirport& airport) { lf_finishAirport(link, airport); };
    lf_toParkingPositions(bglPath, handlers);
}

} // namespace kiv
