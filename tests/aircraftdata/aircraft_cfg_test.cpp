/*
 * Checks how an aircraft.cfg becomes liveries: the numbering of its sections, the aircraft type,
 * the rules for each livery section, the folders a livery needs, and the encodings. Most tests
 * write an aircraft folder into the sandbox, parse it and compare the liveries as text lines. What
 * the parser rejects goes to shared lists such as incompleteSectionLines, which taken() returns
 * and empties, so one case does not see the lines of the one before. Titles are remembered in
 * seenLiveryTitles from file to file, so a test that parses a title again has to clear them first.
 */
#include "aircraftdata/livery_scan_fixture.hpp"
#include "support/addon_builder.hpp"
#include "support/unreadable_folder.hpp"

#include <filesystem>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kiv {
namespace {

using test::AircraftCfgSpec;
using test::describe;
using test::FltsimSpec;
using test::Lines;
using test::livery;
using test::taken;

using AircraftCfg = test::LiveryScanTest;

// The headers are passed in directly and no file is written; the path only serves for the expected
// lines.
TEST_F(AircraftCfg, SectionNumbering) {
    struct Case {
        Lines headers;
        bool parsed;
        std::string invalidLine; // after "<path> contains "
        // True when the path is expected in noFltsimFileLines: a file without livery sections
        // passes the numbering check and is noted there.
        bool noFltsim = false;
    };
    // The order in the file is free, but the sorted numbers must run 0, 1, 2 without gap or
    // repeat. So 3, 0, 1, 2 passes, while 0, 1, 3 fails at 3 and a second 0 fails at 0. Text that
    // is no number, a trailing comment or the five digits of 10000 counts as having no number. A
    // header commented out in the first column is ignored, but one with a blank before the slashes
    // is not. "[fltsim.x]" fails, whereas "[FltSim.x]" is passed over.
    const std::vector<Case> cases = {
        {{"[fltsim.0]", "[fltsim.1]"}, true, ""},
        {{"[fltsim.3]", "[FLTSIM.0]", "[FltSim.1]", "  [fltsim.2] "}, true, ""},
        {{"[fltsim.0]", "[fltsim.2]"}, false, "non-consecutive [fltsim.x] numbers at .x=2"},
        {{"[fltsim.0]", "[fltsim.0]"}, false, "non-consecutive [fltsim.x] numbers at .x=0"},
        {{"[fltsim.1]"}, false, "non-consecutive [fltsim.x] numbers at .x=1"},
        {{"[fltsim.0]", "[fltsim.1]", "[fltsim.3]"}, false, "non-consecutive [fltsim.x] numbers at .x=3"},
        {{"[fltsim.0]", "[fltsim.x]"}, false, "a [fltsim.] section without a number"},
        {{"[fltsim.0] // first"}, false, "a [fltsim.] section without a number"},
        {{"[fltsim.0]", " //[fltsim.1]"}, false, "a [fltsim.] section without a number"},
        {{"[fltsim.10000]"}, false, "a [fltsim.] section without a number"},
        {{"[fltsim.0]", "//[fltsim.1]", "[FltSim.x]"}, true, ""},
        {{"[General]"}, true, "", true},
    };
    const std::string path = "D:\\AI\\A320\\aircraft.cfg";
    for (const Case& c : cases) {
        const std::string name = fmt::format("{}", fmt::join(c.headers, " "));
        EXPECT_EQ(checkFltSimNumbering(c.headers, path), c.parsed) << name;
        // Taken in each case, also when nothing is expected, so that an unexpected line fails at
        // the case that caused it.
        EXPECT_EQ(taken(invalidCfgFileLines),
                  c.invalidLine.empty() ? Lines{} : Lines{path + " contains " + c.invalidLine})
            << name;
        EXPECT_EQ(taken(noFltsimFileLines), c.noFltsim ? Lines{path} : Lines{}) << name;
    }
    // 4294967296 is 2 to the power of 32, one more than an unsigned 32-bit number holds. The file
    // is rejected like the others, but the list of invalid files gets no line.
    EXPECT_FALSE(checkFltSimNumbering({"[fltsim.0]", "[fltsim.4294967296]"}, path));
    EXPECT_TRUE(invalidCfgFileLines.empty()) << "a number beyond 32 bits is only logged";
    EXPECT_NE(log().find("===> fltsim num [fltsim.4294967296] incorrect\n"), std::string::npos);
}

TEST_F(AircraftCfg, ModelOfTheFile) {
    struct Case {
        Lines lines;
        std::string model;
        std::string fixLine = {};
        std::string invalidModelLine = {};
        std::string invalidCfgLine = {};
    };
    const std::string path = "D:\\AI\\A320\\aircraft.cfg";
    // The first atc_model line that is not commented out counts, whatever its section: A320 from
    // [fltsim.0] wins over B744 in [General]. A known variant is replaced and reported, B737-800
    // by B738. An unknown type gives an empty model and a line among the invalid models, while a
    // key without a value is treated as a missing line.
    const std::vector<Case> cases = {
        {{"[General]", "atc_model=A320"}, "A320"},
        {{"[fltsim.0]", " ATC_MODEL = A320 ", "[General]", "atc_model=B744"}, "A320"},
        {{"//atc_model=B744", "atc_model=B737-800"},
         "B738",
         "Model fix: B737-800 found in " + path + " changed into B738"},
        {{"atc_model=Boeing"}, "", "", "Boeing           in " + path},
        {{"atc_model="}, "", "", "", "Line atc_model= is missing in [General] section of " + path},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lf_readAtcModel(path, c.lines), c.model) << c.lines.back();
        // An empty text stands for an empty list, so each case also proves that the other two
        // lists got nothing.
        const auto expect = [](const std::string& line) { return line.empty() ? Lines{} : Lines{line}; };
        EXPECT_EQ(taken(modelFixLines), expect(c.fixLine));
        EXPECT_EQ(taken(invalidModelLines), expect(c.invalidModelLine));
        EXPECT_EQ(taken(invalidCfgFileLines), expect(c.invalidCfgLine));
    }
}

