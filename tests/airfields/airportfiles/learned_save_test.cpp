#include "airfields/park_airport_fixture.hpp"

#include "airfields/airportfiles/apf_reader.hpp"
#include "airfields/airportfiles/learned_save.hpp"
#include "core/xml_helpers.hpp"
#include "platform/files.hpp"

namespace kiv {
namespace {

using test::airportFileXml;
using test::archivedStand;

class LearnedSaveTest : public test::ParkAirportTest {
protected:
    // Loads EDDF's file of the given publisher from the server, with one archived option.
    void loadServed(const std::string& archivePath, const std::string& publisher) {
        // The load takes the path with %20 in it, but the server holds the file under its plain
        // name with a blank. Only the first %20 is replaced, so a publisher passed here may
        // contain one blank at most.
        std::string served = "P3D/" + archivePath;
        if (const std::size_t blank = served.find("%20"); blank != std::string::npos) served.replace(blank, 3, " ");
        downloads_.serve(served,
                         airportFileXml({{"airport_name", "Frankfurt"}, {"publisher", publisher}, {"altitude", "364"}},
                                        archivedStand("A1", 0, "<opt reg=\"D-AIUA\" day=\"1\" hh=\"10\"/>") +
                                            archivedStand("A2", 1)));
        // A failed ASSERT leaves only this helper, not the test that called it, so the test goes
        // on with whatever stands are loaded. The wrong result shows up there as further failures.
        ASSERT_EQ(load(archivePath), "");
    }

    // Learns one occupation on the first stand.
    static void learnOne() {
        // Day 3 and half-hour 20 lie apart from the archived option on day 1 at half-hour 10, so
        // the new entry stands beside it rather than counting as a repeat.
        FlightInfo identity;
        identity.airline = "KLM";
        identity.type = "B738";
        addParkPosOption(parkPositions[0].options, identity, 1, makeDaySlot(3, 20), "KLM1", "PH-BXA");
        // Adding the option does not raise the count the save goes by, so it is raised here. The
        // log then reports 1 update.
        ++standUpdateCount;
    }

    // An unreadable file is reported as a failure but still yields an empty list, so callers check
    // the size before they index into it.
    std::vector<ParkPosition> readSaved(const std::string& path) const {
        pugi::xml_document document;
        EXPECT_TRUE(gf_loadXml(document, path)) << path;
        std::vector<ParkPosition> stands;
        lf_readUniqueStands(document, stands);
        return stands;
    }

