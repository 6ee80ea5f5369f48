/*
 * Checks how registrations are read from user text files, from the downloaded AIG file and from
 * the installed liveries, and how they are bound to livery titles. The tests first parse single
 * lines and files into RegcodeEntry values, then run the whole sequence: install liveries, add
 * their own registrations, then read the offline sources. Later sources replace earlier ones in
 * regcodeLiveries, so the order of these calls decides who owns a registration. The bindings are
 * views of titles held by the livery index, which therefore has to be built first and has to
 * outlive them.
 */
#include "aircraftdata/code_scrambler.hpp"
#include "aircraftdata/dbase.hpp"
#include "aircraftdata/livery_data.hpp"
#include "aircraftdata/livery_index.hpp"
#include "aircraftdata/regcode_files.hpp"
#include "core/downloader.hpp"
#include "core/log.hpp"
#include "core/program_folders.hpp"
#include "platform/files.hpp"
#include "support/livery_files.hpp"
#include "support/program_window.hpp"
#include "support/sandbox.hpp"
#include "support/standin_server.hpp"

#include <filesystem>
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>
#include <optional>

namespace kiv {

// gtest finds this function through argument-dependent lookup, so it must stand in kiv itself; in
// the unnamed namespace below it would be ignored. A failure then shows an entry as {KLM
// 737;PH-BXA,PH-BXB;1}.
void PrintTo(const RegcodeEntry& entry, std::ostream* out) {
    *out << '{' << entry.title << ';' << fmt::format("{}", fmt::join(entry.registrations, ",")) << ';'
         << entry.special << '}';
}

namespace {

using test::countLogLines;
using test::logHasLine;
using Regs = std::vector<std::string>;

constexpr std::string_view userFile = "input\\my_regcodes\\mine.txt";

// A program folder with its log and folders, and a download server that serves
// AIG-regcodes.zip once a test gives it one.
class RegcodeFiles : public ::testing::Test {
protected:
    // The members are constructed before this body runs, so the sandbox exists when the log is
    // opened and the folders are made. The errors folder is deliberately not among them: tests
    // check whether it appears.
    RegcodeFiles() {
        gf_openLogFile();
        for (const std::string_view folder : {inputFolder, outputFolder, outputInfoFolder, myRegcodesFolder})
            platform::createDirectory(folder);
        gf_installDbaseTables(DbaseTables{});
        // Bindings of an earlier test hold views of titles that index has given back.
        regcodeLiveries.clear();
        specialLiveries.clear();
    }
    // Runs before the members are destroyed, so the log is closed while the sandbox still exists.
    ~RegcodeFiles() override { gf_closeLogFile(); }

    void serve(const std::vector<test::AigLivery>& liveries) const {
        test::writeAigRegcodesZip(downloads_.folder(), liveries);
    }
    // The installed liveries: the index built from them, scannedLiveries kept.
    static void install(const std::vector<LiveryData>& liveries) {
        // The index is built from scannedLiveries, so the list has to be filled first. Anything
        // added to the list afterwards is unknown to the index.
        scannedLiveries.assign(liveries.begin(), liveries.end());
        lf_buildLiveryIndex();
    }
    std::string file(std::string_view path) const { return box_.readFile(path); }