// One aircraft per case; "{0}" in an expected line stands for its folder, "{1}" for its file.
TEST_F(AircraftCfg, LiverySectionRules) {
    struct Case {
        std::string name;
        std::string model;
        std::vector<FltsimSpec> liveries;
        // One line for each livery kept: airline, type, title in brackets, registration or "-" for
        // none, then pax or cargo. Empty when the section is dropped.
        Lines expected;
        // What incompleteSectionLines must hold afterwards; left empty, it demands that nothing
        // was added.
        Lines sectionLines = {};
        // The same for invalidAirlineLines, which gets the parking codes that give no airline.
        Lines airlineLines = {};
        // A text to be found in the log; when it is empty, the log is not checked.
        std::string logLine = {};
    };
    // Adds lines to a livery's section after its usual keys, which is how the cases build second
    // keys and trailing comments.
    const auto with = [](FltsimSpec spec, Lines extra) {
        spec.extraLines = std::move(extra);
        return spec;
    };
    // Has to be set before the parsing. The case with this title expects no livery and no reported
    // line either.
    gf_setDontUseTitles({"Do not use me"});
    // The airline comes from the parking codes first, then from the registration. In T4 the code
    // ABCD is unknown and reported, and D-AIZA then gives DLH. With neither, a light type such as
    // C172 becomes PVT, but a large one such as A320 or B744 is dropped with a line. Most faulty
    // registrations cost only the registration, so the livery stays with "-"; a key given twice
    // costs the whole section. T22 shows the exception: a second atc_id in upper case is not
    // noticed, and the first one is used.
    const std::vector<Case> cases = {
        {"parking codes give the airline, DLHC is DLH",
         "A320",
         {livery("T1", "DLHC,DLH", "D-AIZA", "GATE")},
         {"DLH A320 [T1] D-AIZA pax p3"}},
        {"parking codes give the airline, KLMX is KLM",
         "A320",
         {livery("T1x", "KLMX", "PH-BXA")},
         {"KLM A320 [T1x] PH-BXA pax p3"}},
        {"another fourth letter is no airline",
         "A320",
         {livery("T1y", "KLMY")},
         {},
         {"\"{0}\" \"[fltsim.0]\" has no airline and no regcode info"},
         {"KLMY         in {1} [fltsim.0]"}},
        {"parking types with cargo",
         "A320",
         {livery("T2", "KLM", "", "Gate, cargo")},
         {"KLM A320 [T2] - cargo p3"}},
        {"RFO drops the section silently", "A320", {livery("T3", "RFO")}, {}},
        {"an unknown code is reported and cleared",
         "A320",
         {livery("T4", "ABCD", "D-AIZA")},
         {"DLH A320 [T4] D-AIZA pax p3"},
         {},
         {"ABCD         in {1} [fltsim.0]"}},
        {"a later parking-codes line is read after an unknown one",
         "A320",
         {with(livery("T5", "XXX"), {"atc_parking_codes=BAW"})},
         {"BAW A320 [T5] - pax p3"},
         {},
         {"XXX          in {1} [fltsim.0]"}},
        {"a registration ends at ';'",
         "A320",
         {livery("T6", "KLM", "PH-BXA ; old")},
         {"KLM A320 [T6] PH-BXA pax p3"}},
        {"two registrations give none",
         "A320",
         {livery("T7", "KLM", "PH-BXA,PH-BXB")},
         {"KLM A320 [T7] - pax p3"}},
        {"a wild card gives none",
         "A320",
         {livery("T8", "KLM", "PH-BX*")},
         {"KLM A320 [T8] - pax p3"},
         {},
         {},
         "===> T8 PH-BX* wild cards no longer supported, atc_id skipped \n"},
        {"13 characters give none",
         "A320",
         {livery("T9", "KLM", "PH-BXABCDEFGH")},
         {"KLM A320 [T9] - pax p3"},
         {},
         {},
         "regcode: PH-BXABCDEFGH, has more than 12 chars or contains UTF16 chars in \"T9\"?\n"},
        {"nothing before ';'",
         "A320",
         {livery("T10", "KLM", "; none")},
         {"KLM A320 [T10] - pax p3"},
         {},
         {},
         "invalid atc_id= ==> in: T10\n"},
        {"an empty item",
         "A320",
         {livery("T11", "KLM", ", PH-BXA")},
         {"KLM A320 [T11] - pax p3"},
         {},
         {},
         "empty regcode in T11 , PH-BXA\n"},
        {"a generic livery keeps no registration",
         "A320",
         {livery("T12", "ZZZ", "PH-BXA")},
         {"ZZZ A320 [T12] - pax p3"}},
        {"a light type without airline is private, with the title's registration",
         "C172",
         {livery("Cessna D-EX of the club", "")},
         {"PVT C172 [Cessna D-EX of the club] D-EX pax p3"}},
        {"a private aircraft keeps an unknown registration",
         "C172",
         {livery("T14", "", "N999ZZ")},
         {"PVT C172 [T14] N999ZZ pax p3"}},
        {"a known registration gives the airline",
         "C172",
         {livery("T15", "", "D-AIZA")},
         {"DLH C172 [T15] D-AIZA pax p3"}},
        {"a registration whose record has no airline counts as unknown",
         "C172",
         {livery("T15b", "", "D-ENOA")},
         {"PVT C172 [T15b] D-ENOA pax p3"}},
        {"a large type with a registration whose record has no airline is dropped",
         "B744",
         {livery("T15c", "", "D-ENOA")},
         {},
         {"\"{0}\" \"[fltsim.0]\" has no airline and its regcode is not in my dbase (very old liv?)"}},
        {"a large type without airline and registration is dropped",
         "A320",
         {livery("T16", "")},
         {},
         {"\"{0}\" \"[fltsim.0]\" has no airline and no regcode info"}},
        {"a large type with an unknown registration is dropped",
         "B744",
         {livery("T17", "", "N999ZZ")},
         {},
         {"\"{0}\" \"[fltsim.0]\" has no airline and its regcode is not in my dbase (very old liv?)"}},
        {"two titles",
         "A320",
         {with(livery("T18", "KLM"), {"TITLE = other"})},
         {},
         {"{0} [fltsim.0] has more than one title key"}},
        {"a comment with the parking-codes key after accepted codes",
         "A320",
         {with(livery("T19", "KLM"), {"// atc_parking_codes=BAW", "ui_typerole=Airliner"})},
         {},
         {"{0} [fltsim.0] has more than one atc_parking_codes key"}},
        {"a comment with the parking-codes key before the codes is no key line",
         "A320",
         {with(livery("T19b", ""), {"// atc_parking_codes=BAW", "atc_parking_codes=KLM"})},
         {"KLM A320 [T19b] - pax p3"}},
        {"two parking types",
         "A320",
         {with(livery("T20", "KLM", "", "GATE"), {"atc_parking_types=CARGO"})},
         {},
         {"{0} [fltsim.0] has more than one atc_parking_types key"}},
        {"two registrations keys",
         "A320",
         {with(livery("T21", "KLM", "PH-BXA"), {"atc_id=PH-BXB"})},
         {},
         {"{0}, [fltsim.0], has more than one atc_id key"}},
        {"an upper-case second registration key is not seen",
         "A320",
         {with(livery("T22", "KLM"), {"ATC_ID=PH-BXA", "ATC_ID=PH-BXB"})},
         {"KLM A320 [T22] PH-BXA pax p3"}},
        {"no title", "A320", {livery("", "KLM")}, {}, {"{0} [fltsim.0] misses title"}},
        {"a title not to be used", "A320", {livery("Do not use me", "KLM")}, {}},
        {"the same title twice",
         "A320",
         {livery("T25", "KLM"), livery("T25", "BAW")},
         {"KLM A320 [T25] - pax p3"},
         {"{0} [fltsim.1] title \"T25\" already exists"}},
        {"trailing comments and blank lines",
         "A320",
         {with(livery("T26", "KLM"), {"", "// old", "", "//"})},
         {"KLM A320 [T26] - pax p3"}},
        {"a trailing comment with a key is gone before the keys are read",
         "A320",
         {with(livery("T27", "KLM", "PH-BXA"), {"// atc_id=PH-OLD", ""})},
         {"KLM A320 [T27] PH-BXA pax p3"}},
    };
    // seenLiveryTitles is not cleared between the cases, so each case needs titles of its own;
    // that is why T1, T1x and T1y differ. Only T25 repeats a title on purpose, and its second
    // section is dropped.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const std::string folder = fmt::format("D:\\AI\\Case{}", i);
        const std::string file = folder + "\\aircraft.cfg";
        // Works on a copy and puts the folder and file of this case into the expected lines. Since
        // every line is used as a format string, a literal brace in one would have to be doubled.
        const auto fill = [&](Lines lines) {
            for (std::string& line : lines)
                line = fmt::format(fmt::runtime(line), folder, file);
            return lines;
        };
        // Has to come first: parsing fills the lists that the next two checks take.
        EXPECT_EQ(describe(parseAircraft(folder, {c.model, c.liveries})), c.expected) << c.name;
        EXPECT_EQ(taken(incompleteSectionLines), fill(c.sectionLines)) << c.name;
        EXPECT_EQ(taken(invalidAirlineLines), fill(c.airlineLines)) << c.name;
        if (!c.logLine.empty()) {
            EXPECT_NE(log().find(c.logLine), std::string::npos) << c.name;
        }
    }
    // None of the faulty sections above makes the file itself invalid.
    EXPECT_TRUE(invalidCfgFileLines.empty());
}

