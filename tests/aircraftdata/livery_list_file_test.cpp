/*
 * Checks the list file of scanned liveries: writing it, reading it back, the error raised for each
 * kind of unusable file, and the start-up process that turns it into the livery tables. The list
 * passes through the global scannedLiveries, which reading fills and a successful process empties
 * again. liveryIndexBuilt is set at the end of that process, so a repeated call is skipped while a
 * failed one can be tried again. The base fixture prepares folders, log and an unreachable
 * download address; the derived one adds model sets and a small list file.
 */
#include "aircraftdata/dbase.hpp"
#include "aircraftdata/livery_index.hpp"
#include "aircraftdata/livery_list_file.hpp"
#include "aircraftdata/regcode_files.hpp"
#include "aircraftdata/similar_models.hpp"
#include "core/downloader.hpp"
#include "core/exceptions.hpp"
#include "core/log.hpp"
#include "core/program_folders.hpp"
#include "platform/files.hpp"
#include "support/livery_files.hpp"
#include "support/program_window.hpp"
#include "support/sandbox.hpp"
#include "support/standin_server.hpp"
#include "shared/main_window.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace kiv {
namespace {

using test::logHasLine;

// Copies the global list into a vector, so that it can be compared by position.
std::vector<LiveryData> listed() {
    return {scannedLiveries.begin(), scannedLiveries.end()};
}

// Order counts as well as content. Priority is compared separately, next to isSameLivery.
bool sameLiveries(const std::vector<LiveryData>& a, const std::vector<LiveryData>& b) {
    // Equal sizes are needed first, as the loop uses the index of a for b too.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!a[i].isSameLivery(b[i]) || a[i].priority != b[i].priority) return false;
    return true;
}

// A program folder with its log and its output folders; downloads go to a port where
// nothing listens, so the registration file is never there.
class LiveryListFile : public ::testing::Test {
protected:
    LiveryListFile()
        : noServer_(downloadBaseVariable, fmt::format("http://127.0.0.1:{}/", test::closedPort())) {
        gf_openLogFile();
        // Parent folders stand before the folders inside them, because createDirectory makes one
        // level at a time.
        for (const std::string_view folder : {inputFolder, outputFolder, outputInfoFolder, myRegcodesFolder})
            platform::createDirectory(folder);
        gf_installDbaseTables(DbaseTables{});
        // The list is global and may still hold what an earlier test left in it.
        scannedLiveries.clear();
    }
    ~LiveryListFile() override { gf_closeLogFile(); }

    // Uses the XML of a test helper instead of lf_writeScannedLiveries, so the reading tests do
    // not depend on the writer.
    void writeList(const std::vector<LiveryData>& liveries) const {
        box_.writeFile(liveriesScannedFile, test::liveriesScannedXml(liveries));
    }
    void writeListText(std::string_view xml) const { box_.writeFile(liveriesScannedFile, xml); }

    // The message of the UserErrorException that reading the file raises.
    static std::string readFailure() {
        // Other exception types pass through and fail the test. When nothing is thrown, the
        // returned text makes the comparison fail with a readable message.
        try {
            lf_readScannedLiveries();
        } catch (const UserErrorException& e) {
            return e.what();
        }
        return "no exception";
    }

