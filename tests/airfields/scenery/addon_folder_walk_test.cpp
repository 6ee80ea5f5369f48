// The walk of an add-on scenery folder: which files get a scan task, the worker limit,
// failing tasks, a folder that cannot be read and a stop request.

#include "airfields/scenery/addon_folder_walk.hpp"
#include "airfields/scenery/scan_log.hpp"
#include "airfields/scenery/scenery_paths.hpp"
#include "shared/exit_request.hpp"
#include "core/parameters/parameter_table.hpp"
#include "app/install_detection.hpp"
#include "core/sim_install.hpp"
#include "core/worker_slots.hpp"
#include "platform/files.hpp"
#include "support/bgl_builder.hpp"
#include "support/program_sandbox.hpp"
#include "support/unreadable_folder.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace kiv {
namespace {

using Lines = std::vector<std::string>;
using namespace std::chrono_literals;

// The paths the tasks were given, from any thread, and how many ran at once.
class TaskRecorder {
public:
    // The returned task keeps a pointer to this recorder, which therefore has to outlive the walk.
    // The pause holds a task open so that others can overlap with it.
    BglScanTask task(std::chrono::milliseconds pause = 0ms) {
        return [this, pause](const std::string& path) {
            const int now = ++running_;
            // Raises the maximum without a lock. A failed exchange reloads the value another
            // thread has stored, so the loop ends as soon as the stored maximum is no smaller than
            // this task's count.
            int most = most_.load();
            while (now > most && !most_.compare_exchange_weak(most, now)) {}
            std::this_thread::sleep_for(pause);
            {
                std::lock_guard lock(mutex_);
                // Recorded before the possible throw, so a failing task still counts among the
                // paths.
                paths_.push_back(path);
            }
            // Counted down before the throw; otherwise a failed task would count as running for
            // good and raise later maxima.
            --running_;
            if (failOn_ && path.find(failOn_) != std::string::npos) throw std::runtime_error("cannot read " + path);
        };
    }
    // Returns a sorted copy, since the order in which the tasks end varies from run to run.
    Lines paths() {
        std::lock_guard lock(mutex_);
        Lines sorted = paths_;
        std::ranges::sort(sorted);
        return sorted;
    }
    int most() const { return most_; }
    // A part of the path whose task shall throw; null lets all tasks succeed. The tasks read it
    // without a lock, so set it before the walk starts.
    const char* failOn_ = nullptr;

private:
    std::mutex mutex_;
    Lines paths_;
    std::atomic<int> running_{0};
    std::atomic<int> most_{0};
};

// Sets the program-wide state the walk reads, namely log, install path and worker limit, and
// undoes what would reach later tests. The stock airports path is derived from the install path,
// so it is set again after each change.
class AddonFolderWalk : public ::testing::Test {
protected:
    AddonFolderWalk() {
        scanLog.clear();
        SIM_INSTALL_PATH.setCurrent("C:\\Program Files\\Lockheed Martin\\Prepar3D v5\\");
        lf_setStockAirportsPath();
        scanWorkerLimit = 8;
    }
    ~AddonFolderWalk() override {
        // The stop test sets this flag, and it would otherwise stay set for the walks of later
        // tests.
        exitInProgress = false;
        SIM_INSTALL_PATH.setCurrent("");
        lf_setStockAirportsPath();
    }
    void writeAirport(const std::string& path) {
        box_.writeFile(path, test::bglAirportFile({test::bglAirportRecord("EDDF", false, 0, {})}));
    }
    // Keeps only the lines that report a problem, so the "Scanning for addon airports" line of
    // each walk does not count.
    static Lines problems() {
        std::lock_guard lock(scanLogMutex);
        Lines lines;
        for (const std::string& line : scanLog)
            if (line.starts_with("===> ")) lines.push_back(line);
        return lines;
    }

