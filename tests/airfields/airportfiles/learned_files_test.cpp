/*
 * Loads an archived EDDF file together with a learned file and checks how the second changes the
 * first. The fixture writes the archived file, each test writes its own learned file, and load()
 * reads both and returns an empty string on success or an error text. The results are then read
 * from state shared with the program: parkPositions, the current settings, apfInfo and the log. A
 * learned file either merges into the archived stands or, with a handmade parameter, replaces
 * them. The later tests check the copy kept of a file that could only be read in part.
 */
#include "airfields/park_airport_fixture.hpp"

#include "airfields/airportfiles/learned_files.hpp"
#include "airfields/airportfiles/learned_save.hpp"
#include "core/parameters/parameter_table.hpp"
#include "app/startup.hpp"
#include "traffic/aircraft/traffic_radius.hpp"
#include "traffic/simlink/user_aircraft.hpp"
#include "platform/files.hpp"

namespace kiv {
namespace {

using test::airportFileXml;
using test::archivedStand;

constexpr const char* archivedPath = "airports\\my_ORBX\\EDDF.xml";
constexpr const char* learnedPath = "airports\\learned\\simaddon\\EDDF.xml";

class LearnedFileTest : public test::ParkAirportTest {
protected:
    LearnedFileTest() {
        // The folder in the archived path is my_ORBX, yet the learned file is looked up under
        // simaddon, so the publisher parameter must match the folder in learnedPath. Both quality
        // factors are set to 99 so that a recomputed value can be told from one merely read.
        box_.writeFile(archivedPath,
                       airportFileXml({{"airport_name", "Frankfurt"}, {"publisher", "simaddon"}, {"altitude", "364"},
                                       {"Qf_real", "99"}, {"Qf_soft", "99"}},
                                      archivedStand("A1", 0, "<opt reg=\"D-AIUA\" day=\"1\" hh=\"10,11\"/>") +
                                          archivedStand("A2", 1)));
    }
    // Writes to the same path each time, so a second call within a test replaces the first file
    // and takes effect at the next load.
    void writeLearned(const test::ParameterList& parameters, const std::string& parkpos, bool withMeta = true) const {
        box_.writeFile(learnedPath, airportFileXml(parameters, parkpos, withMeta));
    }
};

TEST_F(LearnedFileTest, LearnedStandsAreMergedIntoTheArchivedOnes) {
    writeLearned({{"airport_name", "Frankfurt"}},
                 "<parkpos id=\"A1\" radius_change=\"true\" cargo_change=\"true\" cargo=\"true\">"
                 "<opt reg=\"D-AIUA\" day=\"1\" hh=\"11,12\" cs=\"DLH5\"/>"   // same as the archived one: dropped
                 "<opt reg=\"D-AIUA\" day=\"1\" hh=\"30\" cs=\"DLH6\"/>"      // no common half-hour: kept
                 "<opt reg=\"D-AIUA\" day=\"1\" hh=\"30,31\" soft=\"1\"/>"    // soft: kept
                 "<opt reg=\"D-AIUA\" day=\"1\" hh=\"29,30\"/>"               // same as the one kept above
                 "<opt reg=\"X\" airl=\"KLM\" type=\"B738\" hh=\"2\"/>"       // no day: day 0
                 "</parkpos>"
                 "<parkpos id=\"A2\"><opt reg=\"Y\" airl=\"KLM\" type=\"B738\" day=\"2\" hh=\"3\"/></parkpos>"
                 "<parkpos id=\"A2\"><opt reg=\"Y\" airl=\"KLM\" type=\"B738\" day=\"2\" hh=\"3,4\"/></parkpos>"
                 "<parkpos id=\"M1\" manual=\"true\" latitude=\"50.04\" longitude=\"8.56\" radius=\"15\">"
                 "<opt reg=\"Z\" airl=\"KLM\" type=\"B738\" day=\"3\" hh=\"5\"/></parkpos>"
                 "<parkpos id=\"A1\" manual=\"true\" latitude=\"50.04\" longitude=\"8.56\" radius=\"15\"/>"
                 "<parkpos id=\"M2\" manual=\"true\" latitude=\"0.0005\" longitude=\"0.01\" radius=\"15\"/>"
                 "<parkpos id=\"M3\" manual=\"true\" latitude=\"50.04\" longitude=\"8.56\"/>"
                 "<parkpos id=\"Z9\"/>");
    EXPECT_EQ(load(archivedPath), "");
    // A1, A2 and M1 remain. The manual A1 is refused because the id is taken, M2 and M3 because of
    // their attributes, and Z9 is not created because it matches no archived stand and is not
    // marked manual.
    ASSERT_EQ(parkPositions.size(), 3u);
    const ParkPosition& a1 = standNamed("A1");
    EXPECT_EQ(a1.radius, 0); // radius_change without a radius
    EXPECT_TRUE(a1.radiusChanged && a1.cargoChanged && a1.cargo);
    // The archived option comes first, then DLH6, the soft one and the one for X. An option counts
    // as a repeat when it shares a half-hour with one already there: 11,12 meets the archived
    // 10,11 at 11, and 29,30 meets DLH6 at 30. The soft 30,31 also shares 30 with DLH6 but stays,
    // since real and soft are not compared with each other.
    ASSERT_EQ(a1.options.size(), 4u);
    EXPECT_EQ(a1.options[1].callsign, "DLH6");
    EXPECT_EQ(a1.options[1].seq, 2);
    EXPECT_EQ(a1.options[1].locked, 0);
    EXPECT_EQ(a1.options[2].real, 0);
    EXPECT_EQ(a1.options[3].day, 0);
    EXPECT_EQ(a1.options[3].seq, 4);
    EXPECT_EQ(standNamed("A2").options.size(), 1u);
    const ParkPosition& m1 = standNamed("M1");
    EXPECT_TRUE(m1.manual);
    // Manual stands are numbered on after the archived ones, here after A1 and A2.
    EXPECT_EQ(m1.standId, 3);
    EXPECT_EQ(m1.options.at(0).locked, 0);
    for (const char* line : {"Read from learned airport file: \"airports\\learned\\simaddon\\EDDF.xml\"",
                             "===> manually created standid A1 already exists in airports\\learned\\simaddon\\EDDF.xml",
                             "===> manually created standid M2 misses correct attributes in "
                             "airports\\learned\\simaddon\\EDDF.xml",
                             "===> manually created standid M3 misses correct attributes in "
                             "airports\\learned\\simaddon\\EDDF.xml",
                             "learned stand Z9 in airports\\learned\\simaddon\\EDDF.xml not found?"})
        EXPECT_TRUE(logged(line)) << line;
    EXPECT_NE(gf_qfReal(qf_), 99); // computed from the merged stands
    EXPECT_FALSE(apfHandmade);
}

// The presence of the handmade parameter decides, not its value: the file says false and still
// replaces A1 and A2 with H1. The log shows the value as it was written.
TEST_F(LearnedFileTest, AHandmadeFileReplacesTheArchivedStands) {
    writeLearned({{"airport_name", "Frankfurt"}, {"handmade", "false"}},
                 archivedStand("H1", 0, "<opt reg=\"Q\" airl=\"KLM\" type=\"B738\" day=\"1\" hh=\"1\"/>"));
    EXPECT_EQ(load(archivedPath), "");
    ASSERT_EQ(parkPositions.size(), 1u);
    EXPECT_EQ(parkPositions[0].name, "H1");
    // Options from a handmade file come in locked, whereas those merged from an ordinary learned
    // file have locked 0.
    EXPECT_EQ(parkPositions[0].options[0].locked, 1);
    EXPECT_TRUE(apfHandmade);
    EXPECT_TRUE(logged("A handmade airport file overruled the archived file!"));
    EXPECT_TRUE(logged("Airport file read from \"airports\\learned\\simaddon\\EDDF.xml\" for Frankfurt"));
    EXPECT_TRUE(logged("          handmade                : false"));

    // A handmade file without stands does not fall back on the archived ones, so the load fails
    // although the archived file has two.
    writeLearned({{"handmade", "true"}}, "");
    EXPECT_EQ(load(archivedPath), "no stands found");
}

TEST_F(LearnedFileTest, TheAirportsSettingsAreApplied) {
    // Both are set to values the load must change, so that the checks below cannot pass on what
    // was there before.
    MAX_LIVE.current = 50;
    LEARN_SOFT.current = true;
    writeLearned({{"airport_name", "Other"}, {"LEARN_SOFT", "false"}, {"parking_percentage", "150"},
                  {"MAX_FIT", "60"}, {"WEEK", "yes"}, {"LATERAL_RANGE", "300"}},
                 "");
    load(archivedPath);
    EXPECT_FALSE(LEARN_SOFT.current);
    // MAX_LIVE is not in this learned file, and the 50 set above does not outlive the load.
    EXPECT_EQ(MAX_LIVE.current.load(), -1);
    EXPECT_EQ(parking_percentage.current.load(), 150);
    // Values out of range are cut to the nearest limit instead of being refused: 60 becomes 47
    // here, and LATERAL_RANGE goes from 300 to 100. The hours kept beside it are 24.0, not the
    // 23.5 that halving 47 would give.
    EXPECT_EQ(MAX_FIT.current.load(), 47);
    EXPECT_EQ(MAX_FIT_FL.current.load(), 24.0f);
    EXPECT_TRUE(WEEK.current);
    EXPECT_EQ(LATERAL_RANGE.current.load(), 100);
    for (const char* line : {"Warning: learned file airport name: \"Other\" differs from archived file airport name: "
                             "\"Frankfurt\"",
                             "          LEARN_SOFT              : false", "          WEEK                    : true",
                             "          parking_percentage      : 150",
                             "          MAX_FIT                 : 47 (max number of half hours, is 24 hrs decimal)"})
        EXPECT_TRUE(logged(line)) << line;

    writeLearned({{"MAX_LIVE", "400"}}, "");
    load(archivedPath);
    EXPECT_EQ(MAX_LIVE.current.load(), 300);
    // This second file leaves the percentage out, so the 150 of the first one must not linger from
    // one load to the next.
    EXPECT_EQ(parking_percentage.current.load(), 30);
}

// A learned file that switches the automatic radius on keeps the user's radius for later
// and sets the radius from the user aircraft at once.
TEST_F(LearnedFileTest, AutoRangeInALearnedFileSetsTheAutomaticRadius) {
    AUTO_RANGE.current = false;
    gf_setTrafficRadius(30);
    // Must be set before the load, because the radius is worked out from the user aircraft during
    // it.
    userOnGround = true;
    writeLearned({{"AUTO_RANGE", "true"}}, "");
    load(archivedPath);
    userOnGround = false;
    EXPECT_TRUE(AUTO_RANGE.current);
    EXPECT_EQ(configuredLateralRange.load(), 30);
    // The 30 set by hand moves to configuredLateralRange while the automatic value takes its
    // place. The radius in metres follows the new value: 10 * 1852 + 10000 = 28520.
    EXPECT_EQ(LATERAL_RANGE.current.load(), 10);
    EXPECT_EQ(trafficRadiusM.load(), 28520);
    EXPECT_TRUE(autoGroundRange.load());

    writeLearned({{"AUTO_RANGE", "false"}}, "");
    load(archivedPath);
    // Switching the automatic radius off brings back the 30 that was kept, not the 10 in use until
    // then.
    EXPECT_EQ(LATERAL_RANGE.current.load(), 30);
    EXPECT_FALSE(autoGroundRange.load());
}

// A learned file that was read only in part keeps a copy of itself, so that the save of
// this run, which holds only what the run knows, does not destroy what the user had.
TEST_F(LearnedFileTest, AFileReadInPartIsKeptBeforeTheSaveReplacesIt) {
    struct Case {
        const char* what;
        std::string content;
        const char* logLine;
    };
    const Case cases[] = {
        {"unloadable", "<parameters><parkpositions>",
         "airports\\learned\\simaddon\\EDDF.xml found, but could not be loaded, saved as *.0.xml: Start-end tags "
         "mismatch"},
        {"meta refused", airportFileXml({{"MAX_LIVE", "7"}}, archivedStand("A1", 0), false), "===> meta data incorrect?"},
        {"handmade repeat",
         airportFileXml({{"handmade", "true"}}, archivedStand("H1", 0) + archivedStand("H2", 1) + archivedStand("H1", 2)),
         "lf_readLearned: 94: Parking position H1 appears more than once?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the copy left by the previous case, so that the one found below was made by this
        // load.
        platform::remove("airports\\learned\\simaddon\\EDDF.0.xml");
        box_.writeFile(learnedPath, c.content);
        load(archivedPath);
        EXPECT_TRUE(logged(c.logLine));
        EXPECT_TRUE(apfInfo.learnedReadInPart);
        // The copy is there right after the load, before any save, and holds the file's exact
        // text. The same check after the save shows that the save leaves it alone.
        EXPECT_EQ(box_.readFile("airports\\learned\\simaddon\\EDDF.0.xml"), c.content);
        standUpdateCount = 1;
        lf_saveLearnedAirportFile();
        EXPECT_NE(box_.readFile(learnedPath), c.content);
        EXPECT_EQ(box_.readFile("airports\\learned\\simaddon\\EDDF.0.xml"), c.content);
    }
}

TEST_F(LearnedFileTest, TheCopysName) {
    EXPECT_EQ(lf_learnedCopyPath("airports\\learned\\stock\\EGLL.xml"), "airports\\learned\\stock\\EGLL.0.xml");
    // A dot in a folder name does not start an extension: the suffix goes to the end of the file
    // name, not after the a of a.b.
    EXPECT_EQ(lf_learnedCopyPath("a.b\\EGLL"), "a.b\\EGLL.0");
}

} // namespace
} // namespace kiv
