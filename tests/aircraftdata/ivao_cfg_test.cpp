/*
 * Checks how an IVAO package's aircraft.cfg becomes a list of liveries. The model comes from the
 * package folder in the path, and each section then needs an airline, taken from its title or else
 * looked up by its registration. Refused input is noted in shared lists of report lines, which
 * taken() hands over and empties, so a test can compare the lines of one call at a time. Paths are
 * written in Windows form, and nativePath gives the place where the test files are put.
 */
#include "aircraftdata/livery_scan_fixture.hpp"

#include <filesystem>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kiv {
namespace {

using test::describe;
using test::FltsimSpec;
using test::Lines;
using test::livery;
using test::taken;

class IvaoCfg : public test::LiveryScanTest {
protected:
    // Waits for a worker slot before the search, which is written to run as one of the program's
    // workers. The 4 comes back as "p4" in the described liveries.
    static Liveries parseIvao(const std::string& path) {
        gf_waitForWorkerSlot();
        return lf_searchIvaoLiveriesinFile(4, path);
    }
};

TEST_F(IvaoCfg, ModelFromThePackageFolder) {
    struct Case {
        std::string path;
        std::string model;
        std::string reported = {}; // the model text of the invalid-model line
    };
    // The fixed parts of the path match in any case, but the model does not: "B738w" and "B744F"
    // lose their last letter, while "B738W" and "b744f" are reported as they stand. A path of
    // another shape has no model text to report and shows blanks instead, for example with a
    // hyphen in the model, another file name or nothing before the package folder.
    const std::vector<Case> cases = {
        {"D:\\AI\\IVAO_MTL\\IVAO_B738w\\aircraft.cfg", "B738"},
        {"D:\\AI\\ivao_mtl\\ivao_B738\\AIRCRAFT.CFG", "B738"},
        {"D:\\AI\\IVAO_MTL\\IVAO_B744F\\aircraft.cfg", "B744"},
        {"D:\\AI\\IVAO_MTL\\IVAO_T154B2\\aircraft.cfg", "T154"},
        {"D:\\AI\\IVAO_MTL\\IVAO_GLID_SH\\aircraft.cfg", "GLID"},
        {"D:\\AI\\IVAO_MTL\\IVAO_GLID_KA8\\aircraft.cfg", "GLID"},
        {"D:\\AI\\IVAO_MTL\\IVAO_B738W\\aircraft.cfg", "", "B738W"},
        {"D:\\AI\\IVAO_MTL\\IVAO_b744f\\aircraft.cfg", "", "b744f"},
        {"D:\\AI\\IVAO_MTL\\IVAO_B737-800\\aircraft.cfg", "", "  "},
        {"D:\\AI\\ivao_x-csl\\B738\\aircraft.cfg", "", "  "},
        {"D:\\AI\\IVAO_MTL\\IVAO_B738\\sim.cfg", "", "  "},
        {"\\IVAO_MTL\\IVAO_B738\\aircraft.cfg", "", "  "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lf_ivaoModelFromPath(c.path), c.model) << c.path;
        // Emptying the list on each round ties a line to its own path, and also proves that a good
        // path reports nothing. The model text is padded to 16 characters.
        EXPECT_EQ(taken(invalidModelLines),
                  c.reported.empty() ? Lines{} : Lines{fmt::format("{:16} in {}", c.reported, c.path)})
            << c.path;
    }
    // A name that is no model but has a known fix is replaced by the model of that fix, and noted
    // in a list of its own instead of among the invalid ones.
    EXPECT_EQ(lf_ivaoModelFromPath("D:\\AI\\IVAO_MTL\\IVAO_Typhoon\\aircraft.cfg"), "EUFI");
    EXPECT_EQ(
        taken(modelFixLines),
        Lines{"Model fix: Typhoon found in D:\\AI\\IVAO_MTL\\IVAO_Typhoon\\aircraft.cfg changed into EUFI"});
}

// A walked path of any length is looked at without the stack growing with it.
TEST_F(IvaoCfg, AVeryLongPathIsAnInvalidModelAndNoCrash) {
    // The length sits in the model part here, which makes the model invalid; the second path has
    // it in front of the package folder, where any length is accepted and B738 is still found.
    const std::string longPath = "D:\\AI\\IVAO_MTL\\IVAO_" + std::string(200000, 'A') + "\\aircraft.cfg";
    EXPECT_EQ(lf_ivaoModelFromPath(longPath), "");
    const std::string longPrefix = "D:\\" + std::string(200000, 'x') + "\\IVAO_MTL\\IVAO_B738\\aircraft.cfg";
    EXPECT_EQ(lf_ivaoModelFromPath(longPrefix), "B738");
}

// The sections of one package file; "{0}" in an expected line is its folder, "{1}" its file.
TEST_F(IvaoCfg, AirlineFromTheTitle) {
    struct Case {
        FltsimSpec livery;
        std::string expected;         // empty: no livery
        std::string reportLine = {};  // in incompleteSectionLines
        std::string airlineLine = {}; // in invalidAirlineLines
        std::string logLine = {};
    };
    // Clears the parking codes so that the airline can come from the title or the registration
    // alone.
    const auto ivao = [](std::string title, std::string atcId = "") {
        FltsimSpec spec = livery(std::move(title), "", std::move(atcId), "GATE,CARGO");
        spec.parkingCodes.clear();
        return spec;
    };
    FltsimSpec bracket = ivao("B738 DLH [old]");
    FltsimSpec twoTitles = ivao("B738 DLH two titles");
    twoTitles.extraLines = {"title=B738 DLH other"};
    // A title on this list is passed over without a livery and without a report line.
    gf_setDontUseTitles({"B738 DLH not used"});
    // The position in this list is the section number, so inserting a case shifts the numbers in
    // the expected lines below it. A registration serves as fallback when the title has no airline
    // code. One of 13 characters, or one with nothing before its comma, is logged and dropped
    // while the livery stays. ZZZ also gives a livery, but without its registration.
    const std::vector<Case> cases = {
        {ivao("B738 DLH Lufthansa", "D-AIZA"), "DLH B738 [B738 DLH Lufthansa] D-AIZA pax p4"},
        {ivao("B738KLM"), "KLM B738 [B738KLM] - pax p4"},
        {ivao("b738 baw lower case"), "", "", "baw          in {1} [fltsim.2]"},
        {ivao("B738 ZZZ generic", "D-AIZA"), "ZZZ B738 [B738 ZZZ generic] - pax p4"},
        {ivao("Lufthansa B738"), "",
         "{0} [fltsim.4] misses airlinecode in title: Lufthansa B738, and no regcode"},
        {ivao("Lufthansa B738 2", "D-AIZA"), "DLH B738 [Lufthansa B738 2] D-AIZA pax p4"},
        {ivao("Lufthansa B738 3", "N999ZZ"), "",
         "{0} [fltsim.6] misses airlinecode in title: Lufthansa B738 3, and regcode unknownN999ZZ"},
        {ivao("Lufthansa B738 4", "D-ENOA"), "",
         "{0} [fltsim.7] misses airlinecode in title: Lufthansa B738 4, and regcode unknownD-ENOA"},
        {ivao("B738 DLH 7", "D-AIZA; x"), "DLH B738 [B738 DLH 7] D-AIZA; x pax p4"},
        {ivao("B738 DLH 8", "D-ABCDEFGHIJK"), "DLH B738 [B738 DLH 8] - pax p4", "", "",
         "regcode: 13, has more than 12 chars in title: B738 DLH 8\n"},
        {ivao("B738 DLH 9", ", D-AIZA"), "DLH B738 [B738 DLH 9] - pax p4", "", "",
         " empty regcode in: , D-AIZA\n"},
        {bracket, "", "{0}\\.air [fltsim.11] does not exist"},
        {ivao("B738 DLH not used"), ""},
        {ivao("B738KLM"), "", "{0} [fltsim.13] title already exists: B738KLM"},
        {twoTitles, "", "{0} [fltsim.14] has more than one title key"},
    };
    const std::string folder = "D:\\AI\\IVAO_MTL\\IVAO_B738w";
    const std::string file = folder + "\\aircraft.cfg";
    // No model name is given, so the sections have no model key and use the plain "model" folder
    // created below.
    test::AircraftCfgSpec spec{"", {}};
    for (const Case& c : cases)
        spec.liveries.push_back(c.livery);
    test::writeAircraftFolder(platform::nativePath(folder), spec);
    // A model folder "model" for the sections without a model key.
    std::filesystem::create_directories(platform::nativePath(folder) / "model");

    Lines expected, reports, airlines;
    // The expected lines are known at run time only, so fmt needs fmt::runtime to accept them as
    // format strings.
    const auto fill = [&](const std::string& line) { return fmt::format(fmt::runtime(line), folder, file); };
    for (const Case& c : cases) {
        if (!c.expected.empty()) expected.push_back(c.expected);
        if (!c.reportLine.empty()) reports.push_back(fill(c.reportLine));
        if (!c.airlineLine.empty()) airlines.push_back(fill(c.airlineLine));
    }
    EXPECT_EQ(describe(parseIvao(file)), expected);
    // Whole lists are compared, so the report lines must also come in the order of the sections,
    // with none left over.
    EXPECT_EQ(taken(incompleteSectionLines), reports);
    EXPECT_EQ(taken(invalidAirlineLines), airlines);
    const std::string text = log();
    for (const Case& c : cases) {
        if (!c.logLine.empty()) {
            EXPECT_NE(text.find(c.logLine), std::string::npos) << c.logLine;
        }
    }
}

TEST_F(IvaoCfg, FoldersAreCheckedModelFlightModelTexture) {
    const std::string folder = "D:\\AI\\IVAO_MTL\\IVAO_A320";
    FltsimSpec spec = livery("A320 DLH", "");
    spec.sim = "gone";
    spec.texture = "gone";
    test::writeAircraftFolder(platform::nativePath(folder), {"", {spec}});
    // Writing the folder creates what the section names, so both files have to be removed
    // afterwards. The model folder stays, the missing air file is reported, and the missing
    // texture is not mentioned because checking stops at the first failure.
    std::filesystem::remove(platform::nativePath(folder + "\\gone.air"));
    std::filesystem::remove_all(platform::nativePath(folder + "\\texture.gone"));
    EXPECT_TRUE(parseIvao(folder + "\\aircraft.cfg").empty());
    EXPECT_EQ(taken(incompleteSectionLines), Lines{folder + "\\gone.air [fltsim.0] does not exist"});
}

TEST_F(IvaoCfg, FilesThatGiveNoLiveries) {
    // A file under ivao_x-csl outside the IVAO_MTL shape is not even read.
    test::writeAircraftFolder(platform::nativePath("D:\\AI\\ivao_x-csl\\B738"),
                              {"B738", {livery("B738 DLH", "")}});
    EXPECT_TRUE(parseIvao("D:\\AI\\ivao_x-csl\\B738\\aircraft.cfg").empty());
    EXPECT_EQ(taken(invalidModelLines), Lines{"                 in D:\\AI\\ivao_x-csl\\B738\\aircraft.cfg"});

    // A folder with the name of the file: the path has the right shape and gives a model, but
    // there is no text to read, so the search ends with a log line and no liveries.
    std::filesystem::create_directories(platform::nativePath("D:\\AI\\IVAO_MTL\\IVAO_B738") / "aircraft.cfg");
    EXPECT_TRUE(parseIvao("D:\\AI\\IVAO_MTL\\IVAO_B738\\aircraft.cfg").empty());
    EXPECT_NE(log().find("===> no character set found for D:\\AI\\IVAO_MTL\\IVAO_B738\\aircraft.cfg\n"),
              std::string::npos);

    FltsimSpec gap = livery("A320 DLH", "");
    // Numbering has to start at 0 without gaps. With 2 as the first number the whole file is
    // refused, although the section itself is complete.
    gap.header = "[fltsim.2]";
    test::writeAircraftFolder(platform::nativePath("D:\\AI\\IVAO_MTL\\IVAO_A320"), {"", {gap}});
    EXPECT_TRUE(parseIvao("D:\\AI\\IVAO_MTL\\IVAO_A320\\aircraft.cfg").empty());
    EXPECT_EQ(
        taken(invalidCfgFileLines),
        Lines{
            "D:\\AI\\IVAO_MTL\\IVAO_A320\\aircraft.cfg contains non-consecutive [fltsim.x] numbers at .x=2"});
}

} // namespace
} // namespace kiv
