/*
 * Runs the livery folder walk over small aircraft trees and checks what it leaves in the global
 * lists. The walk tests write folders under Windows-style paths, call lf_searchLiveriesinFolder
 * with a priority and a root, then compare scannedLiveries, the report lists and the log with the
 * result expected in walk order. scanWorkerLimit sets how many scan tasks may run at once, so
 * several tests repeat a walk or watch its tasks under different limits. Because the results sit
 * in globals that a walk adds to, a test that walks twice clears them in between. The removal of
 * an earlier scan's reports is tested on its own.
 */
#include "aircraftdata/livery_scan_fixture.hpp"
#include "aircraftdata/livery_walk.hpp"
#include "core/program_folders.hpp"
#include "support/unreadable_folder.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace kiv {
namespace {

using test::describe;
using test::FltsimSpec;
using test::Lines;
using test::livery;
using test::taken;

Lines titles(const Liveries& liveries) {
    Lines lines;
    for (const LiveryData& livery : liveries)
        lines.push_back(livery.title);
    return lines;
}

// Samples the running scan tasks while it lives and keeps the most seen at once.
class RunningTasksMonitor {
public:
    // The lambda starts sampling as soon as the thread is constructed, so whatever it reads must
    // already be initialised. The load followed by a store needs no compare-exchange, because this
    // thread alone writes most_. Sampling can miss a short peak, so the result is a lower bound of
    // the real maximum.
    RunningTasksMonitor()
        : thread_([this] {
              while (!stop_) {
                  most_ = std::max(most_.load(), runningScanWorkers.load());
                  std::this_thread::yield();
              }
          }) {}
    ~RunningTasksMonitor() { stopNow(); }
    // Joins before reading, so the value returned is final. The destructor calls this again after
    // a test has already done so; joinable() is false by then and the second join, which would
    // throw, is left out.
    int stopNow() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        return most_;
    }

private:
    std::atomic<bool> stop_{false};
    std::atomic<int> most_{0};
    // Has to stay the last member: members are initialised in declaration order, and the running
    // thread uses both atomics at once.
    std::thread thread_;
};

class LiveryWalk : public test::LiveryScanTest {
protected:
    // One aircraft with one livery of the title, on A320 with parking code DLH.
    static void writeAircraft(const std::string& folder, const std::string& title,
                              const std::string& fileName = "aircraft.cfg") {
        test::writeAircraftFolder(platform::nativePath(folder), {"A320", {livery(title, "DLH")}}, fileName);
    }
    static std::filesystem::path native(const std::string& path) { return platform::nativePath(path); }
};

// Pins down which names count and in what order. aircraft.cfg and sim.cfg match in any letter
// case, while .bak and .txt files do not. "airport" is matched case-sensitively, so D_airports and
// everything below E\airport scenery are left out but "F My Airports" is walked. Folder names
// ignore case: "a" and "A" are one folder, and the file in its subfolder "one" comes before its
// own sim.cfg.
TEST_F(LiveryWalk, FindsConfigurationFilesInWalkOrder) {
    writeAircraft("D:\\Liveries\\A\\one", "upper case name", "Aircraft.CFG");
    writeAircraft("D:\\Liveries\\B", "sim file", "SIM.cfg");
    writeAircraft("D:\\Liveries\\C", "a backup", "aircraft.cfg.bak");
    writeAircraft("D:\\Liveries\\C", "a text", "aircraft.txt");
    writeAircraft("D:\\Liveries\\C\\nested\\deeper", "nested");
    writeAircraft("D:\\Liveries\\D_airports", "in an airport folder");
    writeAircraft("D:\\Liveries\\E\\airport scenery\\x", "below an airport folder");
    writeAircraft("D:\\Liveries\\F My Airports", "capital A is no airport");
    writeAircraft("D:\\Liveries\\a", "same folder as A", "sim.cfg");

    lf_searchLiveriesinFolder(2, "D:\\Liveries");
    EXPECT_EQ(titles(scannedLiveries), (Lines{"upper case name", "same folder as A", "sim file", "nested",
                                              "capital A is no airport"}));
    // The first argument of the walk ends up as the priority of the liveries it finds.
    EXPECT_EQ(scannedLiveries.front().priority, 2);

    // A livery folder whose own path holds "airport" is scanned one level deep only.
    writeAircraft("D:\\airport_ai", "at the top");
    writeAircraft("D:\\airport_ai\\X", "one level down");
    scannedLiveries.clear();
    lf_searchLiveriesinFolder(1, "D:\\airport_ai");
    EXPECT_EQ(titles(scannedLiveries), Lines{"at the top"});
}

