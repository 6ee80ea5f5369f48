// The add-on scenery folders found in scenery.cfg and scenery_add-ons.xml.

#include "airfields/scenery/scenery_discovery.hpp"
#include "core/parameters/parameter_table.hpp"
#include "app/install_detection.hpp"
#include "core/sim_install.hpp"
#include "support/program_sandbox.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace kiv {
namespace {

using Lines = std::vector<std::string>;

// The trailing backslash matters: expected folders are built by appending a relative path straight
// to this string.
constexpr const char* installPath = "C:\\Program Files\\Lockheed Martin\\Prepar3D v5\\";
constexpr const char* sceneryCfg = "C:\\ProgramData\\Lockheed Martin\\Prepar3D v5\\scenery.cfg";
constexpr const char* sceneryAddOnsXml = "C:\\ProgramData\\Lockheed Martin\\Prepar3D v5\\scenery_add-ons.xml";

// Binary mode keeps carriage returns and byte-order marks as they are on disk. A file that cannot
// be opened gives an empty string, not a failure.
std::string fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Gives each test its own sandbox machine with an installed simulator, and a way to put a
// scenery.cfg there and read it back.
class SceneryDiscovery : public ::testing::Test {
protected:
    // The Scenery folder and the install path are both in place before lf_setStockAirportsPath
    // runs, so keep this order.
    SceneryDiscovery() {
        // The simulator's stock scenery is there, as in an installed simulator.
        std::filesystem::create_directories(box_.machine() / "drives" / "C" / "Program Files" / "Lockheed Martin" /
                                            "Prepar3D v5" / "Scenery");
        SIM_INSTALL_PATH.setCurrent(installPath);
        lf_setStockAirportsPath();
    }
    // SIM_INSTALL_PATH is a global that outlives the fixture, so its value is cleared for whatever
    // test comes next.
    ~SceneryDiscovery() override { SIM_INSTALL_PATH.setCurrent(""); }

    // Writes the content to the place where the reader looks and starts from an empty list, so the
    // result holds only what this one call found.
    Lines readCfg(const std::string& content) {
        box_.writeFile(sceneryCfg, content);
        Lines folders;
        lf_readSceneryCfg(folders);
        return folders;
    }
    bool contains(const Lines& folders, const std::string& folder) {
        return std::ranges::find(folders, folder) != folders.end();
    }