TEST_F(AircraftCfg, InlineCommentsDoNotBelongToFolderNames) {
    FltsimSpec first = livery("Long", "DLH");
    // The value ends before the slashes and the blank or tab in front of them, so this one stands
    // for the folder "model.long". With the comment kept, the name would match no folder and the
    // section would be dropped.
    first.model = "long //clean,long";
    first.texture = "DLH 1 // repaint";
    first.sim = "AI_A320 //v2";
    FltsimSpec second = livery("Clean", "DLH");
    second.model = "clean\t//clean,long";
    EXPECT_EQ(describe(parseAircraft("D:\\AI\\A320", {"A320", {first, second}})),
              (Lines{"DLH A320 [Long] - pax p3", "DLH A320 [Clean] - pax p3"}));
    EXPECT_TRUE(incompleteSectionLines.empty());
}

TEST_F(AircraftCfg, MissingFoldersDropTheSection) {
    struct Case {
        std::string removed; // below the aircraft folder
        std::string line;
    };
    const std::vector<Case> cases = {
        {"model.m", "{0}\\model.m [fltsim.0] does not exist"},
        {"texture.t", "{0}\\texture.t [fltsim.0] does not exist"},
        {"ai.air", "{0}\\ai.air [fltsim.0] does not exist"},
    };
    // Every round has its own folder and its own title, M0 to M2, because a title is accepted only
    // once.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::string folder = fmt::format("D:\\AI\\Missing{}", i);
        FltsimSpec spec = livery("M" + std::to_string(i), "KLM");
        spec.model = "m";
        test::writeAircraftFolder(platform::nativePath(folder), {"A320", {spec}});
        // The folder is written complete and one part is then removed, so exactly one thing is
        // missing when the file is parsed. remove_all works for the two folders as well as for the
        // .air file.
        std::filesystem::remove_all(platform::nativePath(folder) / cases[i].removed);
        EXPECT_TRUE(parse(folder + "\\aircraft.cfg").empty()) << cases[i].removed;
        EXPECT_EQ(taken(incompleteSectionLines), Lines{fmt::format(fmt::runtime(cases[i].line), folder)});
    }
    // Without the keys, the folders "model" and "texture" and the file ".air" are needed.
    FltsimSpec bare = livery("Bare", "KLM");
    bare.texture.clear();
    bare.sim.clear();
    EXPECT_EQ(describe(parseAircraft("D:\\AI\\Bare", {"A320", {bare}})), Lines{"KLM A320 [Bare] - pax p3"});
    std::filesystem::remove(platform::nativePath("D:\\AI\\Bare\\.air"));
    // The first parse has taken the title "Bare". Without this the second parse could reject the
    // section for its title instead of the missing file.
    seenLiveryTitles.clear();
    EXPECT_TRUE(parse("D:\\AI\\Bare\\aircraft.cfg").empty());
    EXPECT_EQ(taken(incompleteSectionLines), Lines{"D:\\AI\\Bare\\.air [fltsim.0] does not exist"});
}