// A folder whose path text has 249 characters is descended into, one of 250 is not; the
// file found below the first has a longer path and is still parsed.
TEST_F(LiveryWalk, OverlongFolderPathsAreNotDescendedInto) {
    const std::string root = "D:\\Long";
    // The root has 7 characters and the separator adds one, which leaves 249 - 8 = 241 for the
    // folder name. The second folder gets 242 and so a path of exactly 250.
    const std::size_t nameLength = 249 - (root.size() + 1);
    const std::string kept = root + "\\" + std::string(nameLength, 'k');
    const std::string skipped = root + "\\" + std::string(nameLength + 1, 's');
    ASSERT_EQ(kept.size(), 249u);
    writeAircraft(kept, "249 characters");
    writeAircraft(skipped, "250 characters");
    lf_searchLiveriesinFolder(1, root);
    EXPECT_EQ(titles(scannedLiveries), Lines{"249 characters"});
}

// Compares three package layouts in one walk. The upper-case IVAO_X-CSL folder yields an ordinary
// livery, while the same layout in lower case yields no livery and a line in invalidModelLines.
TEST_F(LiveryWalk, IvaoPackagesGoToTheirOwnTask) {
    writeAircraft("E:\\AI\\One\\IVAO_X-CSL\\A320", "ordinary task");
    writeAircraft("E:\\AI\\Two\\ivao_x-csl\\A320", "IVAO task without a type folder");
    // Both the model and the parking code are left empty, so the KLM and A320 expected below
    // cannot come from those fields. This livery is listed first because IVAO_MTL sorts before
    // One.
    test::writeAircraftFolder(native("E:\\AI\\IVAO_MTL\\IVAO_A320"),
                              {"", {livery("A320 KLM Royal Dutch", "")}});
    lf_searchLiveriesinFolder(5, "E:\\AI");
    EXPECT_EQ(describe(scannedLiveries),
              (Lines{"KLM A320 [A320 KLM Royal Dutch] - pax p5", "DLH A320 [ordinary task] - pax p5"}));
    EXPECT_EQ(taken(invalidModelLines),
              Lines{"                 in E:\\AI\\Two\\ivao_x-csl\\A320\\aircraft.cfg"});
}

TEST_F(LiveryWalk, ManyFilesNeverMoreTasksThanSlotsAndInWalkOrder) {
    test::AircraftTreeSpec spec;
    spec.files = 1000;
    spec.liveriesPerFile = 2;
    spec.models = {"A320", "B738", "B744"};
    spec.airlines = {"DLH", "KLM", "BAW"};
    spec.texturesPerLivery = 0;
    spec.flightModelLines = 20;
    const Lines expected = test::writeAircraftTree(native("D:\\Library"), spec);
    // The limit has to be set before the walk starts, and the monitor must already be sampling by
    // then.
    scanWorkerLimit = 3;
    RunningTasksMonitor monitor;
    lf_searchLiveriesinFolder(1, "D:\\Library");
    const int most = monitor.stopNow();
    EXPECT_LE(most, 3);
    // Guards the check above: a monitor that had seen no task at all would pass "at most 3"
    // without proving anything.
    EXPECT_GE(most, 1);
    EXPECT_EQ(titles(scannedLiveries), expected);
    EXPECT_TRUE(incompleteSectionLines.empty());
}

