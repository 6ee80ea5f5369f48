#include "airfields/scenery/airport_scan.hpp"

#include "aircraftdata/dbase.hpp"
#include "airfields/scenery/apf_generation.hpp"
#include "airfields/scenery/scan_log.hpp"
#include "core/exceptions.hpp"
#include "core/parameters/parameter_table.hpp"
#include "core/program_folders.hpp"
#include "app/install_detection.hpp"
#include "core/sim_install.hpp"
#include "core/worker_slots.hpp"
#include "platform/files.hpp"
#include "support/bgl_builder.hpp"
#include "support/program_sandbox.hpp"
#include "support/program_window.hpp"
#include "support/standin_server.hpp"
#include "support/unreadable_folder.hpp"
#include "shared/main_window.hpp"

#include <algorithm>
#include <fmt/format.h>
#include <gtest/gtest.h>

namespace kiv {
namespace {

using test::logHasLine;

// Ends in a backslash because the first test appends "Scenery\0301" to it directly.
constexpr const char* installPath = "C:\\Program Files\\Lockheed Martin\\Prepar3D v5\\";

// Builds one airport whose gates are numbered from 1 and lie 0.001 degrees of latitude apart, so
// no two share a position: 3 gates give latitudes 40, 40.001 and 40.002.
std::string airportBgl(const std::string& ident, int gates) {
    std::vector<test::BglParkingSpec> spots;
    for (int i = 0; i < gates; ++i) {
        test::BglParkingSpec spot;
        spot.number = static_cast<std::uint32_t>(i + 1);
        spot.lat = 40 + 0.001 * i;
        spots.push_back(spot);
    }
    return test::bglAirportFile({test::bglAirportRecord(ident, false, 0, {test::bglParkingList(spots, false)})});
}

// The stand list stays empty, so the stock files of these tests differ in their parameters alone.
std::string stockFile(const std::string& parameters) {
    return "<?xml version=\"1.0\"?>\n<meta />\n<parameters>" + parameters + "</parameters>\n<parkpositions />\n";
}

class AirportScanTest : public ::testing::Test {
protected:
    // The body runs after box_ and downloads_ are constructed, so the folders are created with the
    // sandbox already in place.
    AirportScanTest() {
        for (std::string_view folder : {outputFolder, outputInfoFolder, airportsFolder, myOrbxFolder, myThirdpartyFolder})
            platform::createDirectory(folder);
        // The install path comes first: lf_setStockAirportsPath takes no argument and works from
        // the parameter's current value. The destructor repeats the pair in the same order.
        SIM_INSTALL_PATH.setCurrent(installPath);
        lf_setStockAirportsPath();
        gf_resetWorkerSlots();
        DbaseTables tables;
        tables.publisherGroups = {{"Some Publisher"}};
        // The digit behind EHAM is the number of stands in the archived file. A scanned EHAM with
        // 3 gates exceeds 2, so it is both linked and generated; YSSY, as a listed simaddon
        // airport, is linked whatever its number of gates.
        tables.simaddonAirports = {"YSSY"};
        tables.thirdpartyAirports = {{"Some Publisher", {"EHAM2"}}};
        gf_installDbaseTables(std::move(tables));
        scanLog.clear();
        scanProducedApf = false;
        SCAN_AIRPORTS.current = true;
    }
    // Puts the global parameters and tables back while the sandbox still exists, since members are
    // destroyed after this body.
    ~AirportScanTest() override {
        AFG_AUTOMATIC.current = true;
        SCAN_AIRPORTS.current = true;
        for (StringParameter& folder : afolders) folder.setCurrent("");
        SIM_INSTALL_PATH.setCurrent("");
        lf_setStockAirportsPath();
        gf_installDbaseTables(DbaseTables{});
    }

    // Switches from automatic detection to the user's own folders and fills afolders from index 0.
    // Entries beyond the given list keep their value, and the list must not be longer than
    // afolders.
    static void useFolders(std::initializer_list<const char*> folders) {
        AFG_AUTOMATIC.current = false;
        std::size_t i = 0;
        for (const char* folder : folders) afolders[i++].setCurrent(folder);
    }

