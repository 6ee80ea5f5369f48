/*
 * Checks how the registration files of the simulator become the list of folders to scan for
 * aircraft. The fixture's tests write add-ons.cfg, add-on.xml and simobjects.cfg into a sandbox,
 * run discover() and compare the folders, in their order, and the lines in Log.txt. The tests of
 * the line readers hand them text directly, without files. The fixture's tests share the global
 * SIM_INSTALL_PATH and the log file, which are set up before each test and put back after it.
 */
#include "aircraftdata/addon_discovery.hpp"
#include "core/log.hpp"
#include "core/parameters/parameter_table.hpp"
#include "platform/files.hpp"
#include "support/addon_builder.hpp"
#include "support/sandbox.hpp"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kiv {
namespace {

using test::AddOnComponentSpec;
using test::CfgSectionSpec;
using test::Sandbox;
using Folders = std::vector<std::string>;

// The version in the last folder name selects the registration files, so the tests write theirs
// under "5". Relative simobjects.cfg entries are expected below this folder, with one backslash
// between although it ends in one.
constexpr const char* installFolder = "C:\\Program Files\\Lockheed Martin\\Prepar3D v5\\";

// Gives each test a sandbox of its own, an installed simulator path and an open log. The sandbox
// is a member, so it exists before SetUp opens the log and is destroyed only after TearDown has
// closed it.
class AddOnDiscovery : public ::testing::Test {
protected:
    void SetUp() override {
        SIM_INSTALL_PATH.setCurrent(installFolder);
        gf_openLogFile();
    }
    void TearDown() override {
        gf_closeLogFile();
        // The parameter is global and would otherwise carry this test's path into the next one.
        SIM_INSTALL_PATH.setCurrent("");
    }

    // The folders the scan would receive: the add-on packages, then simobjects.cfg.
    static Folders discover() {
        Folders folders;
        // Both readers append to the same list, so the order of these two calls is the order of
        // the folders that the tests expect.
        lf_readP3DAddOnsAircraft(folders);
        lf_readP3DSimObjectsCfg(folders);
        return folders;
    }

    // Writes the file of version 5 only, which suits installFolder; a test with another version
    // has to write its own file.
    void writeUserAddOnsCfg(const std::vector<CfgSectionSpec>& packages) const {
        box.writeFile(lf_userAddOnsCfgPath("5"), test::addOnsCfgText(packages));
    }
    void writePackage(const std::string& folder, const std::vector<AddOnComponentSpec>& components) const {
        box.writeFile(folder + "\\add-on.xml", test::addOnXmlText("Test package", components));
    }

    // Removes the carriage returns so that the expected lines can end in a plain \n. The file is
    // read while the log is still open, and it holds everything logged since SetUp, so a check
    // that a line is absent covers all earlier steps of the test as well.
    std::string log() const {
        std::string text = box.readFile("Log.txt");
        std::erase(text, '\r');
        return text;
    }
    bool logHas(std::string_view line) const { return log().find(line) != std::string::npos; }

