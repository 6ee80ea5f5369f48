/*
 * Checks what the scan makes of a single BGL file: a link to an archived airport file, a generated
 * airport file, both or neither. Most tests go through scan(), which writes the BGL file, runs
 * lf_scanBglFile on it and hands back the scan log lines of that one call, and then look at the
 * two output folders. Generated files are read back with the program's own stand reader. The
 * program remembers what it has generated across calls, so tests that reuse an airport empty the
 * folders and call gf_forgetGeneratedApfs together.
 */
#include "airfields/scenery/apf_generation.hpp"

#include "aircraftdata/dbase.hpp"
#include "airfields/airportfiles/apf_reader.hpp"
#include "airfields/scenery/addon_folder_walk.hpp"
#include "airfields/scenery/scan_log.hpp"
#include "core/folders.hpp"
#include "core/parameters/parameter_table.hpp"
#include "app/install_detection.hpp"
#include "core/sim_install.hpp"
#include "core/program_folders.hpp"
#include "core/worker_slots.hpp"
#include "platform/files.hpp"
#include "support/bgl_builder.hpp"
#include "support/program_sandbox.hpp"
#include "support/program_window.hpp"

#include <algorithm>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <thread>

namespace kiv {
namespace {

using test::BglParkingSpec;

// Gates G1, G2, ... in a row, and helipads after them when asked.
std::string airportBgl(const std::string& ident, int gates, int helipads = 0, bool v5Form = false) {
    std::vector<BglParkingSpec> spots;
    for (int i = 0; i < gates; ++i) {
        BglParkingSpec spot;
        spot.number = static_cast<std::uint32_t>(i + 1);
        spot.lat = 52.3 + 0.001 * i;
        spots.push_back(spot);
    }
    // The name ends up as the airport_name parameter of the generated file, where a later test
    // looks for it.
    std::vector<std::string> subrecords = {test::bglNameSubrecord("Field " + ident)};
    // The helipads run south from 52.2 and the gates north from 52.3, so the two kinds never share
    // a position.
    for (int i = 0; i < helipads; ++i) subrecords.push_back(test::bglHelipadSubrecord({52.2 - 0.001 * i, 4.7, 20, 0}));
    // The same form goes to the stand list and to the airport record, so that one file does not
    // mix the two.
    subrecords.push_back(test::bglParkingList(spots, v5Form));
    return test::bglAirportFile({test::bglAirportRecord(ident, v5Form, 0, subrecords)});
}

class ApfGenerationTest : public ::testing::Test {
protected:
    ApfGenerationTest() {
        DbaseTables tables;
        tables.publisherGroups = {{"Some Publisher"}, {"Other Publisher"}};
        tables.simaddonAirports = {"YSSY"};
        // An entry is an airport code followed by the archived number of stands. The neighbours
        // are there to catch a wrong match: for "Some Publisher" and EHAM the tests expect 2, not
        // the 1 under the lower-case spelling and not the 9 of the later entry. EHAM without a
        // number covers a count that cannot be read.
        tables.thirdpartyAirports = {{"some publisher", {"EHAM1"}},
                                     {"Some Publisher", {"EGLL10", "EHAM2", "EHAM9"}},
                                     {"Other Publisher", {"EHAM", "LFPG1"}}};
        gf_installDbaseTables(std::move(tables));
        for (std::string_view folder : {airportsFolder, myOrbxFolder, myThirdpartyFolder})
            platform::createDirectory(folder);
        // The log, the result flag and the memory of generated files are global, so each test
        // starts by clearing them.
        scanLog.clear();
        scanProducedApf = false;
        gf_forgetGeneratedApfs();
    }
    ~ApfGenerationTest() override { gf_installDbaseTables(DbaseTables{}); }

    // Calls the scan of one file directly, without the folder walk and its parallel tasks, so the
    // lines come in a fixed order.
    std::vector<std::string> scan(const std::string& path, const std::string& bytes) {
        box_.writeFile(path, bytes);
        lf_scanBglFile(path);
        std::vector<std::string> lines;
        // Swapping takes the lines out and leaves the log empty, so the next call returns its own
        // lines only.
        lines.swap(scanLog);
        return lines;
    }