    std::vector<std::string> statusLines() const {
        std::vector<std::string> found;
        // Drops the first eight characters of each line, so the expected texts begin with the
        // blank that follows them. A matching line contains a phrase of at least ten characters,
        // so substr cannot start past its end.
        for (const std::string& line : box_.logLines())
            if (line.find("saved with") != std::string::npos || line.find("did not succeed") != std::string::npos)
                found.push_back(line.substr(8));
        return found;
    }
};

TEST_F(LearnedSaveTest, NothingIsWrittenWithoutAChange) {
    loadServed("archive/stock/EDDF.xml", "stock");
    gf_saveLearnedAirportFileIfChanged();
    EXPECT_FALSE(platform::exists("airports\\learned\\stock\\EDDF.xml"));
    parametersChanged = true;
    gf_saveLearnedAirportFileIfChanged();
    // A parameter change alone writes the settings and no stand.
    EXPECT_TRUE(readSaved("airports\\learned\\stock\\EDDF.xml").empty());
    EXPECT_EQ(statusLines(), std::vector<std::string>{
                                 " \"airports\\learned\\stock\\EDDF.xml\" saved with 0 updates and one or more "
                                 "parameter changes"});
    // The save clears the flag, otherwise every later if-changed save would write the file again.
    EXPECT_FALSE(parametersChanged);
}

TEST_F(LearnedSaveTest, OnlyWhatWasLearnedIsSavedAndReadBackNextTime) {
    loadServed("archive/stock/EDDF.xml", "stock");
    learnOne();
    parkPositions[1].radiusChanged = true;
    // Stand radii are held in nautical miles, so 30 metres are converted here and turned back with
    // 1852 in the last check.
    parkPositions[1].radius = 30 * nmPerMetre;
    gf_saveLearnedAirportFileIfChanged();
    EXPECT_EQ(statusLines(),
              std::vector<std::string>{" \"airports\\learned\\stock\\EDDF.xml\" saved with 1 update "});
    EXPECT_EQ(standUpdateCount.load(), 0u);
    const std::vector<ParkPosition> saved = readSaved("airports\\learned\\stock\\EDDF.xml");
    // A1 is saved for its new option and A2 for its changed radius alone, without any option.
    ASSERT_EQ(saved.size(), 2u);
    ASSERT_EQ(saved[0].options.size(), 1u); // the archived option is not kept
    EXPECT_EQ(saved[0].options[0].registration, "PH-BXA");
    EXPECT_EQ(saved[0].options[0].halfHours, HalfHourSet().set(20));

    loadServed("archive/stock/EDDF.xml", "stock");
    // The second load merges the saved file into the archived one: the archived option stays first
    // and the learned one follows it.
    ASSERT_EQ(parkPositions[0].options.size(), 2u);
    EXPECT_EQ(parkPositions[0].options[1].callsign, "KLM1");
    EXPECT_NEAR(parkPositions[1].radius * 1852, 30, 1e-9);
}

// The file is saved where it was read from, also when the file's publisher names another
// folder than its archive path.
TEST_F(LearnedSaveTest, TheFileIsSavedWhereItWasRead) {
    const std::string learned = "airports\\learned\\thirdparty\\Some Publisher\\EDDF.xml";
    box_.writeFile(learned, airportFileXml({{"airport_name", "Frankfurt"}},
                                           "<parkpos id=\"A2\"><opt reg=\"PH-BXB\" airl=\"KLM\" type=\"B738\" "
                                           "day=\"5\" hh=\"7\"/></parkpos>"));
    loadServed("archive/thirdparty/Some%20Publisher/EDDF.xml", "Other Name");
    // The folder comes from the archive path, with %20 turned into a blank. The publisher inside
    // the file, Other Name, has no say in it.
    EXPECT_EQ(apfInfo.learnedPath, learned);
    learnOne();
    lf_saveLearnedAirportFile();
    const std::vector<ParkPosition> saved = readSaved(learned);
    // A1 has the option learned now and A2 the one read from the existing learned file. A save
    // writes both, so what earlier runs learned is carried along.
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[1].options.at(0).registration, "PH-BXB");
    EXPECT_FALSE(platform::exists("airports\\learned\\thirdparty\\Other Name"));
}

TEST_F(LearnedSaveTest, AFailedSaveKeepsTheOldFileAndWhatCouldNotBeSaved) {
    loadServed("archive/stock/EDDF.xml", "stock");
    // The learned file cannot be replaced: something that is no file stands in its place.
    box_.writeFile("airports\\learned\\stock\\EDDF.xml\\old", "kept");
    // The obstacle is put in place after the load, so the load finds no learned file and just the
    // save runs into it.
    learnOne();
    lf_saveLearnedAirportFile();
    EXPECT_EQ(box_.readFile("airports\\learned\\stock\\EDDF.xml\\old"), "kept");
    EXPECT_EQ(statusLines(),
              std::vector<std::string>{" saving \"airports\\learned\\stock\\EDDF.xml\" did not succeed"});
    const std::vector<ParkPosition> unsaved = readSaved("airports\\learned\\stock\\EDDF.xml.unsaved");
    ASSERT_EQ(unsaved.size(), 1u);
    EXPECT_EQ(unsaved[0].options.at(0).registration, "PH-BXA");
    EXPECT_TRUE(logged("===> what could not be saved is kept in \"airports\\learned\\stock\\EDDF.xml.unsaved\""));
    // The count is cleared after a failed save too, as the updates now lie in the .unsaved file. A
    // later if-changed save does not try them again unless something new changes.
    EXPECT_EQ(standUpdateCount.load(), 0u);
}

TEST_F(LearnedSaveTest, AHandmadeFileKeepsEveryStandWithItsQualityFactor) {
    box_.writeFile("airports\\learned\\stock\\EDDF.xml",
                   airportFileXml({{"handmade", "true"}},
                                  archivedStand("H1", 0, "<opt reg=\"Q\" airl=\"KLM\" type=\"B738\" day=\"1\" hh=\"1\"/>") +
                                      archivedStand("H2", 1)));
    loadServed("archive/stock/EDDF.xml", "stock");
    parkPositions[0].options[0].seq = 0; // left out of a calculation: still saved
    parametersChanged = true;
    gf_saveLearnedAirportFileIfChanged();
    EXPECT_EQ(statusLines(), std::vector<std::string>{" handmade \"airports\\learned\\stock\\EDDF.xml\" saved with 0 "
                                                      "updates and one or more parameter changes"});
    pugi::xml_document document;
    ASSERT_TRUE(gf_loadXml(document, "airports\\learned\\stock\\EDDF.xml"));
    // One stand of two with one real option of one half-hour: 10134.5 / 2 / 160.
    EXPECT_EQ(lf_readIntParameter(document, "Qf_real"), 32);
    // The handmade file gives no altitude, so the saved 364 was taken over from the archived file.
    EXPECT_EQ(lf_readIntParameter(document, "altitude"), 364);
    std::vector<ParkPosition> saved;
    lf_readUniqueStands(document, saved);
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0].options.size(), 1u);
}

TEST_F(LearnedSaveTest, ThePublishersFolderWhenNoFileWasRead) {
    struct Case {
        const char* publisher;
        const char* expected;
    };
    // stock and simaddon have folders of their own, and other publishers go below thirdparty. An
    // empty name adds no folder level. The last name would climb from thirdparty\a up to learned,
    // so it is replaced by unknown.
    const Case cases[] = {{"stock", "airports\\learned\\stock\\EGLL.xml"},
                          {"simaddon", "airports\\learned\\simaddon\\EGLL.xml"},
                          {"unknown", "airports\\learned\\thirdparty\\unknown\\EGLL.xml"},
                          {"", "airports\\learned\\thirdparty\\EGLL.xml"},
                          {"a\\..\\..", "airports\\learned\\thirdparty\\unknown\\EGLL.xml"}};
    for (const Case& c : cases) EXPECT_EQ(lf_learnedPathByPublisher("EGLL", c.publisher), c.expected);
}

} // namespace
} // namespace kiv