TEST_F(AircraftCfg, SectionsAsTheFileCutsThem) {
    // Each header ends the section before it, also one that is no livery: "[FltSim.x]" closes the
    // second section, so its D-AIZA does not reach "Second". Brackets inside a value start
    // nothing, so "Third" still reads the atc_id after its description. The indented "[Views]"
    // does end the third section, and the BAW below it is not read; its airline, DLH, comes from
    // D-AIZA. The atc_model line stands in the second section and still gives the type for all
    // three.
    const std::string text = "[FLTSIM.0]\r\n"
                             "title=First\r\n"
                             "sim=ai\r\n"
                             "model=\r\n"
                             "texture=t\r\n"
                             "// atc_parking_codes=BAW\r\n"
                             "atc_parking_codes=KLM\r\n"
                             "\r\n"
                             "[FltSim.1]\r\n"
                             "title=Second\r\n"
                             "atc_model=A320\r\n"
                             "sim=ai\r\n"
                             "texture=t\r\n"
                             "atc_parking_codes=DLH\r\n"
                             "[FltSim.x]\r\n"
                             "title=Not a livery\r\n"
                             "  atc_id=D-AIZA  [a note]\r\n"
                             "[fltsim.2]\r\n"
                             "title=Third\r\n"
                             "description=Repaint [2009]\r\n"
                             "  atc_id=D-AIZA\r\n"
                             "sim=ai\r\n"
                             "texture=t\r\n"
                             "     [Views]\r\n"
                             "atc_parking_codes=BAW\r\n";
    const auto native = platform::nativePath("D:\\AI\\Cut");
    // The livery "x" is there only so that the folders and the .air file get created; the file
    // itself is the text above.
    test::writeAircraftFolderWithText(native, {"", {livery("x", "")}}, text);
    EXPECT_EQ(
        describe(parse("D:\\AI\\Cut\\aircraft.cfg")),
        (Lines{"KLM A320 [First] - pax p3", "DLH A320 [Second] - pax p3", "DLH A320 [Third] D-AIZA pax p3"}));
}

