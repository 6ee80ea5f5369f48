#include "airfields/scenery/addon_folder_walk.hpp"

#include "airfields/scenery/bgl/bgl_file.hpp"
#include "airfields/scenery/scan_log.hpp"
#include "airfields/scenery/scenery_paths.hpp"
#include "shared/exit_request.hpp"
#include "core/worker_slots.hpp"
#include "platform/files.hpp"
#include "platform/path.hpp"

#include <algorithm>
#include <deque>
#include <exception>
#include <fmt/format.h>
#include <future>
#include <thread>

namespace kiv {

namespace {

constexpr std::string_view problemMark = "===> ";

// The futures of the tasks one walk started and has not collected yet, oldest first. When
// the list goes, it waits for every task left, so that no task outlives its walk.
class TaskFutures {
public:
    TaskFutures() = default;
    ~TaskFutures() {
        for (std::future<void>& future : futures_)
            if (future.valid()) future.wait();
    }
    TaskFutures(const TaskFutures&) = delete;
    TaskFutures& operator=(const TaskFutures&) = delete;

    void push(std::future<void> future) { futures_.push_back(std::move(future)); }
    std::size_t size() const { return futures_.size(); }
    bool empty() const { return futures_.empty(); }

    // Waits for the oldest task; its failure, if any, is raised here.
    void collectOldest() {
        std::future<void> oldest = std::move(futures_.front());
        futures_.pop_front();
        oldest.get();
    }

private:
    std::deque<std::future<void>> futures_;
};

// Gives the task's worker slot back when the task ends, however it ends.
struct SlotRelease {
    SlotRelease() = default;
    ~SlotRelease() { gf_releaseWorkerSlot(); }
    SlotRelease(const SlotRelease&) = delete;
    SlotRelease& operator=(const SlotRelease&) = delete;
};

std::size_t lf_workerLimit() { return static_cast<std::size_t>(std::max(1, scanWorkerLimit.load())); }

// Cheap tests first; the section test opens the file.
bool lf_isCandidate(const std::string& path) {
    return lf_hasBglExtension(platform::fileExtension(path)) && path.find("statics") == std::string::npos &&
           path.find("_heliports") == std::string::npos && lf_bglHasAirportSection(path);
}

void lf_startTask(const BglScanTask& task, const std::string& path, TaskFutures& futures) {
    gf_waitForWorkerSlot();
    SlotUntilStarted slot;
    std::packaged_task<void()> work([task, path] {
        const SlotRelease release;
        task(path);
    });
    futures.push(work.get_future());
    std::thread(std::move(work)).detach();
    slot.started();
}

// Waits for the oldest task while more futures are held than tasks may run.
void lf_collectWhileOverLimit(TaskFutures& futures, const std::string& entryPath) {
    while (futures.size() > lf_workerLimit()) {
        try {
            futures.collectOldest();
        } catch (const std::exception& e) {
            gf_addScanLogLine(fmt::format("{} airports search aborted, futs inner, \n{}\n{}\n{}", problemMark, e.what(),
                                          futures.size(), entryPath));
        }
    }
}

void lf_collectAll(TaskFutures& futures, const std::string& folder) {
    while (!futures.empty()) {
        try {
            futures.collectOldest();
        } catch (const std::exception& e) {
            gf_addScanLogLine(
                fmt::format("{} airports search in {} aborted, futs outer error: {}", problemMark, folder, e.what()));
        }
    }
}

// One entry of the walk; false when a stop request ends the walk.
bool lf_examineEntry(platform::TreeWalk& walk, const platform::FolderEntry& entry, const BglScanTask& task,
                     TaskFutures& futures) {
    if (lf_isInStockScenery(entry.path)) {
        walk.skipChildren();
        return true;
    }
    platform::FileType type = entry.type;
    // The listing could not tell: ask again, so that an error other than a missing entry is raised.
    if (type == platform::FileType::other) type = platform::fileType(entry.path);
    if (type != platform::FileType::regular || !lf_isCandidate(entry.path)) return true;
    if (gf_exitRequested()) return false;
    lf_startTask(task, entry.path, futures);
    return true;
}

} // namespace

void lf_scanAddonFolder(const std::string& folder, const BglScanTask& task) {
    gf_addScanLogLine("Scanning for addon airports in " + folder);
    TaskFutures futures;
    try {
        platform::TreeWalk walk(folder);
        platform::FolderEntry entry;
        bool going = true;
        while (going && walk.next(entry)) {
            try {
                going = lf_examineEntry(walk, entry, task, futures);
            } catch (const std::exception& e) {
                gf_addScanLogLine(fmt::format("{} airports search in folder {} aborted, cause: {}", problemMark, folder,
                                              e.what()));
            }
            lf_collectWhileOverLimit(futures, entry.path);
        }
    } catch (const std::exception& e) {
        gf_addScanLogLine(fmt::format("{} airports search in folder {} aborted because of iterator problem: {}",
                                      problemMark, folder, e.what()));
    }
    // However the walk ended, the tasks it started are awaited and their failures reported.
    lf_collectAll(futures, folder);
}

} // namespace kiv
