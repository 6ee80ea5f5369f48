/*
 * Runs livery scans inside a sandbox folder and checks what they leave behind: the list file, the
 * report files, the log, the saved option and the lookup tables. A test typically writes aircraft
 * folders, points the folder parameters at them, calls gf_scanLiveries and reads the results back
 * from disk through listFile and reportFiles. A few tests call one step of the scan directly, such
 * as the folder walk, the priority filter or the correction from the data base. Options, folders
 * and collected lines are globals, so a test that scans several times has to switch the option on
 * again after a scan that succeeded, because such a scan switches it off.
 */
#include "aircraftdata/dbase.hpp"
#include "aircraftdata/livery_index.hpp"
#include "aircraftdata/livery_list_file.hpp"
#include "aircraftdata/livery_scan.hpp"
#include "aircraftdata/livery_scan_fixture.hpp"
#include "core/downloader.hpp"
#include "core/exceptions.hpp"
#include "shared/exit_request.hpp"
#include "core/parameters/parameter_table.hpp"
#include "core/program_folders.hpp"
#include "core/worker_slots.hpp"
#include "platform/files.hpp"
#include "support/livery_files.hpp"
#include "support/program_window.hpp"
#include "support/standin_server.hpp"
#include "shared/main_window.hpp"
#include "shared/status_line.hpp"

#include <algorithm>
#include <array>
#include <fmt/format.h>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <thread>

namespace kiv {
namespace {

using test::describe;
using test::FltsimSpec;
using test::Lines;
using test::livery;

constexpr const char* manualStart =
    "++++++++++++++++++++++++ liveries scan manual starts ++++++++++++++++++++++++++++++++";
// Written only by a scan that runs to its end, so the tests also take its absence from the log as
// proof that a scan broke off.
constexpr const char* scanEnd =
    "++++++++++++++++++++++++ liveries scan ends ++++++++++++++++++++++++++++++++";

// The report files of a scan, each with the lines it holds (CR LF removed); files that do
// not exist are left out.
using ReportFiles = std::vector<std::pair<std::string_view, Lines>>;

// A program folder with a data base, the option to scan on, manual folders (none set yet)
// and downloads that fail at once, so no registration file is ever there.
class LiveryScanDriver : public test::LiveryScanTest {
protected:
    // The base class has already opened the log and installed the data base when this runs, and
    // the download address is redirected in the initializer, before a test body can start a scan.
    LiveryScanDriver()
        : noServer_(downloadBaseVariable, fmt::format("http://127.0.0.1:{}/", test::closedPort())) {
        // Report lines cannot be written into a folder that does not exist (lf_writeLinesToFile
        // then returns false), so the folders have to be there before the first scan.
        for (const std::string_view folder :
             {inputFolder, outputFolder, outputInfoFolder, outputErrorsFolder, myRegcodesFolder})
            platform::createDirectory(folder);
        // The option lives in two places, the parameter file and the value in memory. Both start
        // as true, and the tests check them separately to see whether a scan saved its change or
        // only made it in memory.
        test::writeParameters({{"SCAN_LIVERIES", "true"}});
        SCAN_LIVERIES.current = true;
        LIG_AUTOMATIC.current = false;
        LIG_PRIORITIZE.current = false;
    }
    // Runs before the base destructor, which clears the other report lists and closes the log.
    // conversionLines is not among the lists that clearReports empties, so it is cleared here. A
    // userClosed left true would make the next test's scan stop at once.
    ~LiveryScanDriver() override {
        setFolders({});
        gf_clearLiveryTables();
        userClosed = false;
        conversionLines.clear();
    }