    test::ProgramSandbox box_;
};

// Five of the nine sections count. [General] is no area, Area.002 is inactive, and 005 and 006 lie
// under the simulator's own Scenery folder. Key, value and section name may differ in case (003,
// 004), a title or folder with "Area" in it starts no new section (007), and blanks around key and
// value and a missing last line end do no harm (008).
TEST_F(SceneryDiscovery, ActiveAreasGiveTheirLocalFolders) {
    const std::string cfg =
        "[General]\r\nTitle=World\r\nLocal=Addon Scenery\\General\r\nActive=TRUE\r\n\r\n"
        "[Area.001]\r\nTitle=My Airport\r\nLocal=Addon Scenery\\MyAirport\r\nActive=TRUE\r\nLayer=120\r\n"
        "[Area.002]\r\nTitle=Off\r\nLocal=Addon Scenery\\Off\r\nActive=FALSE\r\n"
        "[Area.003]\r\nLocal=Addon Scenery\\Lower\r\nactive=true\r\n"
        "[AREA.004]\r\nLocal=D:\\Sceneries\\EGLL\r\nActive=TRUE\r\n"
        "[Area.005]\r\nLocal=Scenery\\World\r\nActive=TRUE\r\n"
        "[Area.006]\r\nLocal=Scenery\\0501\r\nActive=TRUE\r\n"
        "[Area.007]\r\nTitle=Area51\r\nLocal=Addon Scenery\\Area51\r\nActive=TRUE\r\nRequired=FALSE\r\n"
        "[Area.008]\r\n  Local = Addon Scenery\\Last  \r\n\tActive=TRUE";
    // The folders keep the order of the file. A relative Local gets the install path in front,
    // while one with a drive, as in Area.004, is taken as it stands.
    EXPECT_EQ(readCfg(cfg), (Lines{std::string(installPath) + "Addon Scenery\\MyAirport",
                                   std::string(installPath) + "Addon Scenery\\Lower", "D:\\Sceneries\\EGLL",
                                   std::string(installPath) + "Addon Scenery\\Area51",
                                   std::string(installPath) + "Addon Scenery\\Last"}));
    // The whole log is compared, so the empty line at either end and the absence of any line for a
    // skipped area are checked too.
    const Lines log = box_.logLines();
    EXPECT_EQ(log, (Lines{"", std::string("Reading: ") + sceneryCfg + " for airport add-ons ...",
                          std::string("      found:") + installPath + "Addon Scenery\\MyAirport",
                          std::string("      found:") + installPath + "Addon Scenery\\Lower",
                          "      found:D:\\Sceneries\\EGLL",
                          std::string("      found:") + installPath + "Addon Scenery\\Area51",
                          std::string("      found:") + installPath + "Addon Scenery\\Last",
                          "5 scenery add-on paths found", ""}));
}

// Neither file is written here. The entry already in the list shows that the readers leave earlier
// finds alone, which lets both fill one list.
TEST_F(SceneryDiscovery, AMissingFileGivesNoFolder) {
    Lines folders{"D:\\Before"};
    lf_readSceneryCfg(folders);
    lf_readSceneryAddOnsXml(folders);
    EXPECT_EQ(folders, Lines{"D:\\Before"});
    const Lines log = box_.logLines();
    EXPECT_NE(std::ranges::find(log, std::string(sceneryCfg) + " not found!"), log.end());
    EXPECT_NE(std::ranges::find(log, std::string(sceneryAddOnsXml) + " not found!"), log.end());
    // Each reader logs its own count: both say 0 although the list holds one folder.
    EXPECT_EQ(std::ranges::count(log, "0 scenery add-on paths found"), 2);
}

// The real libraries of two simulators: 196 and 203 areas, UTF-8 and ISO-8859-1.
TEST_F(SceneryDiscovery, RealSceneryLibraries) {
    SKYVANE_REQUIRE_REALDATA();
    const auto folder = test::realDataFolder() / "p3dconfig/atoolstest";
    const std::string install(installPath);
    // The library is read against this fixture's install path, so its relative entries are
    // expected there, whatever folder they came from originally.
    const Lines p3d = readCfg(fileBytes(folder / "scenery_p3dv4.cfg"));
    for (const std::string& taken : {install + "Addon Scenery\\Area51", install + "Addon Scenery\\Torgau",
                                     std::string("C:\\FlightPort\\EDFA_EDFB_EDFP_Feldberg-X_FSX")})
        EXPECT_TRUE(contains(p3d, taken)) << taken;
    for (const std::string& left : {install + "Addon Scenery\\norfolk-island",
                                    install + "Addon Scenery\\Test\\broken200_5000", install + "Scenery\\World",
                                    install + "Scenery\\0000", install + "Scenery\\Props"})
        EXPECT_FALSE(contains(p3d, left)) << left;
    // A folder named by several areas would pass the check above as well, so its single appearance
    // is counted separately.
    EXPECT_EQ(std::ranges::count(p3d, install + "Addon Scenery\\Area51"), 1);

    // This replaces the first library at the same path, and readCfg starts a new list, so no
    // folder of the first one can show up here.
    const Lines fsx = readCfg(fileBytes(folder / "scenery_fsx_cfg"));
    EXPECT_TRUE(contains(fsx, install + "Addon Scenery\\JetwayExclude"));
    EXPECT_FALSE(contains(fsx, install + "Scenery\\Global"));
}

// Two of the four Path elements count. Unlike in scenery.cfg, a relative path stays as written,
// without the install path. A Path whose end tag stands on the next line and an empty Path give
// nothing and are not counted in the log.
TEST_F(SceneryDiscovery, PackagePathsOfSceneryAddOnsXml) {
    box_.writeFile(sceneryAddOnsXml,
                   "<?xml version=\"1.0\"?>\n<AddOns>\n<Path>D:\\Addons\\KSEA\\Scenery</Path>\n"
                   "<Path>Relative\\Stays</Path><Name>x</Name>\n<Path>no end\n</Path>\n<Path></Path>\n</AddOns>\n");
    Lines folders;
    lf_readSceneryAddOnsXml(folders);
    EXPECT_EQ(folders, (Lines{"D:\\Addons\\KSEA\\Scenery", "Relative\\Stays"}));
    const Lines log = box_.logLines();
    EXPECT_NE(std::ranges::find(log, "found path:D:\\Addons\\KSEA\\Scenery"), log.end());
    EXPECT_NE(std::ranges::find(log, "2 scenery add-on paths found"), log.end());
}

// Package lists saved in UTF-16, with a declaration that contradicts the byte-order mark,
// and in Windows-1252 without one.
TEST_F(SceneryDiscovery, RealPackageListsInOtherEncodings) {
    SKYVANE_REQUIRE_REALDATA();
    const auto folder = test::realDataFolder() / "p3dconfig/atoolstest";
    const struct {
        const char* file;
        Lines paths;
    } cases[] = {
        {"add-on-utf-16.xml",
         {"G:\\Program Files\\Lockheed Martin\\Prepar3D v4\\Flightbeam\\Flightbeam - KMSP\\scenery",
          "G:\\Program Files\\Lockheed Martin\\Prepar3D v4\\Flightbeam\\Flightbeam - KMSP\\texture"}},
        {"add-on_encoding_mismatch.xml", {"NavigraphSimlink_64.dll"}},
        {"add-on_win_encoding_no_bom.xml", {"NavigraphSimlink_64.dll"}},
    };
    for (const auto& c : cases) {
        // The bytes are handed over undecoded, so finding the encoding is left to the reader. The
        // expected paths are plain narrow strings, also for the UTF-16 file.
        box_.writeFile(sceneryAddOnsXml, fileBytes(folder / c.file));
        Lines folders;
        lf_readSceneryAddOnsXml(folders);
        EXPECT_EQ(folders, c.paths) << c.file;
    }
}

} // namespace
} // namespace kiv