    // Members are built in this order and destroyed in reverse, so the environment variable is
    // restored before the sandbox goes.
    test::Sandbox box_;
    test::ScopedEnvironment noServer_;
};

TEST_F(LiveryListFile, WritesMetaBlockAndLiveriesAndReadsThemBackSortedWithPriorityZero) {
    // The first title holds characters that have a meaning in XML, to show that they survive the
    // way out and back.
    scannedLiveries = {{"KLM", "B738", "Boeing 737 <KLM> & \"Friends\"", "PH-BXA", false},
                       {"FDX", "B77L", "Boeing 777F FedEx", "", true},
                       {"KLM", "B738", "Boeing 737 KLM", "", false}};
    // The file has no attribute for the priority, so this 3 must come back as 0.
    scannedLiveries.front().priority = 3;
    lf_writeScannedLiveries();

    const std::string text = box_.readFile(liveriesScannedFile);
    EXPECT_TRUE(
        text.starts_with("<?xml version=\"1.0\"?>\n<meta>\n\t<info name=\"author\" value=\"SKVN_P3D\" />"))
        << text;
    // The writer keeps the order of the list. It escapes <, & and the quote but leaves > as it is,
    // and it writes cargo only when true and atcid only when not empty.
    EXPECT_NE(text.find("</meta>\n<liveries>\n\t<liv airl=\"KLM\" type=\"B738\" title=\"Boeing 737 &lt;KLM> "
                        "&amp; &quot;Friends&quot;\" atcid=\"PH-BXA\" />\n"
                        "\t<liv airl=\"FDX\" type=\"B77L\" cargo=\"true\" title=\"Boeing 777F FedEx\" />\n"
                        "\t<liv airl=\"KLM\" type=\"B738\" title=\"Boeing 737 KLM\" />\n</liveries>\n"),
              std::string::npos)
        << text;
    EXPECT_TRUE(
        logHasLine("\"output\\LiveriesScanned.xml\" saved")); // replaced whole, through a temporary file
    EXPECT_TRUE(logHasLine("3 liveries in output\\LiveriesScanned.xml"));

    lf_readScannedLiveries();
    // Sorted by airline first, so FDX leads. Between the two KLM titles the character < comes
    // before K, which puts the one with <KLM> first.
    EXPECT_TRUE(sameLiveries(listed(), {{"FDX", "B77L", "Boeing 777F FedEx", "", true},
                                        {"KLM", "B738", "Boeing 737 <KLM> & \"Friends\"", "PH-BXA", false},
                                        {"KLM", "B738", "Boeing 737 KLM", "", false}}));
    EXPECT_TRUE(logHasLine("3 liveries read from output\\LiveriesScanned.xml"));
}

TEST_F(LiveryListFile, AnEmptyListWritesNoFile) {
    lf_writeScannedLiveries();
    EXPECT_FALSE(platform::exists(liveriesScannedFile));
}

TEST_F(LiveryListFile, CargoIsReadByTheFirstCharacterOfItsValue) {
    // The values that start with t, T, y, Y or 1 mean cargo. A leading blank is not skipped, so "
    // true" is read as false, like an empty value.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"true", true},   {"True", true}, {"yes", true}, {"Y", true}, {"1", true},
        {"false", false}, {"no", false},  {"0", false},  {"", false}, {" true", false}};
    std::string xml = "<liveries>";
    // The airline codes A00 to A09, followed by Z99, keep the order of the cases when the reader
    // sorts the list.
    for (std::size_t i = 0; i < cases.size(); ++i)
        xml += fmt::format("<liv airl=\"A{:02}\" type=\"B738\" cargo=\"{}\" title=\"t{}\" />", i,
                           cases[i].first, i);
    xml += "<liv airl=\"Z99\" type=\"B738\" title=\"no cargo attribute\" /></liveries>";
    writeListText(xml);
    lf_readScannedLiveries();
    ASSERT_EQ(scannedLiveries.size(), cases.size() + 1);
    auto livery = scannedLiveries.begin();
    for (const auto& [value, cargo] : cases)
        EXPECT_EQ((livery++)->cargo, cargo) << "cargo=\"" << value << "\"";
    // After the loop the iterator stands on Z99, which has neither a cargo nor an atcid attribute:
    // no cargo and an empty registration are the defaults.
    EXPECT_FALSE(livery->cargo);
    EXPECT_TRUE(livery->atcId.empty());
    EXPECT_TRUE(logHasLine("===> meta data incorrect?")); // no meta block: logged, read anyway
}

TEST_F(LiveryListFile, OnlyLivElementsOfTheFirstLiveriesElementAreRead) {
    // Element names are case sensitive, and of a repeated attribute the first value counts. The
    // <liv> without attributes is still a livery with empty fields, while the one nested in it is
    // not read.
    writeListText(
        "<meta/><liveries>"
        "<liv airl=\"KLM\" type=\"B738\" title=\"first\" atcid=\"PH-A\" atcid=\"PH-B\" extra=\"x\" />"
        "<Liv airl=\"KLM\" type=\"B738\" title=\"wrong case\" />"
        "<livery airl=\"KLM\" type=\"B738\" title=\"other element\" />"
        "<liv><liv airl=\"KLM\" type=\"B738\" title=\"nested\" /></liv>"
        "</liveries><liveries><liv airl=\"DLH\" type=\"A320\" title=\"second list\" /></liveries>");
    lf_readScannedLiveries();
    // The livery with empty fields sorts before KLM.
    EXPECT_TRUE(sameLiveries(listed(), {{"", "", "", "", false}, {"KLM", "B738", "first", "PH-A", false}}));
}