    Sandbox box;
};

TEST_F(AddOnDiscovery, RelativeComponentPathsLieBelowThePackageFolder) {
    writeUserAddOnsCfg({{"D:\\AI\\Skyvane AI Traffic"}, {"E:\\Traffic"}});
    writePackage("D:\\AI\\Skyvane AI Traffic", {{"Scenery", "Scenery"}, {"SimObjects", "SimObjects"}});
    // An absolute component path is taken as it stands, while a relative one is appended to the
    // package folder with its forward slash kept: "Extra/Aircraft" becomes
    // "E:\Traffic\Extra/Aircraft".
    writePackage("E:\\Traffic", {{"SimObjects", "F:\\Shared\\SimObjects"}, {"SimObjects", "Extra/Aircraft"}});
    // Creates the first expected folder so that the isDirectory check can hold. The other two are
    // never created and are listed all the same, so the readers do not test whether a component
    // folder exists.
    box.writeFile("D:\\AI\\Skyvane AI Traffic\\SimObjects\\Airplanes\\A320\\aircraft.cfg", "");

    const Folders folders = discover();
    EXPECT_EQ(folders, (Folders{"D:\\AI\\Skyvane AI Traffic\\SimObjects", "F:\\Shared\\SimObjects",
                                "E:\\Traffic\\Extra/Aircraft"}));
    EXPECT_TRUE(platform::isDirectory(folders.front())) << "a correctly installed package gives its folder";
    EXPECT_TRUE(
        logHas("\nReading C:\\Users\\pilot\\AppData\\Roaming\\Lockheed Martin\\Prepar3D v5\\add-ons.cfg "
               "for AI add-on packages...\n"));
    EXPECT_TRUE(logHas("path found:D:\\AI\\Skyvane AI Traffic\n"));
    EXPECT_TRUE(logHas("   exploring D:\\AI\\Skyvane AI Traffic\\add-on.xml\n"));
    EXPECT_TRUE(logHas("      Simobjects found:D:\\AI\\Skyvane AI Traffic\\SimObjects\n"));
    // The number counts folders, not packages: two packages are registered here, and the second
    // gives two folders.
    EXPECT_TRUE(logHas("\n3 AI add-on packages found\n"));
}

TEST_F(AddOnDiscovery, CountLineIsSingularForOneFolder) {
    // Written by hand because the blanks and the tab around the path matter: they are cut off for
    // the folder, "D:\One", but kept in the logged line.
    box.writeFile(lf_userAddOnsCfgPath("5"), "[Package.0]\r\nPATH= D:\\One \t\r\nACTIVE=true\r\n");
    writePackage("D:\\One", {{"SimObjects", "SimObjects"}});
    EXPECT_EQ(discover(), (Folders{"D:\\One\\SimObjects"}));
    EXPECT_TRUE(logHas("\npath found: D:\\One \\t\n")) << "the path as written, its tab escaped";
    EXPECT_TRUE(logHas("   exploring D:\\One\\add-on.xml\n"));
    EXPECT_TRUE(logHas("\n1 AI add-on package found\n"));
}

TEST_F(AddOnDiscovery, SimObjectsEntriesFollowThePackages) {
    writeUserAddOnsCfg({{"D:\\User"}});
    writePackage("D:\\User", {{"SimObjects", "SimObjects"}});
    box.writeFile(lf_simObjectsCfgPath("5"), test::simObjectsCfgText({{"D:\\Library"}}));

    // The two files are counted apart: simobjects.cfg logs 1 for D:\Library and does not add the
    // package's folder.
    EXPECT_EQ(discover(), (Folders{"D:\\User\\SimObjects", "D:\\Library"}));
    EXPECT_TRUE(logHas(
        "Reading C:\\ProgramData\\Lockheed Martin\\Prepar3D v5\\simobjects.cfg for AI add-on packages"));
    EXPECT_TRUE(logHas("\n1 AI add-on packages found\n")) << "the simobjects.cfg count has no singular";
}

TEST_F(AddOnDiscovery, InactivePackagesAndEntriesAreSkipped) {
    writeUserAddOnsCfg({{"D:\\Off", false}, {"D:\\On"}});
    // The inactive package gets a complete add-on.xml, so only its ACTIVE key can be the reason
    // why its folder is not in the list.
    writePackage("D:\\Off", {{"SimObjects", "SimObjects"}});
    writePackage("D:\\On", {{"SimObjects", "SimObjects"}});
    box.writeFile(lf_simObjectsCfgPath("5"),
                  test::simObjectsCfgText({{"D:\\Old AI", false}, {"D:\\New AI"}}));

    EXPECT_EQ(discover(), (Folders{"D:\\On\\SimObjects", "D:\\New AI"}));
    EXPECT_TRUE(logHas("   not active, skipped:D:\\Off\n"));
    EXPECT_FALSE(logHas("exploring D:\\Off"));
}

TEST_F(AddOnDiscovery, MissingFiles) {
    // No add-ons.cfg at all: its line and a zero count; the missing machine-wide files say nothing.
    EXPECT_TRUE(discover().empty());
    const std::string userCfg = lf_userAddOnsCfgPath("5");
    EXPECT_TRUE(logHas(userCfg + " not found!\n0 AI add-on packages found\n")) << log();
    // simobjects.cfg lies below ProgramData, so the absence of this word shows that its missing
    // file is not logged.
    EXPECT_FALSE(logHas("ProgramData"));

    // A package without add-on.xml, and one on a drive that does not exist, give nothing quietly.
    writeUserAddOnsCfg({{"D:\\Empty"}, {"Q:\\Gone"}, {"D:\\Good"}});
    // The readme makes the folder exist without an add-on.xml in it.
    box.writeFile("D:\\Empty\\readme.txt", "");
    writePackage("D:\\Good", {{"SimObjects", "SimObjects"}});
    EXPECT_EQ(discover(), (Folders{"D:\\Good\\SimObjects"}));
    EXPECT_FALSE(logHas("exploring D:\\Empty"));
    EXPECT_FALSE(logHas("exploring Q:"));
}

TEST_F(AddOnDiscovery, Utf16RegistrationFilesAreReadByTheirMark) {
    // The accented letters have to survive the conversion: the package's add-on.xml is found only
    // if the name read from add-ons.cfg is the one the folder was written under.
    box.writeFile(lf_userAddOnsCfgPath("5"),
                  test::utf16LittleEndianFile(test::addOnsCfgText({{"D:\\Flugzeuge Übersee"}})));
    box.writeFile("D:\\Flugzeuge Übersee\\add-on.xml",
                  test::utf16LittleEndianFile(test::addOnXmlText("Übersee", {{"SimObjects", "SimObjects"}})));
    box.writeFile(lf_simObjectsCfgPath("5"),
                  test::utf16LittleEndianFile(test::simObjectsCfgText({{"E:\\Bibliothèque"}})));
    EXPECT_EQ(discover(), (Folders{"D:\\Flugzeuge Übersee\\SimObjects", "E:\\Bibliothèque"}));
}

TEST_F(AddOnDiscovery, FoldersListedTwiceAreInTheListTwice) {
    writeUserAddOnsCfg({{"D:\\AI"}});
    writePackage("D:\\AI", {{"SimObjects", "SimObjects"}});
    box.writeFile(lf_simObjectsCfgPath("5"),
                  test::simObjectsCfgText({{"D:\\AI\\SimObjects"}, {"E:\\More"}, {"E:\\More"}}));
    // Nothing is removed from the list, neither a folder that both files name nor one named twice
    // in the same file. The counts include the repeats: 1 from the package and 3 from
    // simobjects.cfg.
    EXPECT_EQ(discover(), (Folders{"D:\\AI\\SimObjects", "D:\\AI\\SimObjects", "E:\\More", "E:\\More"}));
    EXPECT_TRUE(logHas("\n1 AI add-on package found\n"));
    EXPECT_TRUE(logHas("\n3 AI add-on packages found\n"));
}

TEST_F(AddOnDiscovery, UsesTheRegistrationFilesOfTheInstalledVersion) {
    // Replaces the path from SetUp, this time without a backslash at the end; the relative entry
    // "SimObjects\AI" must still be joined with one. "SimObjects\Airplanes" is a stock folder in
    // this version too and gives nothing.
    SIM_INSTALL_PATH.setCurrent("D:\\Prepar3D v6");
    box.writeFile(lf_userAddOnsCfgPath("6"), test::addOnsCfgText({{"D:\\Six"}}));
    writePackage("D:\\Six", {{"SimObjects", "SimObjects"}});
    box.writeFile(lf_simObjectsCfgPath("6"),
                  test::simObjectsCfgText({{"SimObjects\\Airplanes"}, {"SimObjects\\AI"}}));
    EXPECT_EQ(discover(), (Folders{"D:\\Six\\SimObjects", "D:\\Prepar3D v6\\SimObjects\\AI"}));
}

// simobjects.cfg: a path with "SimObjects" and a stock category is a stock folder wherever it
// lies; relative entries lie below the install folder.
TEST_F(AddOnDiscovery, SimObjectsEntries) {
    struct Case {
        const char* entry;
        const char* folder; // nullptr: skipped
    };
    // Both parts are needed for a skip: "D:\Airplanes" has the category without SimObjects and
    // stays, "D:\AI Library\SimObjects" has SimObjects without a category and stays,
    // "D:\AI\SimObjects\Airplanes" has both and goes, although it is outside the install folder.
    // "SimObjects\Misc AI Aircraft" is skipped as well, while "SimObjects\MyAI" is kept.
    const Case cases[] = {
        {"SimObjects\\Airplanes", nullptr},
        {"SimObjects\\Rotorcraft\\", nullptr},
        {"C:\\Program Files\\Lockheed Martin\\Prepar3D v5\\SimObjects\\Boats", nullptr},
        {"SimObjects\\MyAI", "C:\\Program Files\\Lockheed Martin\\Prepar3D v5\\SimObjects\\MyAI"},
        {"SimObjects\\Misc AI Aircraft", nullptr},
        {"AI Traffic\\Aircraft", "C:\\Program Files\\Lockheed Martin\\Prepar3D v5\\AI Traffic\\Aircraft"},
        {"D:\\AI\\MyAI", "D:\\AI\\MyAI"},
        {"D:\\AI\\SimObjects\\Airplanes", nullptr},
        {"D:\\Airplanes", "D:\\Airplanes"},
        {"D:\\AI Library\\SimObjects", "D:\\AI Library\\SimObjects"},
        {"\\\\server\\AI\\SimObjects\\Traffic", "\\\\server\\AI\\SimObjects\\Traffic"},
    };
    for (const Case& c : cases) {
        // The reader appends, so each case needs an empty list of its own.
        Folders folders;
        lf_readSimObjectsPathLine(c.entry, folders);
        EXPECT_EQ(folders, c.folder ? Folders{c.folder} : Folders{}) << c.entry;
    }
}

// add-ons.cfg and simobjects.cfg sections: only the named kind, keys in any case.
TEST(AddOnCfgSections, ReadsThePathAndActiveKeysOfTheNamedSections) {
    const std::vector<std::string> lines = {
        "PATH=D:\\before any section",
        "[Package.0]",
        "PATH=D:\\Add-ons\\MyPackages\\Required AI",
        "TITLE=My path to glory",
        "ACTIVE=true",
        "REQUIRED=true",
        "",
        "[DiscoveryPath.0]",
        "PATH=D:\\Add-ons",
        "[PACKAGE.1]",
        "  path = D:\\Second  ",
        "Path=D:\\Ignored second path",
        "active = FALSE",
        "[package.2]",
        "[Packages]",
        "PATH=D:\\not a package section",
    };
    const std::vector<AddOnCfgSection> sections = lf_readCfgSections(lines, "Package");
    // The three are Package.0, PACKAGE.1 and package.2. [Packages] lacks the dot and number and
    // does not count, and the path before the first header belongs to no section. ASSERT stops the
    // test here, as the lines below index the result.
    ASSERT_EQ(sections.size(), 3u);
    EXPECT_EQ(sections[0].path, "D:\\Add-ons\\MyPackages\\Required AI");
    EXPECT_TRUE(sections[0].active);
    // The first path key of a section wins; the second one is ignored.
    EXPECT_EQ(sections[1].path, "D:\\Second");
    // pathText keeps all that follows the equals sign, blanks included, while path is trimmed.
    EXPECT_EQ(sections[1].pathText, " D:\\Second  ");
    EXPECT_FALSE(sections[1].active);
    EXPECT_EQ(sections[2].path, "");
    // A section without an ACTIVE key counts as active, and one without a path is still returned,
    // with an empty path.
    EXPECT_TRUE(sections[2].active);

    // The key is what stands before the first equals sign, so "TITLE=path=D:\x" is a title and the
    // Path line below it gives the path.
    const std::vector<std::string> entries = {"[Entry.0]", "TITLE=path=D:\\x", "Path=SimObjects\\Airplanes",
                                              "[ENTRY.1]", "Title=D:\\path",   "Active=True"};
    const std::vector<AddOnCfgSection> read = lf_readCfgSections(entries, "Entry");
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].path, "SimObjects\\Airplanes");
    EXPECT_EQ(read[1].path, "") << "a title that holds the word path is no path";
}