TEST_F(LiveryWalk, AFailingTaskLosesOnlyItsOwnFile) {
    // B's second section names a model folder whose status cannot be asked (it lies in a
    // locked folder outside the walk), so B's task fails.
    FltsimSpec hidden = livery("hidden", "DLH");
    // The log below shows the name appended to "model.", which gives
    // D:\Fail\B\model.x\..\..\..\Locked\inner. The three steps up lead from model.x to B, to Fail
    // and to D:\, so the path ends in D:\Locked\inner, outside the walked root.
    hidden.model = "x\\..\\..\\..\\Locked\\inner";
    writeAircraft("D:\\Fail\\A", "first");
    // The first section is sound and is still lost: a file's liveries are taken over together or
    // not at all.
    test::writeAircraftFolder(native("D:\\Fail\\B"), {"A320", {livery("lost with its file", "DLH"), hidden}});
    std::filesystem::create_directories(native("D:\\Locked\\inner"));
    writeAircraft("D:\\Fail\\C", "third");
    writeAircraft("D:\\Fail\\D", "fourth");
    // An entry whose status cannot be asked (a link to itself) is passed over.
    std::filesystem::create_symlink("sim.cfg", native("D:\\Fail\\C") / "sim.cfg");
    // Locked after everything inside has been created, since nothing could be added to the folder
    // afterwards.
    test::UnreadableFolder locked(native("D:\\Locked"));
    if (!locked.locked()) GTEST_SKIP() << "this machine lets the test read every folder";
    // Collected while walking with one slot, at the end with more.
    for (const auto& [limit, where] : {std::pair{1, "inner"}, std::pair{8, "outer"}}) {
        // With a limit of 1 the walk must wait for a task before it can start the next, so B's
        // failure surfaces inside the loop ("inner"). Four files never fill 8 slots, so there it
        // surfaces in the final collection ("outer").
        scanWorkerLimit = limit;
        scannedLiveries.clear();
        // Both rounds must begin with the same state, otherwise titles remembered from the first
        // would still be there in the second.
        seenLiveryTitles.clear();
        lf_searchLiveriesinFolder(1, "D:\\Fail");
        EXPECT_EQ(titles(scannedLiveries), (Lines{"first", "third", "fourth"})) << where;
        EXPECT_NE(log().find(fmt::format("===> liveries search aborted, futs {}, status: Permission denied: "
                                         "\"D:\\Fail\\B\\model.x\\..\\..\\..\\Locked\\inner\"\n",
                                         where)),
                  std::string::npos)
            << where;
    }
    // The log keeps growing over both rounds, so these two messages are looked for once, after the
    // loop.
    const std::string text = log();
    EXPECT_NE(
        text.find(
            "exception in lf_searchLiveriesinFile D:\\Fail\\B\\aircraft.cfg: status: Permission denied"),
        std::string::npos);
    EXPECT_NE(
        text.find("===> liveries search in D:\\Fail\\C\\sim.cfg aborted, cause: status: Too many levels of "
                  "symbolic links: \"D:\\Fail\\C\\sim.cfg\"\n"),
        std::string::npos);
}

// Checks that an error in the walk itself does not leave tasks behind that still write to the
// shared lists, and that the files collected before the error are kept.
TEST_F(LiveryWalk, AnUnreadableFolderEndsTheWalkAfterItsTasksEnded) {
    test::AircraftTreeSpec spec;
    spec.files = 24;
    spec.liveriesPerFile = 3;
    spec.models = {"A320"};
    spec.airlines = {"DLH", "KLM"};
    spec.texturesPerLivery = 0;
    spec.flightModelLines = 60000; // tasks that take a while, so that some are running at the error
    const Lines all = test::writeAircraftTree(native("D:\\Walk\\A_Library"), spec);
    // Every file also reports one section: the texture folder of its first livery is missing.
    Lines expected;
    for (std::size_t file = 0; file < spec.files; ++file) {
        const auto folder =
            native(fmt::format("D:\\Walk\\A_Library\\Group_{:03}\\Aircraft_{:05}", file / 50, file));
        // Texture folders ending in _00 belong to the first livery of a file. Without one, that
        // livery becomes an incomplete section instead of a result.
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().filename().string().ends_with("_00")) std::filesystem::remove_all(entry.path());
        // The tree returns three titles per file and the first is dropped, so file 2 contributes
        // the titles at 7 and 8. All 24 files together give 48.
        expected.insert(expected.end(), all.begin() + file * 3 + 1, all.begin() + file * 3 + 3);
    }
    // Sorts after A_Library, so tasks for the library's files have been started by the time the
    // walk meets the folder it cannot read.
    std::filesystem::create_directories(native("D:\\Walk\\Z_locked"));
    writeAircraft("D:\\Next", "next folder");
    scanWorkerLimit = 8;

    test::UnreadableFolder locked(native("D:\\Walk\\Z_locked"));
    if (!locked.locked()) GTEST_SKIP() << "this machine lets the test read every folder";
    lf_searchLiveriesinFolder(1, "D:\\Walk");
    EXPECT_EQ(runningScanWorkers.load(), 0) << "no task of the walk runs after it returned";
    // The sizes are taken right after the return and again 100 ms later. A task still running
    // would add its reports or titles in that time.
    const std::size_t reports = incompleteSectionLines.size();
    const std::size_t seen = seenLiveryTitles.size();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(incompleteSectionLines.size(), reports);
    EXPECT_EQ(seenLiveryTitles.size(), seen);

    // Whole files in walk order; the files of the tasks not collected are dropped.
    const Lines found = titles(scannedLiveries);
    // At most 8 tasks can be uncollected at the error, each with two liveries, so at least 48 - 16
    // = 32 titles remain.
    EXPECT_GE(found.size(), expected.size() - 8 * 2);
    // An odd number would mean that part of a file had been taken over.
    EXPECT_EQ(found.size() % 2, 0u);
    // Compares with the start of the expected list: files may be missing at the end, but none in
    // the middle.
    EXPECT_TRUE(std::equal(found.begin(), found.end(), expected.begin()));
    EXPECT_NE(log().find("===> liveries search in folder D:\\Walk aborted because of iterator problem: "
                         "directory_iterator: Permission denied: \"D:\\Walk\\Z_locked\"\n"),
              std::string::npos);

    scannedLiveries.clear();
    // A walk that was aborted must not hinder the next one.
    lf_searchLiveriesinFolder(2, "D:\\Next");
    EXPECT_EQ(titles(scannedLiveries), Lines{"next folder"});
}

