#include "aircraftdata/livery_walk.hpp"

#include "aircraftdata/aircraft_cfg.hpp"
#include "aircraftdata/aircraft_cfg_parts.hpp"
#include "aircraftdata/scan_file_capture.hpp"
#include "core/log.hpp"
#include "core/program_folders.hpp"
#include "core/worker_slots.hpp"
#include "platform/files.hpp"
#include "platform/folder_tree.hpp"
#include "platform/path.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <deque>
#include <exception>
#include <fmt/format.h>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace kiv {

namespace {

// A walk does not descend into a folder whose path holds this text (airport sceneries).
constexpr std::string_view noDescentMark = "airport";
constexpr std::size_t maxDescentPathLength = 249;

// The files of the previous scan, deleted in this order before the folder output\errors.
constexpr std::array<std::string_view, 9> previousScanFiles = {
    noFltsimFile,       liveriesScannedFile, liveriesSkippedOnPriorityFile,
    inlineRegcodesFile, invalidAirlinesFile, invalidModelsFile,
    modelFixesFile,     invalidCfgFilesFile, incompleteSectionsFile,
};

bool lf_isConfigurationFile(std::string_view name) {
    if (!platform::equalsIgnoringCase(platform::fileExtension(name), ".cfg")) return false;
    const std::string stem = platform::fileStem(name);
    return platform::equalsIgnoringCase(stem, "aircraft") || platform::equalsIgnoringCase(stem, "sim");
}

bool lf_isIvaoPath(std::string_view path) {
    return path.find("ivao_x-csl") != std::string_view::npos ||
           path.find("IVAO_MTL") != std::string_view::npos;
}

// No descent below "airport" and into overlong paths.
bool lf_descends(const std::string& path) {
    return path.find(noDescentMark) == std::string::npos && lf_characterCount(path) <= maxDescentPathLength;
}

// What the parsing of one configuration file gave, held until the merge.
struct FileFindings {
    std::size_t entry = 0;
    std::unique_ptr<ScanFileCapture> capture;
    Liveries liveries;
    std::optional<std::string> failure; // what the parsing raised
};

// What a walk thread found in one folder, by entry.
struct FolderFindings : platform::TreeFolderWork {
    std::vector<FileFindings> files;
    std::vector<std::pair<std::size_t, std::string>> entryErrors; // log lines
};

// The entry's type; the listing could not tell: asked again, so that an error other than a
// missing entry is raised.
platform::FileType lf_entryType(const platform::TreeFolder& folder, std::size_t index) {
    const platform::TreeEntry& entry = folder.entries()[index];
    if (entry.type != platform::FileType::other) return entry.type;
    return platform::fileType(folder.entryPath(index));
}

FileFindings lf_parseListedFile(std::int32_t priority, const platform::TreeFolder& folder, std::size_t index) {
    FileFindings findings;
    findings.entry = index;
    findings.capture = std::make_unique<ScanFileCapture>();
    const std::string path = folder.entryPath(index);
    const bool ivao = lf_isIvaoPath(path);
    try {
        try {
            findings.liveries = lf_liveriesOfListedFile(priority, folder, index, ivao);
        } catch (const std::exception& e) {
            if (!ivao) gf_log(fmt::format("exception in lf_searchLiveriesinFile {}: {}", path, e.what()));
            throw;
        }
    } catch (const std::exception& e) {
        findings.failure = e.what();
    } catch (...) {
        findings.failure = "unknown exception";
    }
    findings.capture->stop();
    return findings;
}

// Runs on a walk thread for every listed folder: parses its configuration files.
void lf_visitFolder(std::int32_t priority, platform::TreeFolder& folder) {
    auto findings = std::make_unique<FolderFindings>();
    for (std::size_t index = 0; index < folder.entries().size(); ++index) {
        platform::FileType type = platform::FileType::other;
        try {
            type = lf_entryType(folder, index);
        } catch (const std::exception& e) {
            findings->entryErrors.emplace_back(
                index, fmt::format("liveries search in {} aborted, cause: {}", folder.entryPath(index), e.what()));
            continue;
        }
        if (type == platform::FileType::regular && lf_isConfigurationFile(folder.entries()[index].name))
            findings->files.push_back(lf_parseListedFile(priority, folder, index));
    }
    folder.work = std::move(findings);
}

// Hands what the threads found over in the order of a walk that starts one task per file
// and keeps at most `limit` of them uncollected: each file's reports and titles when the
// walk reaches it, its liveries (or its failure) when it is collected; the files not yet
// collected when a folder cannot be read are dropped.
class WalkMerge {
public:
    explicit WalkMerge(std::size_t limit) : limit_(limit) {}

    void folder(const platform::TreeFolder& folder) {
        auto& findings = static_cast<FolderFindings&>(*folder.work);
        auto file = findings.files.begin();
        auto error = findings.entryErrors.begin();
        for (std::size_t index = 0; index < folder.entries().size(); ++index) {
            if (error != findings.entryErrors.end() && error->first == index) gf_logMarked((error++)->second);
            if (file != findings.files.end() && file->entry == index) start(*file++);
            if (pending_.size() > limit_) collectOldest("inner");
            if (const platform::TreeFolder* child = folder.child(index)) {
                child->checkListed();
                this->folder(*child);
            }
        }
    }

    void finish() {
        while (!pending_.empty()) collectOldest("outer");
    }

private:
    void start(FileFindings& file) {
        file.capture->handOver(file.failure ? nullptr : &file.liveries);
        pending_.push_back(&file);
    }

    void collectOldest(std::string_view where) {
        FileFindings& oldest = *pending_.front();
        pending_.pop_front();
        if (oldest.failure)
            gf_logMarked(fmt::format("liveries search aborted, futs {}, {}", where, *oldest.failure));
        else
            scannedLiveries.splice(scannedLiveries.end(), oldest.liveries);
    }

    std::size_t limit_;
    std::deque<FileFindings*> pending_;
};

std::size_t lf_workerLimit() {
    return static_cast<std::size_t>(std::max(1, scanWorkerLimit.load()));
}

// The worker slots of the walk's threads, one each, held while the walk runs.
class WalkSlots {
public:
    explicit WalkSlots(std::size_t count) {
        for (; taken_ < count; ++taken_) gf_waitForWorkerSlot();
    }
    ~WalkSlots() {
        for (; taken_ > 0; --taken_) gf_releaseWorkerSlot();
    }
    WalkSlots(const WalkSlots&) = delete;
    WalkSlots& operator=(const WalkSlots&) = delete;

private:
    std::size_t taken_ = 0;
};

} // namespace

void lf_searchLiveriesinFolder(std::int32_t priority, const std::string& folder) {
    const std::size_t limit = lf_workerLimit();
    try {
        const WalkSlots slots(limit);
        const platform::FolderTree tree(folder, limit, lf_descends,
                                        [priority](platform::TreeFolder& listed) { lf_visitFolder(priority, listed); });
        WalkMerge merge(limit);
        merge.folder(tree.root());
        merge.finish();
    } catch (const std::exception& e) {
        gf_logMarked(fmt::format("liveries search in folder {} aborted because of iterator problem: {}",
                                 folder, e.what()));
    }
}

void lf_removeScanReports() {
    try {
        for (const std::string_view file : previousScanFiles)
            if (platform::exists(file)) platform::remove(file);
        if (platform::exists(outputErrorsFolder)) platform::remove(outputErrorsFolder);
    } catch (const std::exception& e) {
        gf_log(fmt::format("problems with removing previous files: {}", e.what()));
    }
}

} // namespace kiv
