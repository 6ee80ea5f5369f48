#include "aircraftdata/livery_walk.hpp"

#include "aircraftdata/aircraft_cfg.hpp"
#include "aircraftdata/aircraft_cfg_parts.hpp"
#include "core/log.hpp"
#include "core/program_folders.hpp"
#include "core/worker_slots.hpp"
#include "platform/files.hpp"
#include "platform/path.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <deque>
#include <exception>
#include <fmt/format.h>
#include <future>
#include <thread>

namespace kiv {

namespace {

// A walk does not descend into a folder whose path holds this text (airport sceneries).
constexpr std::string_view noDescentMark = "airport";
constexpr std::size_t maxDescentPathLength = 249;

using ScanTask = std::packaged_task<Liveries(std::int32_t, const std::string&)>;

// The files of the previous scan, deleted in this order before the folder output\errors.
constexpr std::array<std::string_view, 9> previousScanFiles = {
    noFltsimFile,       liveriesScannedFile, liveriesSkippedOnPriorityFile,
    inlineRegcodesFile, invalidAirlinesFile, invalidModelsFile,
    modelFixesFile,     invalidCfgFilesFile, incompleteSectionsFile,
};

// The futures of the tasks one walk started and has not collected yet, oldest first. When
// the list goes, it waits for every task left and drops its result, so that no task of the
// walk outlives it.
class ScanFutures {
public:
    ScanFutures() = default;
    ~ScanFutures() { dropAll(); }
    ScanFutures(const ScanFutures&) = delete;
    ScanFutures& operator=(const ScanFutures&) = delete;

    void push(std::future<Liveries> future) { futures_.push_back(std::move(future)); }
    std::size_t size() const { return futures_.size(); }

    // Waits for the oldest task and moves its liveries to the end of scannedLiveries; a
    // task that failed is logged ("inner" while walking, "outer" at the end).
    void collectOldest(std::string_view where) {
        std::future<Liveries> oldest = std::move(futures_.front());
        futures_.pop_front();
        try {
            Liveries liveries = oldest.get();
            scannedLiveries.splice(scannedLiveries.end(), liveries);
        } catch (const std::exception& e) {
            gf_logMarked(fmt::format("liveries search aborted, futs {}, {}", where, e.what()));
        }
    }

    // Waits for every task left and drops the results.
    void dropAll() {
        for (std::future<Liveries>& future : futures_)
            if (future.valid()) future.wait();
        futures_.clear();
    }

private:
    std::deque<std::future<Liveries>> futures_;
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

// Starts the task of one configuration file on a detached thread once a worker slot is
// free; the task gives the slot back. A thread that cannot be started leaves a future
// without a task behind it, which reports a broken promise when it is collected.
void lf_startTask(std::int32_t priority, const std::string& path, ScanFutures& futures) {
    gf_waitForWorkerSlot();
    SlotUntilStarted slot;
    ScanTask task(lf_isIvaoPath(path) ? lf_searchIvaoLiveriesinFile : lf_searchLiveriesinFile);
    futures.push(task.get_future());
    std::thread(std::move(task), priority, path).detach();
    slot.started();
}

// Steps for one entry of the walk: no descent below "airport" and overlong paths; a task
// for every regular file named aircraft.cfg or sim.cfg (any case).
void lf_examineEntry(std::int32_t priority, platform::TreeWalk& walk, const platform::FolderEntry& entry,
                     ScanFutures& futures) {
    if (entry.path.find(noDescentMark) != std::string::npos ||
        lf_characterCount(entry.path) > maxDescentPathLength)
        walk.skipChildren();
    platform::FileType type = entry.type;
    // The listing could not tell: ask again, so that an error other than a missing entry is raised.
    if (type == platform::FileType::other) type = platform::fileType(entry.path);
    if (type != platform::FileType::regular || !lf_isConfigurationFile(entry.name)) return;
    lf_startTask(priority, entry.path, futures);
}

std::size_t lf_workerLimit() {
    return static_cast<std::size_t>(std::max(1, scanWorkerLimit.load()));
}

} // namespace

void lf_searchLiveriesinFolder(std::int32_t priority, const std::string& folder) {
    ScanFutures futures;
    try {
        platform::TreeWalk walk(folder);
        platform::FolderEntry entry;
        while (walk.next(entry)) {
            try {
                lf_examineEntry(priority, walk, entry, futures);
            } catch (const std::exception& e) {
                gf_logMarked(fmt::format("liveries search in {} aborted, cause: {}", entry.path, e.what()));
            }
            if (futures.size() > lf_workerLimit()) futures.collectOldest("inner");
        }
    } catch (const std::exception& e) {
        gf_logMarked(fmt::format("liveries search in folder {} aborted because of iterator problem: {}",
                                 folder, e.what()));
        futures.dropAll();
        return;
    }
    while (futures.size() > 0)
        futures.collectOldest("outer");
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