TEST_F(LiveryListFile, ReadingFailuresRaise51And52And533) {
    EXPECT_EQ(readFailure(), "51: File output\\LiveriesScanned.xml not found");
    // A broken file is kept as .bad, so that the next start-up scans again.
    writeListText("<liveries><liv airl=\"KLM\"></liveries>");
    // A file that cannot be parsed gives the same message as one that is not there, since it has
    // been moved aside by then.
    EXPECT_EQ(readFailure(), "51: File output\\LiveriesScanned.xml not found");
    EXPECT_FALSE(platform::exists(liveriesScannedFile));
    EXPECT_EQ(box_.readFile("output\\LiveriesScanned.xml.bad"), "<liveries><liv airl=\"KLM\"></liveries>");
    // The XML is well formed, but <liveries> lies inside <list>; the section is looked for at the
    // top level only.
    writeListText("<meta/><list><liveries><liv airl=\"KLM\" type=\"B738\" title=\"t\" /></liveries></list>");
    EXPECT_EQ(readFailure(), "52: output\\LiveriesScanned.xml does not contain a <liveries> section");
    // Here the section exists but holds no <liv> element, which has an error number of its own.
    writeListText("<liveries><livery airl=\"KLM\" type=\"B738\" title=\"t\" /></liveries>");
    EXPECT_EQ(readFailure(), "533: output\\LiveriesScanned.xml does not contain liveries");
    EXPECT_TRUE(scannedLiveries.empty());
}

// The liveries of a small installation and the process that builds the tables from them.
class ProcessLiveries : public LiveryListFile {
protected:
    // Replaces the empty tables that the base constructor installed. The one similar group makes
    // A320 and B738 stand in for each other, and C172, being in no set, is light.
    ProcessLiveries() {
        DbaseTables tables;
        tables.largeModelSet = {"A320", "B738"};
        tables.rotorcraftModelSet = {"EC35"};
        tables.similarGroups = {{"A320", "B738"}};
        gf_installDbaseTables(std::move(tables));
        writeList({{"KLM", "B738", "KLM 737", "PH-BXA", false},
                   {"KLM", "B738", "KLM 737 cargo", "", true},
                   {"DLH", "A320", "DLH 320", "D-AIZA", false},
                   {"ZZZ", "C172", "Cessna generic", "", false}});
    }
};

TEST_F(ProcessLiveries, BuildsEveryTableOnceInOrderAndEmptiesTheList) {
    lf_processScannedLiveries();
    EXPECT_TRUE(liveryIndexBuilt);
    EXPECT_TRUE(scannedLiveries.empty());
    EXPECT_EQ(mainWindow.liveryCount.load(), 4u);
    EXPECT_EQ(liveriesByAirline.size(), 3u);
    EXPECT_EQ(cargoLiveries.at("KLM").at("B738"), TitleViews{"KLM 737 cargo"});
    EXPECT_EQ(regcodeLiveries.at("PH-BXA"), "KLM 737");
    // The registration table must refer to the title stored in the index. A view into
    // scannedLiveries would be dangling by now, as that list has been emptied.
    EXPECT_EQ(regcodeLiveries.at("PH-BXA").data(), gf_findLiveryTitle("KLM 737").data());
    EXPECT_EQ(similarWithLiveries.at("A320"), ModelCodes{"B738"});
    EXPECT_EQ(lightModels, ModelCodes{"C172"});

    const std::string log = test::logText();
    std::size_t at = 0;
    // The counts follow from the four liveries: two have a registration; the passenger models are
    // A320, B738 and C172, the cargo model is B738; the similar pair counts once in each
    // direction. The line about AIG-regcodes is expected because the download cannot succeed.
    for (const std::string_view line :
         {"4 liveries read from output\\LiveriesScanned.xml", "reading AIG-regcodes failed?",
          "2 registration codes", "3 airlines, 3 pax aircraft models and 1 cargo aircraft models",
          "2 similar model definitions", "1 model have a generic livery", "Category Light: 1 pax liverie",
          "Category Buzjets: No livery found", "Category Large: 2 pax liveries and 1 cargo liverie",
          "Category Heavy: No livery found", "Category HighPerf: No livery found",
          "Category Rotorcraft: No livery found"}) {
        // The search starts at the previous match, so a line that was logged too early is not
        // found.
        const std::size_t found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << "\n" << log;
        at = found;
    }

    lf_processScannedLiveries(); // a restart of the process
    EXPECT_TRUE(logHasLine("Processing scanned liveries skipped; already done in previous start-up"));
    // Still one reading after two calls: the skipped call does not touch the file.
    EXPECT_EQ(test::countLogLines("4 liveries read from output\\LiveriesScanned.xml"), 1u);
    EXPECT_EQ(liveriesByAirline.size(), 3u);
    EXPECT_EQ(lightModels, ModelCodes{"C172"});
}