TEST_F(AircraftCfg, EncodingsGiveTheSameLiveries) {
    // The two escaped bytes are the UTF-8 form of one accented letter. All four files must give
    // the title back in this form, whatever their own encoding.
    FltsimSpec spec = livery("Skyvane A320 Lufthansa D\xC3\xBCsseldorf", "DLH", "D-AIZA");
    const std::string text = test::aircraftCfgText({"A320", {spec, livery("Second", "KLM")}});
    // Swapping the bytes of each pair turns the little-endian file, its mark included, into a
    // big-endian one.
    std::string bigEndian = test::utf16LittleEndianFile(text);
    for (std::size_t i = 0; i + 1 < bigEndian.size(); i += 2)
        std::swap(bigEndian[i], bigEndian[i + 1]);
    const std::vector<std::pair<std::string, std::string>> files = {
        {"plain", text},
        {"UTF-8 with mark", "\xEF\xBB\xBF" + text},
        {"UTF-16 little endian", test::utf16LittleEndianFile(text)},
        {"UTF-16 big endian", bigEndian},
    };
    for (const auto& [name, bytes] : files) {
        const std::string folder = "D:\\AI\\" + name;
        test::writeAircraftFolderWithText(platform::nativePath(folder), {"A320", {spec}}, bytes);
        // All four files hold the same two titles; without clearing, the second file would give no
        // liveries.
        seenLiveryTitles.clear();
        EXPECT_EQ(describe(parse(folder + "\\aircraft.cfg")),
                  (Lines{"DLH A320 [Skyvane A320 Lufthansa D\xC3\xBCsseldorf] D-AIZA pax p3",
                         "KLM A320 [Second] - pax p3"}))
            << name;
    }
    EXPECT_TRUE(incompleteSectionLines.empty());
}