// add-on.xml: each component whose category is SimObjects gives its path.
TEST(AddOnXml, SimObjectsComponents) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        Folders folders;
    };
    const std::string head = "<SimBase.Document Type=\"AddOnXml\" version=\"4,0\" id=\"add-on\">";
    const std::string tail = "</SimBase.Document>";
    // Path and category may come in either order, on one line or on several, and both are trimmed.
    // A component gives a folder only when it has the category and a path that is not empty. The
    // case of skipped packages goes by a name inside the path, whether the path is absolute or
    // relative.
    const Case cases[] = {
        {"path before category",
         {head, "<AddOn.Component>", "<Path>AI</Path>", "<Category>SimObjects</Category>",
          "</AddOn.Component>", tail},
         {"D:\\Pkg\\AI"}},
        {"one line",
         {head + "<AddOn.Component><Category>SimObjects</Category><Path>AI</Path></AddOn.Component>" + tail},
         {"D:\\Pkg\\AI"}},
        {"name between, category in other case and blanks",
         {head, "<AddOn.Component>", "  <Category> simobjects </Category>", "  <Name>My SimObjects</Name>",
          "  <Path>\tSimObjects\\Airplanes </Path>", "</AddOn.Component>", tail},
         {"D:\\Pkg\\SimObjects\\Airplanes"}},
        {"other categories and an empty path",
         {head, "<AddOn.Component><Category>Scenery</Category><Path>SimObjects</Path></AddOn.Component>",
          "<AddOn.Component><Category>SimObjects</Category><Path></Path></AddOn.Component>",
          "<AddOn.Component><Category>SimObjects</Category></AddOn.Component>", tail},
         {}},
        {"skipped packages",
         {head,
          "<AddOn.Component><Category>SimObjects</Category><Path>E:\\Lights "
          "Reborn\\SimObjects</Path></AddOn.Component>",
          "<AddOn.Component><Category>SimObjects</Category><Path>..\\Aerosoft Geneva "
          "Professional\\SimObjects</Path></AddOn.Component>",
          tail},
         {}},
        {"absolute and root paths",
         {head,
          "<AddOn.Component><Category>SimObjects</Category><Path>\\\\server\\ai</Path></AddOn.Component>",
          "<AddOn.Component><Category>SimObjects</Category><Path>E:\\AI</Path></AddOn.Component>", tail},
         {"\\\\server\\ai", "E:\\AI"}},
    };
    for (const Case& c : cases) {
        Folders folders;
        // The result says only that the XML could be read; a file that yields no folder still
        // returns true.
        EXPECT_TRUE(lf_readAddOnSimObjects(c.lines, "D:\\Pkg", folders)) << c.name;
        EXPECT_EQ(folders, c.folders) << c.name;
    }

    Folders folders;
    // The component is never closed, so the text is not well-formed XML and the reader returns
    // false.
    EXPECT_FALSE(lf_readAddOnSimObjects({head, "<AddOn.Component><Category>SimObjects</Category>", tail},
                                        "D:\\Pkg", folders));
    EXPECT_TRUE(folders.empty());
}