TEST_F(ProcessLiveries, AFailedReadingBuildsNothingAndTheNextStartUpTriesAgain) {
    platform::remove(liveriesScannedFile);
    EXPECT_THROW(lf_processScannedLiveries(), UserErrorException);
    // The flag stays false after the exception, and that is what lets the second call below do the
    // work.
    EXPECT_FALSE(liveryIndexBuilt);
    EXPECT_TRUE(liveriesByAirline.empty());
    EXPECT_TRUE(scannedLiveries.empty());

    writeList({{"KLM", "B738", "KLM 737", "", false}});
    lf_processScannedLiveries();
    EXPECT_TRUE(liveryIndexBuilt);
    EXPECT_EQ(liveriesByAirline.size(), 1u);
}

TEST_F(ProcessLiveries, ABuildAfterOneThatFailedHalfWayAddsNothingTwice) {
    box_.writeFile("input\\my_regcodes\\mine.txt", "KLM 737;PH-BXB\n");
    // Puts a folder with content where the process wants its text file, which makes the build fail
    // after part of the tables is filled.
    platform::createDirectories("output\\info\\OfflineRegcodes.txt\\blocked"); // cannot be removed
    EXPECT_THROW(lf_processScannedLiveries(), platform::FileSystemError);
    EXPECT_FALSE(liveryIndexBuilt);
    // The entry from mine.txt is already there, which shows that the failure came midway and not
    // at the start.
    EXPECT_EQ(specialLiveries.size(), 1u);

    platform::removeAll("output\\info\\OfflineRegcodes.txt");
    lf_processScannedLiveries();
    EXPECT_TRUE(liveryIndexBuilt);
    // One entry, not two: the second build does not add to what the failed one left behind. The
    // same holds for the two lists below.
    EXPECT_EQ(specialLiveries, std::vector<std::string_view>{"KLM 737"});
    EXPECT_EQ(lightModels, ModelCodes{"C172"});
    EXPECT_EQ(paxLiveriesByModel.at("B738"), TitleViews{"KLM 737"});
}

TEST_F(ProcessLiveries, ClearingEmptiesTheLiveryTablesButNotTheSimilarModels) {
    lf_processScannedLiveries();
    gf_clearLiveryTables();
    EXPECT_FALSE(liveryIndexBuilt);
    EXPECT_TRUE(liveriesByAirline.empty());
    EXPECT_TRUE(paxLiveries.empty());
    EXPECT_TRUE(cargoLiveries.empty());
    EXPECT_TRUE(paxLiveriesByModel.empty());
    EXPECT_TRUE(cargoLiveriesByModel.empty());
    EXPECT_TRUE(regcodeLiveries.empty());
    EXPECT_TRUE(specialLiveries.empty());
    EXPECT_TRUE(specialLiveryTitles.empty());
    EXPECT_TRUE(lightModels.empty() && buzjetModels.empty() && rotorcraftModels.empty());
    EXPECT_TRUE(gf_findLiveryTitle("KLM 737").empty());
    // The similar models stay until the next build replaces them.
    EXPECT_FALSE(similarWithLiveries.empty());

    // The next start-up builds them anew from the (new) list file.
    writeList({{"EZY", "A320", "easyJet 320", "G-EZAA", false}});
    // Clearing also reset liveryIndexBuilt; otherwise this call would be skipped and the new list
    // file ignored.
    lf_processScannedLiveries();
    EXPECT_TRUE(liveryIndexBuilt);
    EXPECT_EQ(liveriesByAirline.size(), 1u);
    EXPECT_EQ(regcodeLiveries.at("G-EZAA"), "easyJet 320");
    EXPECT_EQ(similarWithLiveries.size(), 1u); // built anew: only B738 -> A320 is left
    EXPECT_EQ(similarWithLiveries.at("B738"), ModelCodes{"A320"});
}

} // namespace
} // namespace kiv