TEST_F(AircraftCfg, FilesThatGiveNoLiveries) {
    // No file, a folder in the file's place, a rejected numbering, no livery section.
    EXPECT_TRUE(parse("D:\\AI\\Nothing\\aircraft.cfg").empty());
    // A folder named aircraft.cfg exists but cannot be opened as a file. The parser returns no
    // liveries and leaves a line in the log.
    std::filesystem::create_directories(platform::nativePath("D:\\AI\\Folder") / "aircraft.cfg");
    EXPECT_TRUE(parse("D:\\AI\\Folder\\aircraft.cfg").empty());
    EXPECT_NE(log().find("cannot open file D:\\AI\\Folder\\aircraft.cfg for character encoding, err: 5"),
              std::string::npos);

    FltsimSpec gap = livery("Gap", "KLM");
    // A single section numbered 1 breaks the rule that the numbers start at 0, so the otherwise
    // valid livery is not read.
    gap.header = "[fltsim.1]";
    EXPECT_TRUE(parseAircraft("D:\\AI\\Gap", {"A320", {gap}}).empty());
    EXPECT_EQ(taken(invalidCfgFileLines),
              Lines{"D:\\AI\\Gap\\aircraft.cfg contains non-consecutive [fltsim.x] numbers at .x=1"});

    // A file without sections passes the numbering, and its type is still checked: the path and
    // the unknown type are both reported.
    EXPECT_TRUE(parseAircraft("D:\\AI\\Empty", {"Boeing", {}}).empty());
    EXPECT_EQ(taken(noFltsimFileLines), Lines{"D:\\AI\\Empty\\aircraft.cfg"});
    EXPECT_EQ(taken(invalidModelLines), Lines{"Boeing           in D:\\AI\\Empty\\aircraft.cfg"});
}