// Everything a walk leaves: the liveries, every report list in its order, the titles taken.
struct WalkResult {
    Lines liveries;
    std::vector<Lines> reports;
    std::size_t titles = 0;
    bool operator==(const WalkResult&) const = default;
};

// Gathers the globals and then empties them, so that the next walk starts from the same state. The
// fix lines go in first, which is why the test below finds them at reports[0].
WalkResult walkResult() {
    WalkResult result{test::describe(scannedLiveries), {}, seenLiveryTitles.size()};
    result.reports.push_back(taken(modelFixLines));
    for (auto* report : {&invalidCfgFileLines, &incompleteSectionLines, &invalidAirlineLines, &invalidModelLines,
                         &noFltsimFileLines})
        result.reports.push_back(taken(*report));
    scannedLiveries.clear();
    seenLiveryTitles.clear();
    return result;
}

TEST_F(LiveryWalk, ResultsAreThoseOfAWalkFileAfterFileWhateverTheThreads) {
    // Files that take long beside files that are quick, so that threads finish out of order;
    // titles repeated across files and within one, fixes (a report kept in its order),
    // unknown airlines and models, an empty file.
    for (int file = 0; file < 40; ++file) {
        test::AircraftCfgSpec spec;
        // Every third file gets a model that needs a fix. Of the others, 7, 14, 28 and 35 get an
        // unknown one.
        spec.atcModel = file % 3 == 0 ? "B737-800" : (file % 7 == 0 ? "XXXX" : "A320");
        spec.flightModelLines = file % 2 == 0 ? 20000 : 5;
        // Each "shared" title occurs in ten files and each "own" title twice within its file.
        // Which of the repeats counts as the first depends on the order of processing, so a result
        // taken in finishing order would show up here.
        spec.liveries = {livery(fmt::format("shared {}", file % 4), "DLH"),
                         livery(fmt::format("own {}", file), file % 5 == 0 ? "QQQ" : "KLM"),
                         livery(fmt::format("own {}", file), "BAW")};
        test::writeAircraftFolder(native(fmt::format("D:\\Order\\G{}\\A{:02}", file % 3, file)), spec);
    }
    test::writeAircraftFolder(native("D:\\Order\\G1\\Empty"), {"A320", {}});

    // One slot gives the reference result that the runs with more threads must reproduce exactly.
    scanWorkerLimit = 1;
    lf_searchLiveriesinFolder(1, "D:\\Order");
    const WalkResult fileAfterFile = walkResult();
    ASSERT_GT(fileAfterFile.liveries.size(), 30u);
    EXPECT_EQ(fileAfterFile.liveries.front(), "DLH B738 [shared 0] - pax p1") << "the first file in walk order";
    // One fix line for each file whose number is divisible by 3: 0, 3, up to 39, which makes 14.
    EXPECT_EQ(fileAfterFile.reports[0].size(), 14u);
    // Two runs at the same limit of 8 can still finish their tasks in a different order, and both
    // must match.
    for (const int limit : {2, 8, 8, 3}) {
        scanWorkerLimit = limit;
        lf_searchLiveriesinFolder(1, "D:\\Order");
        EXPECT_EQ(walkResult(), fileAfterFile) << limit << " threads";
    }
}