TEST_F(AddOnDiscovery, PackageInsideLightsRebornGivesNothing) {
    writeUserAddOnsCfg({{"D:\\Lights Reborn"}, {"D:\\Broken"}});
    // Here the component path is a plain "SimObjects"; the name that leads to the skip is in the
    // package folder, so the joined path is what counts.
    writePackage("D:\\Lights Reborn", {{"SimObjects", "SimObjects"}});
    box.writeFile("D:\\Broken\\add-on.xml", "<SimBase.Document><AddOn.Component>");
    EXPECT_TRUE(discover().empty());
    EXPECT_TRUE(logHas("===> D:\\Broken\\add-on.xml is no valid XML, package skipped\n")) << log();
}

// Real add-on.xml files written by others, in a sandbox machine with an add-ons.cfg of ours.
TEST_F(AddOnDiscovery, RealPackages) {
    SKYVANE_REQUIRE_REALDATA();
    namespace fs = std::filesystem;
    const fs::path real = test::realDataFolder();
    // This folder of the sandbox is what the tested code sees as drive D:.
    const fs::path drive = box.machine() / "drives" / "D";
    std::vector<CfgSectionSpec> packages;
    for (const char* file : {"add-on-utf-16.xml", "add-on.xml", "add-on_copy.xml",
                             "add-on_encoding_mismatch.xml", "add-on_win_encoding_no_bom.xml"}) {
        // Each file gets a folder named after it, since a package is found by a file called
        // add-on.xml: add-on_copy.xml becomes D:\add-on_copy\add-on.xml.
        const std::string name = fs::path(file).stem().string();
        fs::create_directories(drive / name);
        fs::copy_file(real / "p3dconfig" / "atoolstest" / file, drive / name / "add-on.xml");
        packages.push_back({"D:\\" + name});
    }
    fs::copy(real / "aircraft" / "nbai_ef2000_spain_ala14" / "SAF_ALA14_EF2000_FSX_P3D",
             drive / "SAF_ALA14_EF2000_FSX_P3D", fs::copy_options::recursive);
    packages.push_back({"D:\\SAF_ALA14_EF2000_FSX_P3D"});
    writeUserAddOnsCfg(packages);

    const Folders folders = discover();
    // Six packages are registered and three give a folder. The other three add nothing, yet none
    // of the six is reported as invalid XML.
    EXPECT_EQ(folders, (Folders{"D:\\add-on\\Content\\SimObjects\\Airplanes",
                                "D:\\add-on_copy\\Content\\SimObjects\\Airplanes",
                                "D:\\SAF_ALA14_EF2000_FSX_P3D\\SimObjects"}));
    // Only the last package was copied with its contents; of the others just the add-on.xml is
    // there.
    EXPECT_TRUE(platform::isDirectory(folders.back()));
    EXPECT_FALSE(logHas("no valid XML")) << log();
    EXPECT_TRUE(logHas("   exploring D:\\add-on-utf-16\\add-on.xml\n"));
    EXPECT_TRUE(logHas("   exploring D:\\add-on_win_encoding_no_bom\\add-on.xml\n"));
}

} // namespace
} // namespace kiv
