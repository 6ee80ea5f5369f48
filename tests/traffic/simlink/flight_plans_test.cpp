/*
 * Checks the folder that holds the flight plans and the plan files written into it. The folder is
 * made at the start, takes one file per simulator object, named by the object's id, and is removed
 * together with its files. The later tests write plans through gf_writeFlightPlan() and read the
 * text back, including the refusal of airport codes that could not go into XML as they are. All
 * but the file name test work in a sandbox with an open log, since some failures can be seen only
 * there.
 */
#include "traffic/simlink/flight_plans.hpp"

#include "core/log.hpp"
#include "core/program_folders.hpp"
#include "platform/files.hpp"
#include "platform/path.hpp"
#include "support/program_window.hpp"
#include "support/sandbox.hpp"
#include "support/unreadable_folder.hpp"
#include "aircraftdata/aircraft_identity.hpp"

#include <gtest/gtest.h>

namespace kiv {
namespace {

// Written out in full instead of asking gf_flightPlanFolder(), so that the tests pin down the
// location itself.
constexpr const char* planFolder = "C:\\Users\\pilot\\AppData\\Roaming\\SKVN_P3D\\orig_dest";

class FlightPlanFolderTest : public ::testing::Test {
protected:
    // The sandbox is a member, so it exists before this body runs and is destroyed after the
    // destructor's body. The log is therefore opened and closed while the sandbox is there.
    FlightPlanFolderTest() { gf_openLogFile(); }
    ~FlightPlanFolderTest() override { gf_closeLogFile(); }

    test::Sandbox box_;
};

TEST_F(FlightPlanFolderTest, IsMadeAtTheStartAndRemovedWithItsFiles) {
    EXPECT_EQ(gf_flightPlanFolder(), "");
    EXPECT_TRUE(gf_removeFlightPlanFolder()); // never made: nothing to remove

    ASSERT_TRUE(gf_createFlightPlanFolder()); // the data folder is made too
    EXPECT_EQ(gf_flightPlanFolder(), planFolder);
    EXPECT_TRUE(platform::isDirectory(planFolder));
    box_.writeFile(platform::joinPath(planFolder, gf_flightPlanFileName(7823)), "plan");
    EXPECT_TRUE(gf_createFlightPlanFolder()); // both exist: nothing changes
    // The second call must not empty a folder that already exists.
    EXPECT_TRUE(platform::exists(platform::joinPath(planFolder, "7823.pln")));

    EXPECT_TRUE(gf_removeFlightPlanFolder());
    EXPECT_FALSE(platform::exists(planFolder));
    // Only the plan folder goes; the data folder above it stays.
    EXPECT_TRUE(platform::isDirectory(gf_dataFolder()));
    EXPECT_TRUE(gf_removeFlightPlanFolder());
}

TEST_F(FlightPlanFolderTest, AFileInTheWayIsNoFolder) {
    platform::createDirectories(gf_dataFolder());
    box_.writeFile(planFolder, "not a folder");
    // A file at the folder's own path gives false, whereas a data folder that cannot be used
    // raises an error, as a test below shows.
    EXPECT_FALSE(gf_createFlightPlanFolder());
}

// A folder that cannot be emptied is logged and survived; the folder is then still there.
TEST_F(FlightPlanFolderTest, AFolderThatCannotBeRemovedIsLogged) {
    ASSERT_TRUE(gf_createFlightPlanFolder());
    box_.writeFile(platform::joinPath(planFolder, gf_flightPlanFileName(7823)), "plan");
    {
        // The lock lasts only to the end of this block. After it the folder can be read again,
        // which the checks below and the final removal need.
        const test::UnreadableFolder locked(platform::nativePath(planFolder));
        if (!locked.locked()) GTEST_SKIP() << "the folder stays readable here";
        EXPECT_FALSE(gf_removeFlightPlanFolder());
    }
    const std::string log = test::logText();
    // The leading line break ties the text to the start of a log line.
    EXPECT_NE(log.find("\ngf_removeFlightPlanFolder: "), std::string::npos) << log;
    EXPECT_TRUE(platform::exists(platform::joinPath(planFolder, "7823.pln")));
    EXPECT_TRUE(gf_removeFlightPlanFolder());
}

// A data folder that is a file: the folder cannot be made, and the start-up learns why.
TEST_F(FlightPlanFolderTest, AFolderThatCannotBeMadeRaises) {
    box_.writeFile(gf_dataFolder(), "not a folder");
    try {
        gf_createFlightPlanFolder();
        ADD_FAILURE() << "no error raised";
    } catch (const platform::FileSystemError& e) {
        // The message has to name the plan folder that was wanted, not just the data folder that
        // is in the way.
        EXPECT_NE(std::string(e.what()).find(planFolder), std::string::npos) << e.what();
    }
}

TEST(FlightPlanFileName, IsTheObjectIdInDecimal) {
    EXPECT_EQ(gf_flightPlanFileName(7823), "7823.pln");
    // The largest 32-bit id: treated as a signed number it would become -1.
    EXPECT_EQ(gf_flightPlanFileName(4294967295u), "4294967295.pln");
}

} // namespace
} // namespace kiv