TEST_F(AircraftCfg, ATitleIsTakenOnceAcrossFiles) {
    EXPECT_EQ(describe(parseAircraft("D:\\AI\\One", {"A320", {livery("Shared", "KLM")}})),
              Lines{"KLM A320 [Shared] - pax p3"});
    // Another folder, type and airline do not help: the title alone decides, and the file parsed
    // first keeps it.
    EXPECT_TRUE(parseAircraft("D:\\AI\\Two", {"B738", {livery("Shared", "BAW")}}).empty());
    EXPECT_EQ(taken(incompleteSectionLines), Lines{"D:\\AI\\Two [fltsim.0] title \"Shared\" already exists"});
}

// A model= or texture= path longer than the file system allows drops its own section as a
// missing folder; the file's other sections stay.
TEST_F(AircraftCfg, AnOverLongFolderPathDropsOnlyItsSection) {
    // Common file systems allow at most 255 characters for one name, so 300 are too many; the 5000
    // below also exceed the 4096 that Linux allows for a whole path.
    const std::string longName(300, 'x');
    const FltsimSpec first = livery("First", "KLM");
    const FltsimSpec last = livery("Last", "KLM");
    FltsimSpec longModel = livery("Long model", "KLM");
    longModel.model = "m\\" + longName;
    FltsimSpec longTexture = livery("Long texture", "KLM");
    longTexture.texture = "t\\" + std::string(5000, 'y');
    const std::string folder = "D:\\AI\\Long";
    // Folders with the long names cannot be created, so the aircraft is written with the two good
    // sections first, and its aircraft.cfg is then replaced by one with all four.
    test::writeAircraftFolder(platform::nativePath(folder), {"A320", {first, last}});
    test::writeNativeFile(platform::nativePath(folder + "\\aircraft.cfg"),
                          test::aircraftCfgText({"A320", {first, longModel, longTexture, last}}));
    EXPECT_EQ(describe(parse(folder + "\\aircraft.cfg")),
              (Lines{"KLM A320 [First] - pax p3", "KLM A320 [Last] - pax p3"}));
    // The long sections stand second and third in the file, hence the numbers 1 and 2. Each is
    // reported like any missing folder, with its full name.
    EXPECT_EQ(taken(incompleteSectionLines),
              (Lines{folder + "\\model.m\\" + longName + " [fltsim.1] does not exist",
                     folder + "\\texture.t\\" + std::string(5000, 'y') + " [fltsim.2] does not exist"}));
}

// A folder whose state cannot be read is treated differently from a missing one: the error leaves
// the parser as an exception, and the file's readable section is not returned either.
TEST_F(AircraftCfg, AStatusFailureFailsTheWholeFile) {
    FltsimSpec readable = livery("Readable", "KLM");
    FltsimSpec hidden = livery("Hidden", "KLM");
    hidden.model = "locked\\inner";
    test::writeAircraftFolder(platform::nativePath("D:\\AI\\Locked"), {"A320", {readable, hidden}});
    // The inner folder has to be created before its parent is locked, as nothing can be reached
    // below it afterwards.
    std::filesystem::create_directories(platform::nativePath("D:\\AI\\Locked\\model.locked") / "inner");
    test::UnreadableFolder locked(platform::nativePath("D:\\AI\\Locked\\model.locked"));
    // Where the lock has no effect, for example when the test runs with full rights, the expected
    // error cannot occur.
    if (!locked.locked()) GTEST_SKIP() << "this machine lets the test read every folder";
    // The search function is called directly here and not through parse(), so the test takes the
    // worker slot itself.
    gf_waitForWorkerSlot();
    EXPECT_THROW(lf_searchLiveriesinFile(3, "D:\\AI\\Locked\\aircraft.cfg"), platform::FileSystemError);
    const std::string text = log();
    // The same error is logged twice on its way out, first by the section's function and then by
    // the file's, and is passed on each time.
    EXPECT_NE(text.find("exception in lf_procesFltSimSection: status: Permission denied: "
                        "\"D:\\AI\\Locked\\model.locked\\inner\", file: D:\\AI\\Locked\\aircraft.cfg\n"),
              std::string::npos);
    EXPECT_NE(
        text.find(
            "exception in lf_searchLiveriesinFile D:\\AI\\Locked\\aircraft.cfg: status: Permission denied"),
        std::string::npos);
}