    // Goes through every folder slot and empties those beyond the given list, so a shorter list
    // leaves nothing of a longer one and setFolders({}) clears them all. Entries beyond the number
    // of slots are ignored.
    static void setFolders(const Lines& folders) {
        for (std::size_t i = 0; i < lfolders.size(); ++i)
            lfolders[i].setCurrent(i < folders.size() ? folders[i] : "");
    }
    // One aircraft of the model with these liveries.
    static void writeAircraft(const std::string& folder, const std::string& model,
                              std::vector<FltsimSpec> liveries) {
        test::writeAircraftFolder(platform::nativePath(folder), {model, std::move(liveries)});
    }
    // The liveries of the list file, as describe() gives them.
    static Lines listFile() {
        // Goes through the file instead of looking at the scan's memory, so the result shows what
        // was really written. It uses the global scannedLiveries for this and drops its content
        // afterwards, otherwise a later expectScanStateEmpty would fail on the liveries read here.
        lf_readScannedLiveries();
        Lines lines = describe(scannedLiveries);
        scannedLiveries.clear();
        return lines;
    }
    // The files come in the order of the path list below, so an expected ReportFiles has to name
    // them in that order too. A file that exists but is empty still gives an entry, with no lines,
    // and therefore differs from a file that was not written.
    ReportFiles reportFiles() const {
        ReportFiles files;
        for (const std::string_view path :
             {invalidAirlinesFile, invalidModelsFile, modelFixesFile, invalidCfgFilesFile,
              incompleteSectionsFile, noFltsimFile, airlineModelConversionsFile})
            if (platform::exists(path)) files.emplace_back(path, fileLines(path));
        return files;
    }
    Lines fileLines(std::string_view path) const {
        const std::string text = box.readFile(path);
        Lines lines;
        // Each round takes the text up to the next CR LF and goes on two characters later. For
        // "b\r\n\r\na\r\n" start moves 0, 3, 5, 8 and the lines are "b", "" and "a"; 8 is the
        // size, so no empty line is added at the end.
        for (std::size_t start = 0; start < text.size();) {
            const std::size_t end = text.find("\r\n", start);
            EXPECT_NE(end, std::string::npos) << "every line ends with CR LF: " << path;
            // EXPECT_NE records the failure but does not stop the function. Without the break,
            // npos + 2 would wrap round to 1 and the loop would start again near the beginning of
            // the text.
            if (end == std::string::npos) break;
            lines.push_back(text.substr(start, end - start));
            start = end + 2;
        }
        return lines;
    }
    // True when the lines occur in the log in this order.
    bool logHasInOrder(const Lines& lines) const {
        const std::string text = log();
        std::size_t at = 0;
        for (const std::string& line : lines) {
            // The search matches whole lines, with a line feed on both sides. The position stays
            // on the line feed before the match, not behind it, because the line feed that ends
            // one line is also the one that begins the next. As a result, one occurrence in the
            // log satisfies two equal neighbours in the list.
            at = text.find("\n" + line + "\n", at);
            if (at == std::string::npos) return false;
        }
        return true;
    }
    // The scan state that every scan leaves empty.
    static void expectScanStateEmpty() {
        EXPECT_TRUE(scannedLiveries.empty());
        EXPECT_EQ(seenLiveryTitles.size(), 0u);
        EXPECT_TRUE(dontUseTitles.empty());
        EXPECT_TRUE(conversionLines.empty());
        for (const auto* report : {&invalidCfgFileLines, &incompleteSectionLines, &invalidAirlineLines,
                                   &invalidModelLines, &noFltsimFileLines})
            EXPECT_TRUE(report->empty());
        EXPECT_TRUE(modelFixLines.empty());
    }
    // Gives the message of a user error, or a fixed text when the work ends normally, so both
    // outcomes can be compared as strings. Exceptions of other types are not caught and fail the
    // test.
    static std::string errorOf(const std::function<void()>& work) {
        try {
            work();
        } catch (const UserErrorException& e) {
            return e.what();
        }
        return "no error";
    }