    // Declared before downloads_, whose initializer needs box_.root(); swapping the two would use
    // the sandbox before it is constructed.
    test::ProgramSandbox box_;
    test::ServedDownloads downloads_{box_.root()};
};

TEST_F(AirportScanTest, WrongUserFoldersStopTheScanBeforeAnythingIsEmptied) {
    struct Case {
        std::vector<const char*> folders;
        std::string error;
    };
    // Needs to be a named string that outlives the cases, because the second case keeps a pointer
    // to its characters.
    const std::string stockFolder = std::string(installPath) + "Scenery\\0301";
    const Case cases[] = {
        {{"", "", ""}, "49: Set afolder parameter(-s) to your add-on airports first, see Manual 6.1"},
        {{"D:\\Addons", "", stockFolder.c_str()}, "42: parameter afolder2 points to stock airports instead of add-on airports!"},
    };
    // Serves as the witness: the scan empties this folder at its start, so the file survives only
    // if the folder check comes first.
    box_.writeFile("airports\\my_ORBX\\EGLL.xml", "earlier");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        AFG_AUTOMATIC.current = false;
        // Each case sets all three entries, so nothing of the case before remains. The error text
        // counts from 0 too: the stock folder in the third entry is reported as afolder2.
        for (std::size_t i = 0; i < c.folders.size(); ++i) afolders[i].setCurrent(c.folders[i]);
        try {
            gf_scanAddonAirports();
            // A non-fatal failure, so the remaining case still runs.
            ADD_FAILURE() << "no error";
        } catch (const UserErrorException& e) {
            EXPECT_EQ(std::string(e.what()), c.error);
        }
        // A refused scan leaves its switch on, unlike a finished one.
        EXPECT_TRUE(SCAN_AIRPORTS.current);
        EXPECT_TRUE(platform::exists("airports\\my_ORBX\\EGLL.xml"));
    }
}

// The user's folders: one missing, one a file, one with an ORBX airport, a listed ORBX
// airport and two third-party airports; the stock files on the server decide which
// generated files are offered for offline learning.
TEST_F(AirportScanTest, AScanMakesTheAirportFilesItsLogAndTheOfflineLearningCopies) {
    // The four airports take different routes: YMML is not a listed simaddon airport and is
    // generated, YSSY is linked only, EHAM with 3 gates against 2 archived is linked and
    // generated, and EDXY has an unknown publisher and is generated.
    box_.writeFile("D:\\Addons\\ORBX\\YMML\\scenery\\YMML.bgl", airportBgl("YMML", 2));
    box_.writeFile("D:\\Addons\\ORBX\\YSSY\\scenery\\YSSY.bgl", airportBgl("YSSY", 5));
    box_.writeFile("D:\\Addons\\Some Publisher\\EHAM.bgl", airportBgl("EHAM", 3));
    box_.writeFile("D:\\Addons\\Nobody\\EDXY.bgl", airportBgl("EDXY", 1));
    box_.writeFile("D:\\file.txt", "x");
    // These two files must be gone afterwards: one lies in a folder for generated files, the other
    // in the folder for offline learning copies.
    box_.writeFile("airports\\my_thirdparty\\LFPG.xml", "from an earlier scan");
    box_.writeFile("TBLO\\OLD1.xml", "from an earlier scan");
    // YMML and EHAM get stock files that lead to a copy, although their parameters differ. EDXY
    // gets none, so its request ends in a 404 and it is not offered.
    downloads_.serve("P3D/archive/stock/YMML.xml", stockFile("<parameter name=\"Qf_real\" value=\"0\" />"));
    downloads_.serve("P3D/archive/stock/EHAM.xml", stockFile("<parameter name=\"Qf_real\" value=\"-1\" />"
                                                             "<parameter name=\"Qf_soft\" value=\"12\" />"
                                                             "<parameter name=\"WEEK\" value=\"18\" />"));
    useFolders({"D:\\Missing", "D:\\file.txt", "D:\\Addons"});
    box_.markLog();
    gf_scanAddonAirports();

    // Compared as a whole, so order and blank lines count too. The ORBX airports come before the
    // third-party ones, and each group with a copy closes with its own request to zip the folder.
    const std::vector<std::string> expected = {
        "",
        "++++++++++++++++++++++++ airports scan manual  starts +++++++++++++++++++++++++++++",
        "D:\\Missing does not exist, skipped!",
        "D:\\file.txt is not a folder name, skipped!",
        "output\\info\\AirportsScanLog.txt written",
        "YMML copied to TBLO\\YMML.xml",
        "",
        fmt::format("===> zip folder \"{}\\TBLO\", and mail to \"airports@skyvane.example\" please!",
                    platform::currentFolder()),
        "",
        fmt::format("===> transfer of {}P3D/archive/stock/EDXY.xml failed: The requested URL returned error: 404",
                    downloads_.downloadBaseUrl()),
        "===> EDXY Not suitable for offline learning",
        "EHAM copied to TBLO\\EHAM.xml",
        "",
        fmt::format("===> zip folder \"{}\\TBLO\", and mail to \"airports@skyvane.example\" please!",
                    platform::currentFolder()),
        "",
        "Airports scan successful",
        "SCAN_AIRPORTS=false",
        "-------------------------- airports scan ends    ----------------------------",
        "",
    };
    EXPECT_EQ(box_.logLinesSinceMark(), expected);
    const std::string scanLogFile = box_.readFile("output\\info\\AirportsScanLog.txt");
    // Looked up one by one, so the order in which the airports were scanned does not matter here.
    // The last line also checks the singular "1 position".
    for (const char* line : {"Scanning for addon airports in D:\\Addons\r\n", "simaddon airport YSSY linked to "
                             "archive/simaddon/YSSY.xml\r\n", "Generated YMML.xml: 2 positions\r\n",
                             "Generated EHAM.xml: 3 positions\r\n", "Generated EDXY.xml: 1 position\r\n"})
        EXPECT_NE(scanLogFile.find(line), std::string::npos) << line << scanLogFile;
    // What the folders hold now: the earlier scan's file is gone; the generated file of the
    // linked EHAM went once it was copied.
    for (const auto& [path, present] : std::vector<std::pair<const char*, bool>>{
             {"airports\\my_ORBX\\YSSY.txt", true}, {"airports\\my_ORBX\\YMML.xml", true},
             {"airports\\my_thirdparty\\EHAM.txt", true}, {"airports\\my_thirdparty\\EHAM.xml", false},
             {"airports\\my_thirdparty\\EDXY.xml", true}, {"airports\\my_thirdparty\\LFPG.xml", false},
             {"TBLO\\YMML.xml", true}, {"TBLO\\EHAM.xml", true}, {"TBLO\\OLD1.xml", false},
             {"TBLO\\EDXY.xml", false}, {"YMML.xml", false}, {"EDXY.xml", false}})
        EXPECT_EQ(platform::exists(path), present) << path;
    // YMML and EHAM were copied; EDXY was turned down and does not count.
    EXPECT_EQ(offlineLearningCount.load(), 2);
    EXPECT_TRUE(mainWindow.addonScanComplete.load());
    // The switch goes off in memory and in the saved parameters, so a later start does not read it
    // as true.
    EXPECT_FALSE(SCAN_AIRPORTS.current);
    EXPECT_EQ(test::savedParameter("SCAN_AIRPORTS"), "false");
}

// Generated files that cannot be read: each failed copy is a problem line, and the scan
// goes on without counting it.
TEST_F(AirportScanTest, ACopyForOfflineLearningThatFailsIsLogged) {
    // Written before the folders are locked. The copying step is called directly below, because a
    // full scan would first empty both folders.
    box_.writeFile("airports\\my_ORBX\\YMML.xml", "generated");
    box_.writeFile("airports\\my_thirdparty\\EHAM.xml", "generated");
    downloads_.serve("P3D/archive/stock/YMML.xml", stockFile("<parameter name=\"Qf_real\" value=\"0\" />"));
    downloads_.serve("P3D/archive/stock/EHAM.xml", stockFile("<parameter name=\"Qf_real\" value=\"0\" />"));
    const test::UnreadableFolder orbx(platform::nativePath("airports\\my_ORBX"), test::UnreadableFolder::Lock::search);
    const test::UnreadableFolder thirdparty(platform::nativePath("airports\\my_thirdparty"),
                                            test::UnreadableFolder::Lock::search);
    // Where the lock has no effect, for instance for an account that may read everything, the
    // copies would succeed and the test would prove nothing.
    if (!orbx.locked() || !thirdparty.locked()) GTEST_SKIP() << "the folders stay readable";
    box_.markLog();
    lf_copyForOfflineLearning();
    const std::vector<std::string> lines = box_.logLinesSinceMark();
    // The two groups word a failed copy differently: ORBX names the source alone, third party
    // names source and target.
    for (const char* line : {"===> failed to copy airports\\my_ORBX\\YMML.xml",
                             "===> \"airports\\my_thirdparty\\EHAM.xml\" failed to copy \"TBLO\\EHAM.xml\"",
                             "All your ORBX airports are done, no off line learning needed.",
                             "All your third party airports are done, no off line learning needed."})
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
    EXPECT_EQ(offlineLearningCount.load(), 0);
    EXPECT_FALSE(mainWindow.addonScanComplete.load());
}

// Found through scenery.cfg; then a scan of the same process that finds nothing says so,
// and a scan log that cannot be written is reported.
TEST_F(AirportScanTest, EachScanReportsWhatItDid) {
    // No afolder is set in this test and AFG_AUTOMATIC is left alone, so the add-on folder is
    // known from this Local entry.
    box_.writeFile("C:\\ProgramData\\Lockheed Martin\\Prepar3D v5\\scenery.cfg",
                   "[Area.001]\r\nTitle=EDXY\r\nLocal=D:\\Addons\\EDXY\r\nActive=TRUE\r\nLayer=120\r\n");
    box_.writeFile("D:\\Addons\\EDXY\\scenery\\EDXY.bgl", airportBgl("EDXY", 2));
    box_.writeFile("TBLO\\OLD1.xml", "from an earlier scan");
    gf_scanAddonAirports();
    EXPECT_TRUE(logHasLine("Airports scan successful"));
    EXPECT_TRUE(logHasLine("===> EDXY Not suitable for offline learning"));
    EXPECT_TRUE(logHasLine("All your third party airports are done, no off line learning needed."));
    // Nothing was copied, so the folder itself is gone along with the old file in it.
    EXPECT_FALSE(platform::exists("TBLO"));
    EXPECT_EQ(offlineLearningCount.load(), 0);

    platform::remove("D:\\Addons\\EDXY\\scenery\\EDXY.bgl");
    platform::remove("output\\info\\AirportsScanLog.txt");
    // A folder with something in it now stands at the log's path. It can neither be removed like a
    // file nor opened for writing, which provokes both problem lines below.
    platform::createDirectories("output\\info\\AirportsScanLog.txt\\held");
    // Without a new mark, the lines of the first scan would spoil the checks for absent lines
    // further down.
    box_.markLog();
    SCAN_AIRPORTS.current = true;
    gf_scanAddonAirports();
    const std::vector<std::string> lines = box_.logLinesSinceMark();
    for (const char* line : {"problems with removing previous files (maybe still open?)",
                             "===> output\\info\\AirportsScanLog.txt could not be written",
                             "Warning: Scan has not found any add-on airports"})
        EXPECT_NE(std::ranges::find(lines, line), lines.end()) << line;
    // Reaching the end of the list means the line is absent: a scan without airports claims no
    // success and does not report on offline learning.
    EXPECT_EQ(std::ranges::find(lines, "Airports scan successful"), lines.end());
    EXPECT_EQ(std::ranges::find(lines, "All your third party airports are done, no off line learning needed."),
              lines.end());
    // The first scan generated this file. The second one cleared it away even though the old log
    // could not be removed.
    EXPECT_FALSE(platform::exists("airports\\my_thirdparty\\EDXY.xml"));
    EXPECT_FALSE(SCAN_AIRPORTS.current);
}

} // namespace
} // namespace kiv