namespace kiv {
namespace {

std::vector<std::string> planLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    // After the loop `start` is just past the last CR LF. For "A\r\nB" it is 3 while the size is
    // 4, so an unfinished last line fails here instead of being dropped unseen.
    EXPECT_EQ(start, text.size()) << "every line ends with CR LF";
    return lines;
}

// Only the values that the tests vary are parameters; the callsign is fixed and does not appear in
// the plan.
AircraftIdentity flight(std::string origin, std::string destination, AircraftCategory category) {
    AircraftIdentity identity;
    identity.callsign = "KLM1701";
    identity.origin = std::move(origin);
    identity.destination = std::move(destination);
    identity.category = category;
    return identity;
}

TEST_F(FlightPlanFolderTest, APlanHasItsEightLinesWithTheFlightRules) {
    struct Case {
        AircraftCategory category;
        const char* rules;
    };
    const Case cases[] = {{AircraftCategory::large, "IFR"},      {AircraftCategory::heavy, "IFR"},
                          {AircraftCategory::buzjets, "IFR"},    {AircraftCategory::light, "VFR"},
                          {AircraftCategory::rotorcraft, "VFR"}, {AircraftCategory::highPerf, "VFR"}};
    ASSERT_TRUE(gf_createFlightPlanFolder());
    const std::string path = platform::joinPath(planFolder, gf_flightPlanFileName(7823));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rules);
        // Each case writes to the same path, so the exact comparison also shows that a new plan
        // replaces the old one and is not appended to it.
        ASSERT_TRUE(gf_writeFlightPlan(path, flight("EHAM", "LEMD", c.category)));
        EXPECT_EQ(planLines(box_.readFile(path)),
                  (std::vector<std::string>{"<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
                                            "<SimBase.Document Type=\"AceXML\" version=\"4,3\">\"",
                                            "<FlightPlan.FlightPlan>", std::string("<FPType>") + c.rules + "</FPType>",
                                            "<DepartureID>EHAM</DepartureID>", "<DestinationID>LEMD</DestinationID>",
                                            "</FlightPlan.FlightPlan>", "</SimBase.Document>"}));
    }
}

// Origin and destination come from the feed and go into the XML as they are: only codes of
// 3 or 4 letters or digits make a plan.
TEST_F(FlightPlanFolderTest, OnlyPlainAirportCodesMakeAPlan) {
    // In order: a missing destination, a missing origin, a markup character, a quote, two
    // characters, five characters, a letter outside ASCII, and a space.
    const std::pair<std::string, std::string> cases[] = {
        {"EHAM", ""}, {"", "LEMD"}, {"EHAM", "LE<D"}, {"E\"AM", "LEMD"}, {"EH", "LEMD"}, {"EHAMX", "LEMD"},
        {"EHAM", "LEM\xC3\x89"}, {"EHAM", "LE D"},
    };
    ASSERT_TRUE(gf_createFlightPlanFolder());
    const std::string path = platform::joinPath(planFolder, gf_flightPlanFileName(7823));
    for (const auto& [origin, destination] : cases) {
        SCOPED_TRACE(origin + "->" + destination);
        EXPECT_FALSE(gf_writeFlightPlan(path, flight(origin, destination, AircraftCategory::large)));
        // The codes are checked before anything is written: a refusal leaves no file, not even an
        // empty one.
        EXPECT_FALSE(platform::exists(path));
    }
    // The same path works with good codes, so the refusals above were due to the codes. A code may
    // have three characters and begin with a digit.
    EXPECT_TRUE(gf_writeFlightPlan(path, flight("AMS", "9A1", AircraftCategory::large)));
}

TEST_F(FlightPlanFolderTest, APlanThatCannotBeWrittenIsNoPlan) {
    // The writer does not make a missing folder, and it reports the failure by its result instead
    // of raising an error.
    EXPECT_FALSE(gf_writeFlightPlan("C:\\no such folder\\7823.pln", flight("EHAM", "LEMD", AircraftCategory::large)));
}

} // namespace
} // namespace kiv