    std::vector<std::string> standNames(std::string_view folder, const std::string& icao) {
        const std::string text = box_.readFile(fmt::format("{}\\{}.xml", folder, icao));
        pugi::xml_document document;
        // EXPECT rather than ASSERT, because gtest's fatal assertions need a function that returns
        // void.
        EXPECT_TRUE(document.load_string(text.c_str()));
        std::vector<ParkPosition> stands;
        // This reader keeps unique stands, so a comparison with the number of gates also fails
        // when two stands are written as the same one. It gives the names in lower case.
        lf_readUniqueStands(document, stands);
        std::vector<std::string> names;
        for (const ParkPosition& stand : stands) names.push_back(stand.name);
        return names;
    }

    test::ProgramSandbox box_;
};

TEST_F(ApfGenerationTest, AnAirportIsLinkedGeneratedOrBoth) {
    // An empty linkFile or xmlFile means that the file must exist in neither folder.
    struct Case {
        const char* bglPath;
        const char* icao;
        int gates;
        const char* linkFile;    // "" for none
        const char* linkText;
        const char* xmlFile;     // "" for none
        std::vector<std::string> scanLog;
    };
    const Case cases[] = {
        // More stands than the archived file: linked and generated beside the link.
        {"D:\\Some Publisher\\EHAM.bgl", "EHAM", 3, "airports\\my_thirdparty\\EHAM.txt",
         "archive/thirdparty/Some%20Publisher/EHAM.xml\r\n", "airports\\my_thirdparty\\EHAM.xml",
         {"thirdparty airport EHAM linked to archive/thirdparty/Some%20Publisher/EHAM.xml",
          "===> EHAM has 3 parkpos while archived one has 2", "Generated EHAM.xml: 3 positions"}},
        // As many stands as archived: the link alone.
        {"D:\\Some Publisher\\EHAM.bgl", "EHAM", 2, "airports\\my_thirdparty\\EHAM.txt",
         "archive/thirdparty/Some%20Publisher/EHAM.xml\r\n", "",
         {"thirdparty airport EHAM linked to archive/thirdparty/Some%20Publisher/EHAM.xml"}},
        // An entry without a count links with 0, so any stand generates.
        {"D:\\Other Publisher\\EHAM.bgl", "EHAM", 1, "airports\\my_thirdparty\\EHAM.txt",
         "archive/thirdparty/Other%20Publisher/EHAM.xml\r\n", "airports\\my_thirdparty\\EHAM.xml",
         {"thirdparty airport EHAM linked to archive/thirdparty/Other%20Publisher/EHAM.xml",
          "===> EHAM has 1 parkpos while archived one has 0", "Generated EHAM.xml: 1 position"}},
        // A publisher without the airport is generated.
        {"D:\\Other Publisher\\EGLL.bgl", "EGLL", 2, "", "", "airports\\my_thirdparty\\EGLL.xml",
         {"thirdparty Other Publisher EGLL does not exist", "===> EGLL has 2 parkpos while archived one has 0",
          "Generated EGLL.xml: 2 positions"}},
        // A listed simaddon airport is linked and never generated; another goes into my_ORBX.
        {"D:\\ORBX\\YSSY.bgl", "YSSY", 40, "airports\\my_ORBX\\YSSY.txt", "archive/simaddon/YSSY.xml\r\n", "",
         {"from filename => publisher  simaddon", "simaddon airport YSSY linked to archive/simaddon/YSSY.xml"}},
        {"D:\\orbx\\YMML.bgl", "YMML", 2, "", "", "airports\\my_ORBX\\YMML.xml",
         {"from filename => publisher  simaddon", "YMML does not exist as simaddon", "Generated YMML.xml: 2 positions"}},
        // An unknown publisher is never linked.
        {"D:\\Nobody\\EDXY.bgl", "EDXY", 2, "", "", "airports\\my_thirdparty\\EDXY.xml",
         {"===> EDXY has 2 parkpos while archived one has 0", "Generated EDXY.xml: 2 positions"}},
        // An airport without stands is linked (or not) but never generated.
        {"D:\\Nobody\\EDXZ.bgl", "EDXZ", 0, "", "", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("{} {}", c.bglPath, c.gates));
        // The cases reuse airports. If the 3 stands of the first EHAM were still remembered, the
        // EHAM with 1 stand would lose against them and not be generated.
        gf_emptyFolder(myOrbxFolder);
        gf_emptyFolder(myThirdpartyFolder);
        gf_forgetGeneratedApfs();
        EXPECT_EQ(scan(c.bglPath, airportBgl(c.icao, c.gates)), c.scanLog);
        for (std::string_view folder : {myOrbxFolder, myThirdpartyFolder}) {
            const std::string link = fmt::format("{}\\{}.txt", folder, c.icao);
            const std::string xml = fmt::format("{}\\{}.xml", folder, c.icao);
            // Both folders are checked against the one expected path, so a file that lands in the
            // wrong folder fails as well as a missing one.
            EXPECT_EQ(platform::exists(link), link == c.linkFile) << link;
            EXPECT_EQ(platform::exists(xml), xml == c.xmlFile) << xml;
        }
        // Looks at the first character, which is the terminating zero for "".
        if (*c.linkFile) {
            EXPECT_EQ(box_.readFile(c.linkFile), c.linkText);
        }
        if (*c.xmlFile) {
            const std::string xml = c.xmlFile;
            // Cuts the path at its last backslash to get the folder: "airports\my_ORBX\YMML.xml"
            // gives "airports\my_ORBX".
            EXPECT_EQ(standNames(xml.substr(0, xml.rfind('\\')), c.icao).size(), static_cast<std::size_t>(c.gates));
        }
        // A link alone sets the flag too. It is cleared by hand afterwards, as the next case may
        // expect it to stay false.
        EXPECT_EQ(scanProducedApf.load(), *c.linkFile || *c.xmlFile);
        scanProducedApf = false;
    }
    // The unreadable count is reported in the program's log.
    EXPECT_TRUE(test::logHasLine("===> Other Publisher EHAM EHAM invalid stoi argument"));
}

TEST_F(ApfGenerationTest, TheGeneratedFileHoldsTheStandsSortedByNameWithItsHelipads) {
    // The helipad counts as a position: 10 gates and 1 helipad make 11, both in the comparison
    // with the archive and in the generated file.
    EXPECT_EQ(scan("D:\\Nobody\\EDXY.bgl", airportBgl("EDXY", 10, 1, true)),
              std::vector<std::string>({"===> EDXY has 11 parkpos while archived one has 0",
                                        "Generated EDXY.xml: 11 positions, of which 1 helipad"}));
    // Byte order: G10 before G2; the helipad's H1 after the gates.
    const std::vector<std::string> names = standNames(myThirdpartyFolder, "EDXY");
    ASSERT_EQ(names.size(), 11u);
    EXPECT_EQ(names[0], "g1");
    // Names are compared character by character, and the "1" in g10 is smaller than the "2" in g2.
    EXPECT_EQ(names[1], "g10");
    EXPECT_EQ(names[2], "g2");
    EXPECT_TRUE(std::ranges::is_sorted(names));
    const std::string text = box_.readFile("airports\\my_thirdparty\\EDXY.xml");
    EXPECT_NE(text.find("<parameter name=\"airport_name\" value=\"Field EDXY\" />"), std::string::npos) << text;
    // "Nobody" is not among the installed publisher groups, so the file names no publisher.
    EXPECT_NE(text.find("<parameter name=\"publisher\" value=\"unknown\" />"), std::string::npos);
    EXPECT_NE(text.find("<parameter name=\"BGLpath\" value=\"D:\\Nobody\\EDXY.bgl\" />"), std::string::npos);
    EXPECT_NE(text.find("heli=\"true\""), std::string::npos);
}

TEST_F(ApfGenerationTest, FailedWritesAreReportedAsFailures) {
    // A folder where the generated file should go: the write fails and says so.
    platform::createDirectory("airports\\my_thirdparty\\EDXY.xml");
    // The line about the 2 positions comes before the write, so it appears even here; the failure
    // line after it and the flag below tell the outcome.
    EXPECT_EQ(scan("D:\\Nobody\\EDXY.bgl", airportBgl("EDXY", 2)),
              std::vector<std::string>({"===> EDXY has 2 parkpos while archived one has 0",
                                        "Generated EDXY.xml: 2 positions",
                                        "===> Generating airports\\my_thirdparty\\EDXY.xml did not succeed"}));
    EXPECT_FALSE(scanProducedApf.load());
    // A link file that cannot be written is no link: the airport is generated instead.
    platform::createDirectory("airports\\my_ORBX\\YSSY.txt");
    // YSSY is a listed simaddon airport, which is normally linked and never generated. The folder
    // in the way of its link file makes the scan fall back to generating it.
    EXPECT_EQ(scan("D:\\ORBX\\YSSY.bgl", airportBgl("YSSY", 2)),
              std::vector<std::string>({"from filename => publisher  simaddon",
                                        "===> link file airports\\my_ORBX\\YSSY.txt could not be written",
                                        "Generated YSSY.xml: 2 positions"}));
    EXPECT_TRUE(platform::isRegularFile("airports\\my_ORBX\\YSSY.xml"));
}

// Two BGL files of one airport, in one add-on or in two: the one with more stands gives the
// file, whichever is read first and however their tasks overlap.
TEST_F(ApfGenerationTest, TwoFilesOfOneAirportGiveTheFileWithMoreStands) {
    // The two files also differ in form, so the stands are compared across both kinds of BGL
    // record.
    const std::string small = airportBgl("EDXY", 3);
    const std::string large = airportBgl("EDXY", 7, 0, true);
    // With the large file first, the small one must leave the 7 stands alone. With the small one
    // first, its 3 stands are written and then replaced.
    for (const bool largeFirst : {true, false}) {
        SCOPED_TRACE(largeFirst);
        gf_emptyFolder(myThirdpartyFolder);
        gf_forgetGeneratedApfs();
        const std::vector<std::string> first =
            largeFirst ? scan("D:\\Addon B\\b.bgl", large) : scan("D:\\Addon A\\a.bgl", small);
        const std::vector<std::string> second =
            largeFirst ? scan("D:\\Addon A\\a.bgl", small) : scan("D:\\Addon B\\b.bgl", large);
        // The result is the same in both orders; the last log line below shows which way it came
        // about.
        EXPECT_EQ(standNames(myThirdpartyFolder, "EDXY").size(), 7u);
        if (largeFirst)
            EXPECT_EQ(second.back(), "EDXY.xml of D:\\Addon A\\a.bgl not generated: the one of D:\\Addon B\\b.bgl with 7 "
                                     "positions stays");
        else
            EXPECT_EQ(second.back(), "Generated EDXY.xml: 7 positions");
    }

    // Both in one library, read by parallel tasks, again and again.
    SIM_INSTALL_PATH.setCurrent("C:\\Program Files\\Lockheed Martin\\Prepar3D v5\\");
    // The walk over a whole folder is used only from here on, so the stock path and worker slots
    // are set up here and not in the fixture.
    lf_setStockAirportsPath();
    gf_resetWorkerSlots();
    // How the tasks overlap changes from run to run, so one round could pass by luck. ASSERT stops
    // at the first bad round and prints its number.
    for (int round = 0; round < 20; ++round) {
        gf_emptyFolder(myThirdpartyFolder);
        gf_forgetGeneratedApfs();
        // Both files written by the loop above are still on D:, so walking the whole drive meets
        // them in a single scan.
        lf_scanAddonFolder("D:\\", lf_scanBglFile);
        // The lines depend on which task came first, so they are dropped unchecked.
        scanLog.clear();
        ASSERT_EQ(standNames(myThirdpartyFolder, "EDXY").size(), 7u) << round;
        // Exactly one entry: the losing file leaves nothing beside the winner, and an unknown
        // publisher gets no link.
        ASSERT_EQ(platform::listFolder(myThirdpartyFolder).size(), 1u) << round;
    }
}

} // namespace
} // namespace kiv