TEST_F(LiveryWalk, RemovesThePreviousScansFiles) {
    const Lines files = {"output\\info\\AircraftCfgWithNoFltsimSection.txt",
                         "output\\LiveriesScanned.xml",
                         "output\\info\\LiveriesSkippedOnPriority.txt",
                         "output\\errors\\InlineRegcodes.txt",
                         "output\\errors\\InvalidAirlineCodes.txt",
                         "output\\errors\\InvalidAircraftCodes.txt",
                         "output\\errors\\Fixes.txt",
                         "output\\errors\\InvalidAircraftCfgFiles.txt",
                         "output\\errors\\IncompleFltsimSections.txt"};
    for (const std::string& file : files)
        box.writeFile(file, "old\r\n");
    // Lies beside deleted reports but is not one of the livery scan's files, so it has to survive
    // and with it the info folder.
    box.writeFile("output\\info\\AirportsScanLog.txt", "kept\r\n");
    const std::string logBefore = log();
    lf_removeScanReports();
    for (const std::string& file : files)
        EXPECT_FALSE(platform::exists(file)) << file;
    // The errors folder goes too once its reports are deleted and nothing else is left in it.
    EXPECT_FALSE(platform::exists(outputErrorsFolder));
    EXPECT_TRUE(platform::exists("output\\info\\AirportsScanLog.txt"));
    EXPECT_EQ(log(), logBefore);

    lf_removeScanReports();
    EXPECT_EQ(log(), logBefore) << "nothing to delete, nothing logged";

    box.writeFile("output\\errors\\Fixes.txt", "old\r\n");
    // A foreign file keeps the errors folder from being empty. The report beside it is still
    // deleted, the folder stays, and the failed removal is logged.
    box.writeFile("output\\errors\\Other.txt", "not the scan's\r\n");
    lf_removeScanReports();
    EXPECT_FALSE(platform::exists("output\\errors\\Fixes.txt"));
    EXPECT_TRUE(platform::exists("output\\errors\\Other.txt"));
    const std::string text = log();
    const std::string line =
        "problems with removing previous files: remove: Directory not empty: \"output\\errors\"\n";
    EXPECT_NE(text.find(line), std::string::npos);
    // The first and the last occurrence are the same, so the problem is logged exactly once.
    EXPECT_EQ(text.find(line), text.rfind(line));
}

TEST_F(LiveryWalk, RealPackageFolder) {
    SKYVANE_REQUIRE_REALDATA();
    const std::string package = platform::windowsPath(
        test::realDataFolder() / "aircraft/nbai_ef2000_spain_ala14/SAF_ALA14_EF2000_FSX_P3D");
    lf_searchLiveriesinFolder(1, package);
    const Lines found = titles(scannedLiveries);
    ASSERT_EQ(found.size(), 34u);
    EXPECT_EQ(found[0], "MAIW_NBAI_T1_SAF Ala14 CE-16 11") << "the two-seater's folder sorts first";
    EXPECT_EQ(found[2], "MAIW_NBAI_F2_SAF Ala14 C.16-31");
    EXPECT_TRUE(incompleteSectionLines.empty());

    // The second package has a sim.cfg without atc_model=. It yields no livery, just one line
    // naming the file.
    scannedLiveries.clear();
    const std::string probe =
        platform::windowsPath(test::realDataFolder() / "aircraft/swift_terrainprobe_simobject");
    lf_searchLiveriesinFolder(1, probe);
    EXPECT_TRUE(scannedLiveries.empty());
    EXPECT_EQ(taken(invalidCfgFileLines),
              Lines{"Line atc_model= is missing in [General] section of " + probe + "\\sim.cfg"});
}

} // namespace
} // namespace kiv