    test::Sandbox box_;
    // Takes the sandbox's root, so it must be declared after box_.
    test::ServedDownloads downloads_{box_.root()};
};

TEST_F(RegcodeFiles, EveryFormOfAUserLine) {
    // An empty entry means that the line adds nothing. Warnings and the faulty flag go together: a
    // line sets the flag exactly when it logs something.
    struct Case {
        std::string line;
        std::optional<RegcodeEntry> entry;
        std::vector<std::string> warnings; // marked log lines, in order
    };
    const std::string path = "my.txt";
    // A single registration may have 2 to 12 characters and makes the livery special without a
    // mark. In a list each needs at least 3, and the livery is special only with "#" as third
    // field; that the line is a list counts, not how many survive, so "D-ABCD,AB,ABCDEFGHIJKLM"
    // keeps one and is not special. A trailing comma does not make a list. A title alone gives an
    // entry without registrations, but one followed by blanks after the semicolon gives none. More
    // than three fields are a format error.
    const std::vector<Case> cases = {
        {"", std::nullopt, {}},
        {"   ", std::nullopt, {}},
        {"Title", RegcodeEntry{"Title", {}, false}, {}},
        {"Title;", RegcodeEntry{"Title", {}, false}, {}},
        {" Title ;   ", std::nullopt, {}},
        {"Title;D-ABCD", RegcodeEntry{"Title", {"D-ABCD"}, true}, {}},
        {"Title; D-ABCD ,", RegcodeEntry{"Title", {"D-ABCD"}, true}, {}},
        {"Title;AB", RegcodeEntry{"Title", {"AB"}, true}, {}},
        {"Title;D-ABCD;x", RegcodeEntry{"Title", {"D-ABCD"}, true}, {}},
        {"Title;ABCDEFGHIJKL", RegcodeEntry{"Title", {"ABCDEFGHIJKL"}, true}, {}},
        {"Title;ABCDEFGHIJKLM", std::nullopt, {"wrong regcode length \"ABCDEFGHIJKLM\" in my.txt"}},
        {"Title;ABC,ABCDEFGHIJKL", RegcodeEntry{"Title", {"ABC", "ABCDEFGHIJKL"}, false}, {}},
        {"Title;,", std::nullopt, {"wrong regcode length \",\" in my.txt"}},
        {"Title;D-ABCD, D-ABCE", RegcodeEntry{"Title", {"D-ABCD", "D-ABCE"}, false}, {}},
        {"Title;D-ABCD,D-ABCE;#", RegcodeEntry{"Title", {"D-ABCD", "D-ABCE"}, true}, {}},
        {"Title;D-ABCD,D-ABCE;x", RegcodeEntry{"Title", {"D-ABCD", "D-ABCE"}, false}, {}},
        {"Title;D-ABCD,AB,ABCDEFGHIJKLM",
         RegcodeEntry{"Title", {"D-ABCD"}, false},
         {"wrong regcode length \"AB\" in my.txt", "wrong regcode length \"ABCDEFGHIJKLM\" in my.txt"}},
        {"Title;AB,CD",
         std::nullopt,
         {"wrong regcode length \"AB\" in my.txt", "wrong regcode length \"CD\" in my.txt",
          "my.txt ; regs empty? "}},
        {"Title;D-ABCD;#;x", std::nullopt, {"my.txt: wrong format \"Title;D-ABCD;#;x\""}},
        {"Title;A;B;C;D", std::nullopt, {"my.txt: wrong format \"Title;A;B;C;D\""}},
    };
    for (const Case& c : cases) {
        std::vector<RegcodeEntry> entries;
        bool faulty = false;
        // The log grows from case to case. Cutting it at its earlier length leaves just the lines
        // of this case, so an unexpected extra line fails as well.
        const std::string logBefore = test::logText();
        lf_parseRegcodeLine(path, entries, faulty, c.line);
        std::vector<RegcodeEntry> expected;
        if (c.entry) expected.push_back(*c.entry);
        EXPECT_EQ(entries, expected) << c.line;
        EXPECT_EQ(faulty, !c.warnings.empty()) << c.line;
        std::string added;
        for (const std::string& warning : c.warnings)
            added += "===> " + warning + "\n";
        EXPECT_EQ(test::logText().substr(logBefore.size()), added) << c.line;
    }
}

TEST_F(RegcodeFiles, UserFilesAreReadInNameOrder) {
    box_.writeFile("input\\my_regcodes\\b.txt", "Second;D-BBBB\r\n");
    box_.writeFile("input\\my_regcodes\\A.TXT", "First\n");
    box_.writeFile("input\\my_regcodes\\c.Txt", "Third;C-CCCC,C-CCCD;#\n");
    box_.writeFile("input\\my_regcodes\\d.xml", "Not read\n");
    platform::createDirectory("input\\my_regcodes\\e.txt");
    std::vector<RegcodeEntry> entries;
    EXPECT_TRUE(lf_readRegcodeFolder(myRegcodesFolder, entries));
    EXPECT_EQ(entries, (std::vector<RegcodeEntry>{{"First", {}, false},
                                                  {"Second", {"D-BBBB"}, true},
                                                  {"Third", {"C-CCCC", "C-CCCD"}, true}}));
    const std::string log = test::logText();
    // The files were written with b before A, so the log order shows that names are sorted and not
    // taken as created.
    EXPECT_LT(log.find("Processing regcodes file \"input\\my_regcodes\\A.TXT\""),
              log.find("Processing regcodes file \"input\\my_regcodes\\b.txt\""));
    EXPECT_TRUE(logHasLine("3 liveries read"));

    // One bad registration makes the whole read return false, yet the entry is still delivered
    // with the rest of its registrations. Callers can use the entries and report the errors.
    box_.writeFile("input\\my_regcodes\\f.txt", "Fourth;AB,D-FFFF\n");
    entries.clear();
    EXPECT_FALSE(lf_readRegcodeFolder(myRegcodesFolder, entries));
    EXPECT_EQ(entries.back(), (RegcodeEntry{"Fourth", {"D-FFFF"}, false}));

    entries.clear();
    EXPECT_FALSE(lf_readRegcodeFolder("input\\missing", entries));
    EXPECT_NE(test::logText().find("===> Error in reading regcode file input\\missing, what: "),
              std::string::npos);
}

TEST_F(RegcodeFiles, AigFileEntriesWithUnscrambledRegistrations) {
    // Covers the spellings of the special mark: "true" and "Yes" set it, while "false", an empty
    // value and a missing one do not. The sixth entry has no title and is dropped, hence 5
    // liveries read. The second root element is ignored.
    box_.writeFile(aigRegcodesFile, test::aigRegcodesXml({{"KLM 737", {"PH-BXA", "PH-BXB"}, "true"},
                                                          {"KLM 747", {"PH-BFA"}, "Yes"},
                                                          {"DLH 320", {"D-AIZA"}, "false"},
                                                          {"DLH 321", {"D-AIDA"}, ""},
                                                          {"Not to use", {}, std::nullopt},
                                                          {"", {"D-XXXX"}, "1"}}) +
                                        "<AIG-regcodes><livery title=\"second root\" /></AIG-regcodes>");
    box_.writeFile("input\\AIG-regcodes0.xml", "previous");
    std::vector<RegcodeEntry> entries;
    ASSERT_TRUE(lf_readAigRegcodeXml(aigRegcodesFile, entries));
    EXPECT_EQ(entries, (std::vector<RegcodeEntry>{{"KLM 737", {"PH-BXA", "PH-BXB"}, true},
                                                  {"KLM 747", {"PH-BFA"}, true},
                                                  {"DLH 320", {"D-AIZA"}, false},
                                                  {"DLH 321", {"D-AIDA"}, false},
                                                  {"Not to use", {}, false}}));
    EXPECT_TRUE(logHasLine("5 liveries read from input\\AIG-regcodes.xml"));
    // Reading moves the backups along: the earlier AIG-regcodes0.xml becomes AIG-regcodes00.xml,
    // and the file just read is copied to AIG-regcodes0.xml.
    EXPECT_EQ(file("input\\AIG-regcodes00.xml"), "previous");
    EXPECT_EQ(file("input\\AIG-regcodes0.xml"), file(aigRegcodesFile));

    // The livery element is never closed, so the document does not load and the call returns
    // false.
    box_.writeFile(aigRegcodesFile, "<AIG-regcodes><livery title=\"x\"></AIG-regcodes>");
    EXPECT_FALSE(lf_readAigRegcodeXml(aigRegcodesFile, entries));
    EXPECT_TRUE(logHasLine("===> Failed to load input\\AIG-regcodes.xml"));
}

// A registration longer than the scrambling keys cannot be decoded: its entry is reported
// and skipped, the entries before and after it are read.
TEST_F(RegcodeFiles, AnUndecodableAigEntryIsReportedAndSkipped) {
    const std::string tooLong(25, 'K');
    const std::string good = test::aigRegcodesXml({{"KLM 737", {"PH-BXA"}, std::nullopt}});
    // Cuts one complete livery element out of generated XML, so its registration is properly
    // scrambled. The length runs from the tab to the end of " />" and one character more, which is
    // where the 4 comes from.
    const std::string livery = good.substr(good.find("\t<livery"), good.find(" />") + 4 - good.find("\t<livery"));
    // The first registration of "Long" can be decoded and is lost all the same, because the
    // failure of the second discards the whole entry.
    box_.writeFile(aigRegcodesFile, "<AIG-regcodes>\n" + livery + "\t<livery title=\"Long\" reg=\"" +
                                        gf_encryptRegcode("PH-BXB") + "," + tooLong + "\" />\n" +
                                        "\t<livery title=\"Not to use\" />\n</AIG-regcodes>\n");
    std::vector<RegcodeEntry> entries;
    ASSERT_TRUE(lf_readAigRegcodeXml(aigRegcodesFile, entries));
    EXPECT_EQ(entries, (std::vector<RegcodeEntry>{{"KLM 737", {"PH-BXA"}, false}, {"Not to use", {}, false}}));
    EXPECT_TRUE(logHasLine(fmt::format("===> input\\AIG-regcodes.xml: the registration \"{}\" of \"Long\" cannot be "
                                       "decoded (invalid array<T, N> subscript), entry skipped",
                                       tooLong)));
    EXPECT_TRUE(logHasLine("2 liveries read from input\\AIG-regcodes.xml"));
}

// An entry without registrations marks a title as not to be used, whatever its special mark says:
// "Old DLH" has one and still counts. Titles from the download come before those of the user
// files, and the comparison is case-sensitive.
TEST_F(RegcodeFiles, DontUseTitlesComeFromTheDownloadedFileAndTheUserFiles) {
    serve({{"Old KLM", {}, std::nullopt}, {"KLM 737", {"PH-BXA"}, std::nullopt}, {"Old DLH", {}, "1"}});
    box_.writeFile(userFile, "Mine\nMine too;\nNot mine;PH-ABC\n");
    lf_readDontUseTitles();
    EXPECT_EQ(dontUseTitles, (std::vector<std::string>{"Old KLM", "Old DLH", "Mine", "Mine too"}));
    EXPECT_TRUE(gf_isDontUseTitle("Old DLH"));
    EXPECT_TRUE(gf_isDontUseTitle("Mine too"));
    EXPECT_FALSE(gf_isDontUseTitle("KLM 737"));
    EXPECT_FALSE(gf_isDontUseTitle("mine"));
    EXPECT_TRUE(logHasLine("2 don't use titles read"));
    EXPECT_TRUE(logHasLine("2 don't use titles read from files in input\\my_regcodes"));
    // The downloaded file is gone once it has been read; what stays is its backup.
    EXPECT_FALSE(platform::exists(aigRegcodesFile));
    EXPECT_TRUE(platform::exists("input\\AIG-regcodes0.xml"));

    gf_clearDontUseTitles();
    EXPECT_FALSE(gf_isDontUseTitle("Mine"));
    // With the download gone the user titles must still be read. The list then holds just those
    // two, so nothing of the first read is left over.
    downloads_.withdraw("AIG-regcodes.zip");
    lf_readDontUseTitles();
    EXPECT_TRUE(logHasLine("===> reading input\\AIG-regcodes.xml failed?"));
    EXPECT_EQ(dontUseTitles, (std::vector<std::string>{"Mine", "Mine too"}));
    EXPECT_TRUE(gf_isDontUseTitle("Mine"));
}

// The first livery to bring a registration keeps it. "KLM 737 b" comes second with PH-BXA and is
// reported, and "KLM 737 c" brings none.
TEST_F(RegcodeFiles, TheLiveriesOwnRegistrationsAndTheirClashes) {
    install({{"DLH", "A320", "DLH 320", "D-AIZA", false},
             {"KLM", "B738", "KLM 737 a", "PH-BXA", false},
             {"KLM", "B738", "KLM 737 b", "PH-BXA", false},
             {"KLM", "B738", "KLM 737 c", "", false}});
    scannedLiveries.push_back({"KLM", "B77W", "Missing", "PH-BVA", false}); // not in the index
    lf_addInlineRegcodes();
    EXPECT_EQ(regcodeLiveries.size(), 2u);
    EXPECT_EQ(regcodeLiveries.at("PH-BXA"), "KLM 737 a");
    // Compares addresses, not text: the binding must view the title stored in the index, not
    // another copy that could disappear earlier.
    EXPECT_EQ(regcodeLiveries.at("PH-BXA").data(), gf_findLiveryTitle("KLM 737 a").data());
    EXPECT_EQ(file(inlineRegcodesFile),
              "PH-BXA \"KLM 737 b\" => already in use by \"KLM 737 a\"\r\n"
              "==> [KLM B77W] PH-BVA \"Missing\" not available, system error, should not happen?\r\n");
    // The count covers both report lines, the real clash and the title that the index does not
    // know.
    EXPECT_TRUE(logHasLine("2 in-line regcode clashes, see \"output\\errors\\InlineRegcodes.txt\""));
}

TEST_F(RegcodeFiles, NoClashWritesNoInlineReport) {
    // The same title with the same registration twice is no clash. No report is written, so the
    // errors folder is not even created.
    install({{"KLM", "B738", "KLM 737 a", "PH-BXA", false}, {"KLM", "B738", "KLM 737 a", "PH-BXA", false}});
    lf_addInlineRegcodes();
    EXPECT_EQ(regcodeLiveries.size(), 1u);
    EXPECT_FALSE(platform::exists(outputErrorsFolder));
}

TEST_F(RegcodeFiles, TheUserFilesWinOverTheDownloadedFileWhichWinsOverTheLiveries) {
    install({{"KLM", "B738", "KLM 737 a", "PH-BXA", false},
             {"KLM", "B738", "KLM 737 b", "", false},
             {"KLM", "B738", "KLM 737 c", "", false},
             {"KLM", "B744", "KLM 747", "", false}});
    lf_addInlineRegcodes();
    // PH-BXA moves here from "KLM 737 a", while PH-BXC and PH-BFA are new: 2 added, 1 replaced.
    // "Not installed" binds nothing although it is marked special.
    serve({{"KLM 737 b", {"PH-BXA", "PH-BXC"}, std::nullopt},
           {"KLM 747", {"PH-BFA"}, "true"},
           {"Not installed", {"PH-BXD"}, "true"},
           {"Not to use", {}, std::nullopt}});
    // The first line takes PH-BXA over and adds PH-BXE. Its repetition changes nothing and is not
    // counted. In the third line AB is too short for a list, which triggers the error message, but
    // PH-BXF is still added: again 2 added, 1 replaced.
    box_.writeFile(userFile, "KLM 737 c;PH-BXA, PH-BXE\nKLM 737 c;PH-BXA,PH-BXE\nKLM 737 a;AB,PH-BXF\n");
    box_.writeFile(offlineRegcodesFile, "old report");
    lf_readRegcodes();

    EXPECT_EQ(regcodeLiveries.at("PH-BXA"), "KLM 737 c");
    EXPECT_EQ(regcodeLiveries.at("PH-BXC"), "KLM 737 b");
    EXPECT_EQ(regcodeLiveries.at("PH-BFA").data(), gf_findLiveryTitle("KLM 747").data());
    EXPECT_FALSE(regcodeLiveries.contains("PH-BXD"));
    // PH-BXA, PH-BXC, PH-BFA, PH-BXE and PH-BXF. A replaced registration does not add to the
    // number.
    EXPECT_EQ(regcodeLiveries.size(), 5u);
    // The special titles are kept twice, as a list and as a set for lookup, and both must agree.
    EXPECT_EQ(specialLiveries, std::vector<std::string_view>{"KLM 747"});
    EXPECT_EQ(specialLiveryTitles, std::unordered_set<std::string_view>{"KLM 747"});
    EXPECT_EQ(file(offlineRegcodesFile),
              "Processing file input\\AIG-regcodes.xml\r\n"
              "   regcode PH-BXA for \"KLM 737 b\", instead of the same for \"KLM 737 a\"\r\n"
              "2 new regcodes added, 1 regcode replaced, 1 regcode defined as special\r\n"
              "Processing files in input\\my_regcodes\r\n"
              "   regcode PH-BXA for \"KLM 737 c\", instead of the same for \"KLM 737 b\"\r\n"
              "2 new regcodes added, 1 regcode replaced\r\n");
    EXPECT_TRUE(logHasLine(
        "Offline regcode files processed, results can be found in \"output\\info\\OfflineRegcodes.txt\""));
    EXPECT_TRUE(logHasLine("1 special liveries"));
    EXPECT_TRUE(
        logHasLine("There were errors in processing the regcode files in folder \"input\\my_regcodes\", "
                   "see the Log.txt"));
    EXPECT_FALSE(platform::exists(aigRegcodesFile));
}

// An old report must not pass for a result of this run: with neither source available it is
// deleted, and the log does not point to it.
TEST_F(RegcodeFiles, WithoutDownloadAndUserFilesNoReportIsLeft) {
    install({{"KLM", "B738", "KLM 737 a", "PH-BXA", false}});
    box_.writeFile(offlineRegcodesFile, "old report");
    lf_readRegcodes();
    EXPECT_TRUE(logHasLine("===> reading AIG-regcodes failed?"));
    EXPECT_FALSE(platform::exists(offlineRegcodesFile));
    EXPECT_EQ(countLogLines("Offline regcode files processed, results can be found in "
                            "\"output\\info\\OfflineRegcodes.txt\""),
              0u);
}

// Nothing is served, so the report has no block for the AIG file. The single registration in the
// user line makes the livery special.
TEST_F(RegcodeFiles, AFailedDownloadStillAppliesTheUserFiles) {
    install({{"KLM", "B738", "KLM 737 a", "", false}});
    box_.writeFile(userFile, "KLM 737 a;PH-BXA\n");
    lf_readRegcodes();
    EXPECT_EQ(regcodeLiveries.at("PH-BXA"), "KLM 737 a");
    EXPECT_EQ(
        file(offlineRegcodesFile),
        "Processing files in input\\my_regcodes\r\n1 new regcode added, 1 regcode defined as special\r\n");
}

TEST_F(RegcodeFiles, AnUnreadableUserFolderIsReportedAndEndsNothing) {
    install({{"KLM", "B738", "KLM 737 a", "", false}});
    // The folder has to go first, because a file of the same name can then take its place and make
    // reading the folder fail.
    platform::remove(myRegcodesFolder);
    box_.writeFile(myRegcodesFolder, "a file where the folder should be");
    EXPECT_NO_THROW(lf_readDontUseTitles());
    EXPECT_NO_THROW(lf_readRegcodes());
    // Both calls meet the broken folder, but this summary may appear once in total.
    EXPECT_EQ(
        countLogLines("There were errors in processing the regcode files in folder \"input\\my_regcodes\", "
                      "see the Log.txt"),
        1u);
    EXPECT_NE(test::logText().find("===> Error in reading regcode file input\\my_regcodes, what: "),
              std::string::npos);
    // The report still gets its block for the user files, with a count of zero.
    EXPECT_EQ(file(offlineRegcodesFile),
              "Processing files in input\\my_regcodes\r\n0 new regcodes added\r\n");
}

TEST_F(RegcodeFiles, EntriesOfTitlesNotInstalledAndEmptyRegistrationsBindNothing) {
    install({{"KLM", "B738", "KLM 737 a", "", false}});
    // Calls the binding step directly, without any file. The unknown title leaves no binding and
    // no special mark, and the empty registration is passed over, so one of the three
    // registrations is bound.
    lf_applyRegcodeEntries({{"Not installed", {"PH-BXA"}, true}, {"KLM 737 a", {"", "PH-BXB"}, false}});
    EXPECT_EQ(regcodeLiveries.size(), 1u);
    EXPECT_TRUE(regcodeLiveries.contains("PH-BXB"));
    EXPECT_TRUE(specialLiveries.empty());
    EXPECT_TRUE(specialLiveryTitles.empty());
    EXPECT_EQ(offlineRegcodeLines.back(), "1 new regcode added");
}

} // namespace
} // namespace kiv