    test::ScopedEnvironment noServer_;
};

// The folder holds a DLH livery and the list file a KLM one. Either would give a count of 1, so
// the missing "found in" line and the untouched fixes file are what show that the folder was not
// scanned and the earlier reports were not deleted.
TEST_F(LiveryScanDriver, SwitchedOffOnlyLoadsTheList) {
    SCAN_LIVERIES.current = false;
    writeAircraft("D:\\AI\\A", "A320", {livery("DLH A320", "DLH")});
    setFolders({"D:\\AI"});
    box.writeFile(liveriesScannedFile, test::liveriesScannedXml({{"KLM", "B738", "KLM 737", "", false}}));
    box.writeFile(modelFixesFile, "an earlier scan's fix\r\n");

    gf_scanLiveries();
    EXPECT_TRUE(liveryIndexBuilt);
    EXPECT_EQ(mainWindow.liveryCount.load(), 1u);
    EXPECT_EQ(box.readFile(modelFixesFile), "an earlier scan's fix\r\n");
    EXPECT_EQ(log().find("liveries scan"), std::string::npos);
    EXPECT_EQ(log().find("found in"), std::string::npos);
    // Only the value in memory was set to false, so the file still has the true from the
    // constructor. A false here would mean that the parameters were saved without a scan.
    EXPECT_EQ(test::savedParameter("SCAN_LIVERIES"), "true") << "left as it was";
}

// Folders get their priorities by their position among the existing folders.
TEST_F(LiveryScanDriver, FoldersGetPrioritiesInListOrder) {
    Lines eleven;
    // Eleven folders go one past the highest priority number: the tenth and the eleventh both get
    // 10.
    for (int n = 1; n <= 11; ++n) {
        eleven.push_back(fmt::format("D:\\P\\{:02}", n));
        writeAircraft(eleven.back(), "A320", {livery(fmt::format("folder {:02}", n), "DLH")});
    }
    writeAircraft("D:\\P\\two", "A320", {livery("two a", "DLH"), livery("two b", "KLM")});
    platform::createDirectory("D:\\P\\empty");
    box.writeFile("D:\\P\\file.txt", "x");
    struct Case {
        const char* what;
        Lines folders;
        Lines liveries; // title and priority
        Lines logLines;
    };
    // An empty entry, a missing folder and a plain file use up no number, so the folder after them
    // takes the next one: with 01, gone, 02 the last gets 2. A folder that exists but holds no
    // liveries does use one up, so "two" gets 2 behind "empty".
    const Case cases[] = {
        {"first folder empty", {"", "D:\\P\\01"}, {"folder 01 p1"}, {"1 liverie found in D:\\P\\01"}},
        {"second missing",
         {"D:\\P\\01", "D:\\P\\gone", "D:\\P\\02"},
         {"folder 01 p1", "folder 02 p2"},
         {"1 liverie found in D:\\P\\01", "D:\\P\\gone does not exist, skipped!",
          "1 liverie found in D:\\P\\02"}},
        {"second no folder",
         {"D:\\P\\01", "D:\\P\\file.txt", "D:\\P\\02"},
         {"folder 01 p1", "folder 02 p2"},
         {"D:\\P\\file.txt is not a folder name, skipped!"}},
        {"a folder without liveries counts",
         {"D:\\P\\empty", "D:\\P\\two"},
         {"two a p2", "two b p2"},
         {"No liveries found in D:\\P\\empty", "2 liveries found in D:\\P\\two"}},
        {"eleven folders",
         eleven,
         {"folder 01 p1", "folder 02 p2", "folder 03 p3", "folder 04 p4", "folder 05 p5", "folder 06 p6",
          "folder 07 p7", "folder 08 p8", "folder 09 p9", "folder 10 p10", "folder 11 p10"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases scan folder 01 again and again. This test calls the folder step directly,
        // without the start of a scan that frees the titles, so a title left in seenLiveryTitles
        // would keep its livery from being found a second time.
        scannedLiveries.clear();
        seenLiveryTitles.clear();
        // Shared by the folders of one case and new for the next, so that the numbering and the
        // count of liveries start afresh.
        ScanCounters counters;
        for (const std::string& folder : c.folders)
            lf_scanLiveryFolder(counters, folder);
        Lines found;
        for (const LiveryData& livery : scannedLiveries)
            found.push_back(fmt::format("{} p{}", livery.title, livery.priority));
        EXPECT_EQ(found, c.liveries);
        EXPECT_EQ(counters.liveriesFound, c.liveries.size());
        EXPECT_TRUE(logHasInOrder(c.logLines)) << log();
    }
}

TEST_F(LiveryScanDriver, AManualScanWritesTheListSwitchesTheScanOffAndBuildsTheTables) {
    writeAircraft("D:\\AI\\one", "A320", {livery("DLH A320 one", "DLH", "D-AIZA")});
    writeAircraft("D:\\AI\\two", "B738",
                  {livery("KLM B738 two", "KLM", "PH-BXA"), livery("BAW B738 two", "BAW")});
    struct Case {
        const char* what;
        Lines folders;
        Lines list;
        Lines logLines; // in this order
        bool total;     // a total is logged
    };
    // The lists are expected sorted by airline, not in walk order: the folders give DLH, KLM, BAW
    // and the file gives BAW, DLH, KLM. Every livery shows p0 because the folder priority does not
    // come back from the list file. Only the second case finds liveries in two folders and so
    // expects a total.
    const Case cases[] = {
        {"one folder after an empty one",
         {"", "D:\\AI\\one"},
         {"DLH A320 [DLH A320 one] D-AIZA pax p0"},
         {manualStart, "1 liverie found in D:\\AI\\one", "1 liveries in output\\LiveriesScanned.xml",
          "No errors", "Information:", "SCAN_LIVERIES=false", scanEnd,
          "1 liveries read from output\\LiveriesScanned.xml"},
         false},
        {"three folders, the second missing",
         {"D:\\AI\\one", "D:\\AI\\gone", "D:\\AI\\two"},
         {"BAW B738 [BAW B738 two] - pax p0", "DLH A320 [DLH A320 one] D-AIZA pax p0",
          "KLM B738 [KLM B738 two] PH-BXA pax p0"},
         {manualStart, "1 liverie found in D:\\AI\\one", "D:\\AI\\gone does not exist, skipped!",
          "2 liveries found in D:\\AI\\two", "3 in total", "3 liveries in output\\LiveriesScanned.xml",
          "No errors", "Information:", scanEnd, "3 liveries read from output\\LiveriesScanned.xml"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The scan of the case before has switched the option off. Without this line the next call
        // would only load the existing list.
        SCAN_LIVERIES.current = true;
        gf_clearLiveryTables(); // as the window does when the user asks for a new scan
        setFolders(c.folders);
        gf_scanLiveries();
        EXPECT_EQ(listFile(), c.list);
        EXPECT_TRUE(logHasInOrder(c.logLines)) << log();
        // The cases run in this order, so the log shows a total only once one was due.
        EXPECT_EQ(log().find("in total") != std::string::npos, c.total);
        EXPECT_FALSE(SCAN_LIVERIES.current);
        EXPECT_EQ(test::savedParameter("SCAN_LIVERIES"), "false");
        EXPECT_TRUE(liveryIndexBuilt);
        EXPECT_EQ(mainWindow.liveryCount.load(), c.list.size());
        EXPECT_TRUE(reportFiles().empty());
        expectScanStateEmpty();
    }
}

TEST_F(LiveryScanDriver, PrioritizeKeepsEachAirlineAndModelOfItsBestFolder) {
    writeAircraft("D:\\AI\\best", "A320", {livery("DLH A320 best", "DLH")});
    writeAircraft("D:\\AI\\middle", "B738", {livery("KLM B738 middle", "KLM")});
    // The last folder loses only its DLH A320, which the first folder has with a better priority.
    // Its BAW A320 and DLH B738 stay, because airline and model are compared as a pair: sharing
    // just one of them with a better folder does not remove a livery.
    writeAircraft("D:\\AI\\worst\\A320", "A320",
                  {livery("DLH A320 worst", "DLH"), livery("BAW A320 worst", "BAW")});
    writeAircraft("D:\\AI\\worst\\B738", "B738", {livery("DLH B738 worst", "DLH")});
    setFolders({"D:\\AI\\best", "D:\\AI\\middle", "D:\\AI\\worst"});
    const Lines kept = {"BAW A320 [BAW A320 worst] - pax p0", "DLH A320 [DLH A320 best] - pax p0",
                        "DLH B738 [DLH B738 worst] - pax p0", "KLM B738 [KLM B738 middle] - pax p0"};
    for (const bool prioritize : {true, false}) {
        SCOPED_TRACE(prioritize);
        LIG_PRIORITIZE.current = prioritize;
        SCAN_LIVERIES.current = true;
        gf_scanLiveries();
        Lines expected = kept;
        // Without the filter the second DLH A320 stays in the list. The order is airline, model,
        // title, so it belongs at index 2, behind "DLH A320 best" and before the DLH B738.
        if (!prioritize) expected.insert(expected.begin() + 2, "DLH A320 [DLH A320 worst] - pax p0");
        EXPECT_EQ(listFile(), expected);
    }
}

// The one-pass filter removes exactly the liveries for which another livery of the same
// airline and model has a better priority, and keeps the order of the rest.
TEST(KeepBestPriorities, MatchesThePairwiseDefinition) {
    const std::array<std::string, 3> airlines = {"AAA", "BBB", "CCC"};
    const std::array<std::string, 2> models = {"A320", "B738"};
    // The fixed seed gives the same lists on each run of a build, so a failing round can be
    // repeated by its number.
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        std::list<LiveryData> liveries;
        // Between 0 and 39 liveries, so empty lists are covered too. With only six pairs of
        // airline and model the longer lists are full of rivals and equal priorities.
        const int count = static_cast<int>(random() % 40);
        for (int i = 0; i < count; ++i) {
            // The title is the index within the round and therefore unique, which lets the
            // comparison of titles below check both which liveries remain and their order.
            LiveryData livery(airlines[random() % airlines.size()], models[random() % models.size()],
                              std::to_string(i), "", false);
            livery.priority = static_cast<std::int32_t>(1 + random() % 10);
            liveries.push_back(std::move(livery));
        }
        Lines expected;
        for (const LiveryData& livery : liveries) {
            const bool beaten = std::ranges::any_of(liveries, [&](const LiveryData& other) {
                return other.airline == livery.airline && other.model == livery.model &&
                       other.priority < livery.priority;
            });
            if (!beaten) expected.push_back(livery.title);
        }
        // Changes the list in place, so the expected titles have to be worked out before this
        // call.
        lf_keepBestPriorities(liveries);
        Lines kept;
        for (const LiveryData& livery : liveries)
            kept.push_back(livery.title);
        ASSERT_EQ(kept, expected) << "round " << round;
    }
}

TEST_F(LiveryScanDriver, TheDataBaseCorrectsCargoAirlineAndModelOfAKnownRegistration) {
    test::DbaseContent content = test::scanDbase();
    // The fourth field, when filled, wins over the airline in the second: PH-BXB turns KLM into
    // TRA. A last field of "1" marks cargo. An empty airline or model corrects nothing, which the
    // two G-NO records check.
    content.registrations = {{"PH-BXB", "KLM", "B738", "TRA", "1"},
                             {"D-AIZA", "DLH", "A320", "", "0"},
                             {"G-EUYA", "BAW", "A320", "", "0"},
                             {"G-NOMD", "BAW", "", "", "0"},
                             {"G-NOAL", "", "B738", "", "0"}};
    // The fixture has already installed scanDbase(), and content is only a local copy of it, so
    // the changed records count only after they are installed.
    test::installDbaseTables(content);
    struct Case {
        LiveryData livery;
        Lines conversions; // after the padded title and the registration
        std::string after;
    };
    // A conversion line is expected for each value that really changes, in the order cargo,
    // airline, model. PHBXB finds the record PH-BXB but keeps its own spelling, and as it is
    // already cargo and a B738 it reports only the airline.
    const Case cases[] = {
        {{"KLM", "A320", "no registration", "", false}, {}, "KLM A320 [no registration] - pax p0"},
        {{"KLM", "A320", "unknown", "PH-ZZZ", false}, {}, "KLM A320 [unknown] PH-ZZZ pax p0"},
        {{"DLH", "A320", "as known", "D-AIZA", false}, {}, "DLH A320 [as known] D-AIZA pax p0"},
        {{"KLM", "A320", "operated by another", "PH-BXB", false},
         {"cargo false => true", "airl KLM => TRA", "model A320 => B738"},
         "TRA B738 [operated by another] PH-BXB cargo p0"},
        {{"KLM", "B738", "without the dash", "PHBXB", true},
         {"airl KLM => TRA"},
         "TRA B738 [without the dash] PHBXB cargo p0"},
        {{"EZY", "A320", "another airline", "G-EUYA", false},
         {"airl EZY => BAW"},
         "BAW A320 [another airline] G-EUYA pax p0"},
        {{"BAW", "A320", "record without model", "G-NOMD", false},
         {},
         "BAW A320 [record without model] G-NOMD pax p0"},
        {{"KLM", "A320", "record without airline", "G-NOAL", false},
         {"model A320 => B738"},
         "KLM B738 [record without airline] G-NOAL pax p0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.livery.title);
        conversionLines.clear();
        // The function changes the livery it is given, so it works on a copy; the expected lines
        // need the title and the registration of the case.
        LiveryData livery = c.livery;
        lf_applyDbaseToLivery(livery);
        EXPECT_EQ(describe(livery), c.after);
        Lines expected;
        for (const std::string& change : c.conversions)
            expected.push_back(fmt::format("{:80} {} {}", c.livery.title, c.livery.atcId, change));
        EXPECT_EQ(conversionLines, expected);
    }
}

TEST_F(LiveryScanDriver, ACorrectedLiveryIsListedAndReported) {
    test::DbaseContent content = test::scanDbase();
    content.registrations.push_back({"PH-BXE", "KLM", "B738", "KLC", "0"});
    test::installDbaseTables(content);
    writeAircraft("D:\\AI\\B738", "B738", {livery("KLM B738 PH-BXE", "KLM", "PH-BXE")});
    setFolders({"D:\\AI"});
    gf_scanLiveries();
    EXPECT_EQ(listFile(), Lines{"KLC B738 [KLM B738 PH-BXE] PH-BXE pax p0"});
    // The title fills 80 columns, here 15 characters and 65 blanks, and one more blank separates
    // it from the registration.
    const std::string line = "KLM B738 PH-BXE                                                                "
                             "  PH-BXE airl KLM => KLC";
    // A correction from the data base counts as information: it gets its own file under
    // output\info, and the log still says "No errors".
    EXPECT_EQ(reportFiles(), (ReportFiles{{airlineModelConversionsFile, {line}}}));
    EXPECT_TRUE(logHasInOrder(
        {"No errors", "Information:",
         "1 liveries updated with real live data from dbase, see output\\info\\AirlineModelConversions.txt"}))
        << log();
}

// Without a livery nothing is written, the previous scan's files are gone, the lines the
// tasks reported are dropped and the option stays on for the next start.
TEST_F(LiveryScanDriver, NoLiveryFoundWritesNothingAndLeavesTheScanOn) {
    writeAircraft("D:\\AI\\nothing", "A320", {}); // an aircraft.cfg without livery sections
    struct Case {
        const char* what;
        bool automatic;
        Lines folders;
        std::string error;
        bool listKept;
    };
    // A manual scan without folders fails before it touches anything, so the old list, the old
    // reports and the shown count survive. The other two cases fail after the old files were
    // deleted and the count was set to 0.
    const Case cases[] = {
        {"manual", false, {"D:\\AI"}, "53: no liveries found", false},
        {"automatic, no add-on found",
         true,
         {},
         "43: Automatic scan has not found any liveries, switch off automatic and set lfolder parameter(-s), "
         "Manual 5.1",
         false},
        {"manual, no folder set",
         false,
         {},
         "48: Set lfolder parameter(-s) to your liveries first, see Manual 5.1 (or check Liveries automatic)",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Written anew for each case, because a case that expects its files gone leaves nothing
        // for the next one to check.
        box.writeFile(liveriesScannedFile, test::liveriesScannedXml({{"KLM", "B738", "KLM 737", "", false}}));
        box.writeFile(modelFixesFile, "an earlier scan's fix\r\n");
        // A count other than 0 or 1 lets the check below tell a value that was reset from one that
        // was left alone.
        mainWindow.liveryCount = 7;
        LIG_AUTOMATIC.current = c.automatic;
        setFolders(c.folders);
        EXPECT_EQ(errorOf(gf_scanLiveries), c.error);
        EXPECT_EQ(platform::exists(liveriesScannedFile), c.listKept);
        EXPECT_EQ(platform::exists(modelFixesFile), c.listKept);
        // The aircraft without livery sections would normally be listed in this file, as the test
        // with several scans shows; without any livery found the line is dropped.
        EXPECT_FALSE(platform::exists(noFltsimFile));
        EXPECT_EQ(mainWindow.liveryCount.load(), c.listKept ? 7u : 0u);
        EXPECT_TRUE(SCAN_LIVERIES.current);
        EXPECT_EQ(test::savedParameter("SCAN_LIVERIES"), "true");
        EXPECT_FALSE(liveryIndexBuilt);
        expectScanStateEmpty();
    }
    EXPECT_TRUE(logHasInOrder({manualStart, "No liveries found in D:\\AI"})) << log();
    EXPECT_EQ(log().find(scanEnd), std::string::npos);
}

// The error lists are written sorted, the model fixes in the order the walk found them;
// the walk finds the errors here in the other order.
TEST_F(LiveryScanDriver, ErrorReportsAreSortedAndFixesKeepTheWalkOrder) {
    // Unknown codes and models are met in descending order, YYY before XXX and Zeppelin before
    // Airship, so sorted output cannot be confused with walk order. A code is reported even when
    // the registration is in the data base, as 14-70 and PH-BXA are. Typhoon and B737-800 have
    // entries among the model fixes, while the other two names have none and end up as invalid
    // models.
    writeAircraft("D:\\AI\\A", "Typhoon", {livery("A one", "YYY", "14-70")});
    writeAircraft("D:\\AI\\B", "B737-800", {livery("B one", "XXX", "PH-BXA")});
    writeAircraft("D:\\AI\\C", "Zeppelin", {livery("C one", "KLM")});
    writeAircraft("D:\\AI\\D", "Airship", {livery("D one", "KLM")});
    setFolders({"D:\\AI"});
    gf_scanLiveries();
    EXPECT_EQ(reportFiles(),
              (ReportFiles{{invalidAirlinesFile,
                            {"XXX          in D:\\AI\\B\\aircraft.cfg [fltsim.0]",
                             "YYY          in D:\\AI\\A\\aircraft.cfg [fltsim.0]"}},
                           {invalidModelsFile,
                            {"Airship          in D:\\AI\\D\\aircraft.cfg",
                             "Zeppelin         in D:\\AI\\C\\aircraft.cfg"}},
                           {modelFixesFile,
                            {"Model fix: Typhoon found in D:\\AI\\A\\aircraft.cfg changed into EUFI",
                             "Model fix: B737-800 found in D:\\AI\\B\\aircraft.cfg changed into B738"}}}));
}

// Every scan writes the lines of its own files only: nothing of an earlier scan in the
// same process is written again or kept, and the titles an earlier scan took are free.
TEST_F(LiveryScanDriver, EachScanWritesOnlyItsOwnReports) {
    test::DbaseContent content = test::scanDbase();
    content.registrations.push_back({"PH-BXE", "KLM", "B738", "KLC", "0"});
    test::installDbaseTables(content);
    // Together with the empty aircraft below, this gives four report files with one line each.
    // PH-BXE causes the conversion, the code XYZ both the invalid airline and the incomplete
    // section, and the aircraft without sections the last one.
    writeAircraft("D:\\AI\\A\\B738", "B738",
                  {livery("KLM B738 PH-BXE", "KLM", "PH-BXE"), livery("unknown airline", "XYZ"),
                   livery("DLH B738", "DLH")});
    test::writeAircraftFolder(platform::nativePath("D:\\AI\\A\\empty"), {"A320", {}});
    writeAircraft("D:\\AI\\B", "A320", {livery("BAW A320", "BAW")});

    setFolders({"D:\\AI\\A"});
    gf_scanLiveries();
    const Lines firstList = listFile();
    const ReportFiles firstReports = reportFiles();
    Lines written;
    for (const auto& [path, lines] : firstReports)
        written.push_back(fmt::format("{}: {}", path, lines.size()));
    EXPECT_EQ(written, (Lines{"output\\errors\\InvalidAirlineCodes.txt: 1",
                              "output\\errors\\IncompleFltsimSections.txt: 1",
                              "output\\info\\AircraftCfgWithNoFltsimSection.txt: 1",
                              "output\\info\\AirlineModelConversions.txt: 1"}));

    // Scanning A again must give the same result: a title still taken would shorten the list and a
    // line kept in memory would double a report. B has nothing to report, so after its scan every
    // file of A has to be gone.
    for (const Lines& folders : {Lines{"D:\\AI\\A"}, Lines{"D:\\AI\\B"}}) {
        SCOPED_TRACE(folders.front());
        SCAN_LIVERIES.current = true; // switched on again in the window
        gf_clearLiveryTables();
        setFolders(folders);
        gf_scanLiveries();
        if (folders.front() == "D:\\AI\\A") {
            EXPECT_EQ(listFile(), firstList);
            EXPECT_EQ(reportFiles(), firstReports);
        } else {
            EXPECT_EQ(listFile(), Lines{"BAW A320 [BAW A320] - pax p0"});
            EXPECT_EQ(reportFiles(), ReportFiles{});
        }
        EXPECT_EQ(mainWindow.liveryCount.load(), folders.front() == "D:\\AI\\A" ? firstList.size() : 1u);
    }
}

// An exit request during the scan: nothing is written, the option stays on, the tables are
// not built, and the next scan finds every livery again.
TEST_F(LiveryScanDriver, AnInterruptedScanWritesNothingAndTheNextScanFindsEverything) {
    writeAircraft("D:\\AI\\one", "A320", {livery("DLH A320 one", "DLH"), livery("unknown airline", "XYZ")});
    writeAircraft("D:\\AI\\two", "B738", {livery("KLM B738 two", "KLM")});
    setFolders({"D:\\AI\\one", "D:\\AI\\two"});
    // An earlier list, so that its absence afterwards shows that the scan had deleted it and wrote
    // no new one.
    box.writeFile(liveriesScannedFile, test::liveriesScannedXml({{"KLM", "B738", "KLM 737", "", false}}));

    // The scan waits for the only worker slot, which the test holds until the exit is asked for.
    scanWorkerLimit = 1;
    // With a limit of 1 the test now holds the only slot, and the scan thread has to wait when it
    // wants to parse its first aircraft.cfg.
    gf_waitForWorkerSlot();
    std::jthread scan([] { gf_scanLiveries(); });
    // This line shows that the scan is past its start and its failed download. Setting userClosed
    // earlier could end the scan before it reaches the folders, which is a different case.
    ASSERT_TRUE(
        test::waitUntil([] { return test::logHasLine("===> reading input\\AIG-regcodes.xml failed?"); }));
    // Has to be set before the slot is given back; otherwise the scan could go on to the second
    // folder before it sees the request.
    userClosed = true;
    gf_releaseWorkerSlot();
    // The checks below read files and globals that the scan thread writes, so it must have ended
    // first.
    scan.join();

    EXPECT_EQ(log().find("found in D:\\AI\\two"), std::string::npos);
    EXPECT_FALSE(platform::exists(liveriesScannedFile));
    EXPECT_EQ(reportFiles(), ReportFiles{});
    EXPECT_TRUE(SCAN_LIVERIES.current);
    EXPECT_EQ(test::savedParameter("SCAN_LIVERIES"), "true");
    EXPECT_FALSE(liveryIndexBuilt);
    EXPECT_EQ(log().find(scanEnd), std::string::npos);
    expectScanStateEmpty();

    // Titles left taken by anything before are free again when a scan starts.
    userClosed = false;
    for (const char* title : {"DLH A320 one", "KLM B738 two"})
        seenLiveryTitles.insert(title);
    gf_scanLiveries();
    EXPECT_EQ(listFile(), (Lines{"DLH A320 [DLH A320 one] - pax p0", "KLM B738 [KLM B738 two] - pax p0"}));
    // One line only: the unknown airline that the interrupted scan may have met is not reported a
    // second time.
    EXPECT_EQ(fileLines(invalidAirlinesFile).size(), 1u);
    EXPECT_FALSE(SCAN_LIVERIES.current);
}

// What a scan shows while it runs and how it starts in the log; an exit asked for before
// the first folder keeps the scan from clearing the status line again.
TEST_F(LiveryScanDriver, TheStatusLineTellsAPrioritizedManualScan) {
    struct Case {
        bool automatic;
        bool prioritize;
        std::string status;
        std::string startLine;
    };
    // The double blank is part of the expected text, which is compared exactly. The word
    // "prioritized" appears only for a manual scan; the automatic one leaves it out even with the
    // option on.
    const Case cases[] = {
        {false, false, "Scanning  for liveries ...", manualStart},
        {false, true, "Scanning prioritized  for liveries ...", manualStart},
        {true, true, "Scanning  for liveries ...",
         "++++++++++++++++++++++++ liveries scan automatic starts ++++++++++++++++++++++++++++++++"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        LIG_AUTOMATIC.current = c.automatic;
        LIG_PRIORITIZE.current = c.prioritize;
        // A manual scan without any folder would end with error 48 before it shows a status. The
        // folder need not exist, since the exit request comes before it is looked at.
        setFolders({"D:\\AI"});
        gf_clearStatus();
        const std::size_t logBefore = log().size();
        // Set before the call, so the status text is still there to read afterwards. An
        // interrupted scan also leaves the option on, which is why the loop never switches it on
        // again.
        userClosed = true;
        gf_scanLiveries();
        userClosed = false;
        {
            // The status text is guarded by this mutex; the inner block gives it back before the
            // log is read.
            std::lock_guard lock(mainWindow.statusMutex);
            EXPECT_EQ(mainWindow.infoText, c.status);
        }
        // The position was taken from log() as well, which removes the carriage returns, so it
        // fits this text but not the raw file.
        const std::string text = log().substr(logBefore);
        EXPECT_NE(text.find("\n" + c.startLine + "\n"), std::string::npos) << text;
        EXPECT_EQ(text.find("Scanning"), std::string::npos) << "the status text is not logged";
    }
}

TEST_F(LiveryScanDriver, ReportLinesAreWrittenInPlaceOfTheFileWithWindowsLineEnds) {
    // The older content is longer than the new, so any remainder would show if the file were
    // overwritten without being cut. An empty list then leaves an empty file and does not delete
    // it.
    box.writeFile("output\\lines.txt", "an older and longer content\r\n");
    EXPECT_TRUE(lf_writeLinesToFile({"b", "", "a"}, "output\\lines.txt"));
    EXPECT_EQ(box.readFile("output\\lines.txt"), "b\r\n\r\na\r\n");
    EXPECT_TRUE(lf_writeLinesToFile({}, "output\\lines.txt"));
    EXPECT_EQ(box.readFile("output\\lines.txt"), "");
    // A missing folder is not created, and a path that is itself a folder cannot be written; both
    // are told by the return value and not by an exception.
    EXPECT_FALSE(lf_writeLinesToFile({"x"}, "missing\\lines.txt"));
    EXPECT_FALSE(lf_writeLinesToFile({"x"}, "output"));
}

// A real AI package scanned from its folder through to the tables: a type known only by
// its fixes, military parking codes the data base does not know, one registration it
// knows (14-70, of the Spanish air force AME).
TEST_F(LiveryScanDriver, RealPackageEndToEnd) {
    SKYVANE_REQUIRE_REALDATA();
    // The folder parameters and the log use Windows paths, and the same text is looked for in the
    // log below.
    const std::string package = platform::windowsPath(
        test::realDataFolder() / "aircraft/nbai_ef2000_spain_ala14/SAF_ALA14_EF2000_FSX_P3D");
    setFolders({package});

    gf_scanLiveries();
    const Lines list = listFile();
    // Stops the test here when the count is wrong, since front(), list[1] and back() need the
    // entries to exist.
    ASSERT_EQ(list.size(), 34u);
    // Only the registration 14-70 is known, so this livery gets the airline AME of its record. The
    // codes in the package are unknown to the data base, and the liveries checked next fall back
    // to PVT.
    EXPECT_EQ(list.front(), "AME EUFI [MAIW_NBAI_T1_SAF Ala14 CE-16 11] 14-70 pax p0");
    EXPECT_EQ(list[1], "PVT EUFI [MAIW_NBAI_F2_SAF Ala14 C.16-31] 14-01 pax p0");
    EXPECT_EQ(list.back(), "PVT EUFI [MAIW_NBAI_T1_SAF Ala14 CE-16 12] 14-71 pax p0");

    const ReportFiles reports = reportFiles();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].first, invalidAirlinesFile);
    EXPECT_EQ(reports[0].second.size(), 34u);
    EXPECT_TRUE(std::ranges::is_sorted(reports[0].second));
    EXPECT_EQ(reports[1].first, modelFixesFile);
    EXPECT_EQ(reports[1].second.size(), 2u);
    EXPECT_TRUE(
        logHasInOrder({"34 liveries found in " + package, "34 liveries in output\\LiveriesScanned.xml",
                       "Errors:", "34 invalid airline codes, see output\\errors\\InvalidAirlineCodes.txt",
                       "2 code fixes, see output\\errors\\Fixes.txt", "Information:", scanEnd,
                       "34 liveries read from output\\LiveriesScanned.xml"}))
        << log();
    EXPECT_TRUE(liveryIndexBuilt);
    // The two airlines are AME and PVT; the list is sorted by airline and has PVT in both its
    // second and its last place.
    EXPECT_EQ(liveriesByAirline.size(), 2u);
    EXPECT_FALSE(SCAN_LIVERIES.current);
}

} // namespace
} // namespace kiv