    test::ProgramSandbox box_;
};

TEST_F(AddonFolderWalk, OnlyBglFilesWithAirportsOutsideStaticsAndHeliportsGetATask) {
    // Letter case matters here: .bgl and .BGL pass but .Bgl does not, and "statics" shuts out a
    // path while "Statics" does not. The word also counts within a file name, as in
    // my_statics.bgl.
    for (const char* path : {"D:\\Addons\\A\\scenery\\a.bgl", "D:\\Addons\\A\\scenery\\b.BGL",
                             "D:\\Addons\\A\\scenery\\c.Bgl", "D:\\Addons\\A\\statics\\d.bgl",
                             "D:\\Addons\\A\\scenery\\my_statics.bgl", "D:\\Addons\\B_heliports\\e.bgl",
                             "D:\\Addons\\A\\scenery\\f.bgl.txt", "D:\\Addons\\Statics\\g.bgl",
                             "D:\\Addons\\Z\\Prepar3D v5\\Scenery\\h.bgl"})
        writeAirport(path);
    // Has the right extension and folder but no airport record, so it is the content that keeps it
    // from getting a task.
    box_.writeFile("D:\\Addons\\A\\scenery\\objects.bgl", test::bglFile({{101, 1, std::string(64, '\0')}}));
    // A folder inside the stock airport scenery is not entered, even below an add-on folder.
    writeAirport("C:\\Program Files\\Lockheed Martin\\Prepar3D v5\\Scenery\\0501\\scenery\\i.bgl");
    // Gets no task either, since its path begins with the text of the stock path, which ends in
    // "Scenery". "Addon Scenery" does not begin that way and is walked.
    writeAirport("C:\\Program Files\\Lockheed Martin\\Prepar3D v5\\SceneryAddons\\j.bgl");
    writeAirport("C:\\Program Files\\Lockheed Martin\\Prepar3D v5\\Addon Scenery\\k.bgl");
    TaskRecorder recorder;
    lf_scanAddonFolder("D:\\Addons", recorder.task());
    lf_scanAddonFolder("C:\\Program Files\\Lockheed Martin\\Prepar3D v5", recorder.task());
    EXPECT_EQ(recorder.paths(),
              (Lines{"C:\\Program Files\\Lockheed Martin\\Prepar3D v5\\Addon Scenery\\k.bgl",
                     "D:\\Addons\\A\\scenery\\a.bgl", "D:\\Addons\\A\\scenery\\b.BGL", "D:\\Addons\\Statics\\g.bgl",
                     "D:\\Addons\\Z\\Prepar3D v5\\Scenery\\h.bgl"}));
    EXPECT_EQ(scanLog, (Lines{"Scanning for addon airports in D:\\Addons",
                              "Scanning for addon airports in C:\\Program Files\\Lockheed Martin\\Prepar3D v5"}));
    // Each worker slot must have been given back when the walk returns, or later walks would have
    // fewer.
    EXPECT_EQ(runningScanWorkers.load(), 0);
}

TEST_F(AddonFolderWalk, NoMoreTasksRunThanTheWorkerLimit) {
    for (int i = 0; i < 10; ++i) writeAirport("D:\\Many\\f" + std::to_string(i) + ".bgl");
    scanWorkerLimit = 4;
    TaskRecorder recorder;
    // The 30 ms keep tasks alive while the walk goes on, so that the limit of 4 is really reached
    // for with 10 files.
    lf_scanAddonFolder("D:\\Many", recorder.task(30ms));
    EXPECT_EQ(recorder.paths().size(), 10u);
    EXPECT_LE(recorder.most(), 4);
    // The lower bound is loose on purpose: a slow machine may not get four tasks to overlap, but a
    // walk that runs them one after another must fail.
    EXPECT_GE(recorder.most(), 2);
    EXPECT_EQ(runningScanWorkers.load(), 0);
}

TEST_F(AddonFolderWalk, AFailingTaskIsReportedOnceAndTheOthersRun) {
    for (const char* name : {"a", "b", "c", "d", "e", "f"}) writeAirport(std::string("D:\\Fail\\") + name + ".bgl");
    // The limit decides where the error comes to light. With one slot the walk has to wait for b
    // before it can start c, and the message names c as the file at hand. With eight slots the six
    // files all start without waiting, and the error appears only when the tasks are collected at
    // the end.
    for (const auto& [limit, line] :
         {std::pair{1, "===>  airports search aborted, futs inner, \ncannot read D:\\Fail\\b.bgl\n1\nD:\\Fail\\c.bgl"},
          std::pair{8, "===>  airports search in D:\\Fail aborted, futs outer error: cannot read D:\\Fail\\b.bgl"}}) {
        // The log has to be emptied for each limit, because the check expects exactly one problem
        // line.
        scanLog.clear();
        scanWorkerLimit = limit;
        TaskRecorder recorder;
        recorder.failOn_ = "b.bgl";
        lf_scanAddonFolder("D:\\Fail", recorder.task());
        EXPECT_EQ(recorder.paths().size(), 6u);
        EXPECT_EQ(problems(), Lines{line}) << limit;
    }
}

// A folder that cannot be read ends the walk; the tasks already started are still awaited.
TEST_F(AddonFolderWalk, AnUnreadableFolderEndsTheWalkAfterItsTasksEnded) {
    for (int i = 0; i < 6; ++i) writeAirport("D:\\Walk\\A\\f" + std::to_string(i) + ".bgl");
    std::filesystem::create_directories(platform::nativePath("D:\\Walk\\B_locked"));
    writeAirport("D:\\Walk\\C\\late.bgl");
    test::UnreadableFolder locked(platform::nativePath("D:\\Walk\\B_locked"));
    if (!locked.locked()) GTEST_SKIP() << "this machine lets the test read every folder";
    TaskRecorder recorder;
    // The six tasks fit under the limit of 8 and, at 150 ms each, are likely still running when
    // the walk meets the locked folder. A walk that returned without waiting would show fewer than
    // six paths.
    lf_scanAddonFolder("D:\\Walk", recorder.task(150ms));
    EXPECT_EQ(recorder.paths().size(), 6u) << "every started task ended before the walk returned";
    EXPECT_EQ(runningScanWorkers.load(), 0);
    const Lines lines = problems();
    ASSERT_EQ(lines.size(), 1u);
    // Only the beginning is compared, as the rest is the system's own error text.
    EXPECT_TRUE(lines[0].starts_with("===>  airports search in folder D:\\Walk aborted because of iterator problem: "))
        << lines[0];
}

TEST_F(AddonFolderWalk, AStopRequestStartsNoFurtherTask) {
    for (int i = 0; i < 8; ++i) writeAirport("D:\\Stop\\f" + std::to_string(i) + ".bgl");
    scanWorkerLimit = 2;
    TaskRecorder recorder;
    const BglScanTask recording = recorder.task(50ms);
    // The flag is set before the 50 ms pause, so the walk can see the stop request while the first
    // task still holds its slot.
    lf_scanAddonFolder("D:\\Stop", [&recording](const std::string& path) {
        exitInProgress = true;
        recording(path);
    });
    // The third candidate may have been looked at before the first task set the flag; the
    // fourth waited for a slot that only a started task frees.
    EXPECT_GE(recorder.paths().size(), 1u);
    EXPECT_LE(recorder.paths().size(), 3u);
    EXPECT_EQ(runningScanWorkers.load(), 0);
}

// Covers names that differ by little: 0307 is stock and 0303 is not, and a relative path such as
// Scenery\BASE counts too. For extensions the dot is required, and a trailing space or mixed case
// is refused.
TEST(SceneryPaths, StockFoldersAndBglExtensions) {
    const struct {
        const char* path;
        bool stock;
    } cases[] = {{"C:\\P3D\\Scenery\\World\\", true},   {"C:\\P3D\\scenery\\world\\", false},
                 {"C:\\P3D\\Scenery\\0303", false},     {"C:\\P3D\\Scenery\\0307", true},
                 {"C:\\P3D\\Scenery\\Cities\\Rio", true}, {"D:\\cities\\x", true},
                 {"D:\\CITIES", true},                  {"D:\\Bathymetry", true},
                 {"D:\\Addon Scenery\\EDDF", false},    {"Scenery\\BASE", true}};
    for (const auto& c : cases) EXPECT_EQ(lf_isStockSceneryPath(c.path), c.stock) << c.path;
    for (const auto& [extension, bgl] : {std::pair{".BGL", true}, std::pair{".bgl", true}, std::pair{".Bgl", false},
                                         std::pair{"bgl", false}, std::pair{".bgl ", false}})
        EXPECT_EQ(lf_hasBglExtension(extension), bgl) << extension;
}

TEST(SceneryPaths, TheStockAirportsPathIsTestedAsWritten) {
    // No backslash at the end here, unlike in the walk tests; the separator before "Scenery" is
    // added when the path is derived.
    SIM_INSTALL_PATH.setCurrent("C:\\P3D v5");
    lf_setStockAirportsPath();
    EXPECT_EQ(gf_stockAirportsPath(), "C:\\P3D v5\\Scenery");
    EXPECT_TRUE(lf_isInStockScenery("C:\\P3D v5\\Scenery\\0501"));
    EXPECT_FALSE(lf_isInStockScenery("C:\\p3d v5\\Scenery\\0501"));
    EXPECT_FALSE(lf_isInStockScenery("C:\\P3D v5\\Addon Scenery\\EDDF"));
    // This test has no fixture to clean up after it, so it empties the install path itself.
    SIM_INSTALL_PATH.setCurrent("");
}

} // namespace
} // namespace kiv