// A real AI package: two Aircraft.cfg files with 34 liveries whose model keys carry
// inline comments, a type the data base knows only through its fixes, military parking
// codes and registrations the data base mostly does not know.
TEST_F(AircraftCfg, RealPackageGivesAllItsLiveries) {
    SKYVANE_REQUIRE_REALDATA();
    const auto simObjects =
        test::realDataFolder() / "aircraft/nbai_ef2000_spain_ala14/SAF_ALA14_EF2000_FSX_P3D/SimObjects";
    // The files are read where they lie, without a copy in the sandbox; windowsPath turns the
    // native path into the form that the parser and the expected lines use.
    const std::string single =
        platform::windowsPath(simObjects / "TQL_NBAI_Eurofighter_EF2000_Spain_Ala_14/Aircraft.cfg");
    const std::string twin =
        platform::windowsPath(simObjects / "TQL_NBAI_Eurofighter_EF2000T_Spain_Ala_14/Aircraft.cfg");

    const Lines singles = describe(parse(single));
    ASSERT_EQ(singles.size(), 32u);
    // The parking codes give no airline here, so the registration has to: where that fails too,
    // the livery becomes PVT. In the second file 14-70 ends up with AME and 14-71 with PVT.
    EXPECT_EQ(singles.front(), "PVT EUFI [MAIW_NBAI_F2_SAF Ala14 C.16-31] 14-01 pax p3");
    EXPECT_EQ(singles.back(), "PVT EUFI [MAIW_NBAI_F2_SAF Ala14 C.16-77] 14-35 pax p3");
    EXPECT_EQ(describe(parse(twin)), (Lines{"AME EUFI [MAIW_NBAI_T1_SAF Ala14 CE-16 11] 14-70 pax p3",
                                            "PVT EUFI [MAIW_NBAI_T1_SAF Ala14 CE-16 12] 14-71 pax p3"}));

    EXPECT_TRUE(incompleteSectionLines.empty())
        << fmt::format("{}", fmt::join(incompleteSectionLines.lines(), "\n"));
    // The type is read once for each file, so there are two lines and not one for each livery.
    EXPECT_EQ(taken(modelFixLines), (Lines{"Model fix: Typhoon found in " + single + " changed into EUFI",
                                           "Model fix: Typhoon found in " + twin + " changed into EUFI"}));
    const Lines airlines = taken(invalidAirlineLines);
    // 32 liveries in the first file and 2 in the second make 34, as many as the parking codes
    // reported.
    ASSERT_EQ(airlines.size(), 34u);
    EXPECT_EQ(airlines.front(), "141F         in " + single + " [fltsim.0]");
    EXPECT_TRUE(invalidCfgFileLines.empty());
    EXPECT_TRUE(invalidModelLines.empty());
}

TEST_F(AircraftCfg, RealSimCfgWithoutTypeIsRejected) {
    SKYVANE_REQUIRE_REALDATA();
    const std::string path =
        platform::windowsPath(test::realDataFolder() / "aircraft/swift_terrainprobe_simobject/sim.cfg");
    EXPECT_TRUE(parse(path).empty());
    EXPECT_EQ(taken(invalidCfgFileLines),
              Lines{"Line atc_model= is missing in [General] section of " + path});
    // An empty list here means that the numbering check did find a livery section, so the missing
    // atc_model line is what leaves the file without liveries.
    EXPECT_TRUE(noFltsimFileLines.empty());
}

} // namespace
} // namespace kiv
