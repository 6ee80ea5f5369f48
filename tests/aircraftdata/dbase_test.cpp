#include "aircraftdata/code_scrambler.hpp"
#include "aircraftdata/dbase.hpp"
#include "core/downloader.hpp"
#include "core/exceptions.hpp"
#include "core/log.hpp"
#include "platform/files.hpp"
#include "support/dbase_writer.hpp"
#include "support/sandbox.hpp"
#include "support/standin_server.hpp"
#include "support/zip_builder.hpp"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace kiv {
namespace {

using test::DbaseContent;
using test::DbaseRawItem;
using test::DbaseRegistration;
using Group = std::vector<std::string>;

// One metre in nautical miles, 1/1852. The file gives full spans in metres and the tables hold
// half spans in nautical miles, so 36 m becomes 36 * 0.5 / 1852, about 0.00972.
constexpr double nmPerMetre = 0.0005399568034557236;

// The smallest data base that reads: one value in each required section.
DbaseContent minimalDbase() {
    // Tests rely on these exact values, so a change here can shift results elsewhere: C172 is in
    // no category list and therefore counts as light, F16 has a category but is not among the
    // aircraft, and FDX is a cargo operator without being in the ICAO airline list.
    DbaseContent c;
    c.aircrafts = {"A320", "B744", "C172"};
    c.highPerformance = {"F16"};
    c.heavy = {"B744"};
    c.large = {"A320"};
    c.buzjet = {"C56X"};
    c.rotorcraft = {"EC35"};
    c.cargoTypes = {"B744"};
    c.icaoAirlines = {"KLM"};
    c.cargoOperators = {"FDX"};
    c.simaddonAirports = {"EHAM"};
    return c;
}

// A program folder with its log, where a data base file is read into fresh tables.
class DbaseFile : public ::testing::Test {
protected:
    // The sandbox member is built before this body runs and destroyed after the destructor's body,
    // so the log file is opened and closed while its folder exists. Installed tables outlive a
    // test, and without the reset a lookup could answer from what an earlier test installed.
    DbaseFile() {
        gf_openLogFile();
        gf_installDbaseTables(DbaseTables{}); // the tables as at program start
    }
    ~DbaseFile() override { gf_closeLogFile(); }

    DbaseTables read(const DbaseContent& content) { return readText(test::dbaseXml(content)); }
    // Writes the text under the name the program reads from and fills a local table set. Nothing
    // is installed, so a test that needs the lookup functions has to pass the result to
    // gf_installDbaseTables itself.
    DbaseTables readText(const std::string& xml) {
        box_.writeFile(dbaseFile, xml);
        DbaseTables tables;
        gf_readDbaseFile(dbaseFile, tables);
        return tables;
    }
    // The message of the exception of type E that reading the file raises.
    template <typename E> std::string failure(const std::string& xml) {
        // An exception of a type other than E is not caught here and fails the test, so the choice
        // of E checks the type as well as the text. A read that succeeds gives a text that matches
        // none of the expected messages.
        try {
            readText(xml);
        } catch (const E& e) {
            return e.what();
        }
        return "no exception";
    }
    std::string log() const { return box_.readFile("Log.txt"); }
    // Matches a whole line, with a Windows line end on both sides, so a longer line that merely
    // contains the text does not count. The very first line of the log can't be found this way, as
    // no line end precedes it.
    bool logHasLine(std::string_view line) const {
        return log().find("\r\n" + std::string(line) + "\r\n") != std::string::npos;
    }

    test::Sandbox box_;
};

TEST(DbaseCategories, NamesAndOutOfRange) {
    const std::pair<AircraftCategory, const char*> names[] = {
        {AircraftCategory::light, "Light"},       {AircraftCategory::buzjets, "Buzjets"},
        {AircraftCategory::large, "Large"},       {AircraftCategory::heavy, "Heavy"},
        {AircraftCategory::highPerf, "HighPerf"}, {AircraftCategory::rotorcraft, "Rotorcraft"},
    };
    for (const auto& [category, name] : names)
        EXPECT_EQ(gf_categoryName(category), name);
    // The two values just outside the six categories, 0 to 5. A name lookup must throw for them
    // instead of giving an empty name, and the message is compared literally with the text the
    // Microsoft standard library uses for a missing key.
    for (const int value : {-1, 6}) {
        try {
            gf_categoryName(static_cast<AircraftCategory>(value));
            ADD_FAILURE() << value;
        } catch (const std::out_of_range& e) {
            EXPECT_STREQ(e.what(), "invalid unordered_map<K, T> key");
        }
    }
}

TEST_F(DbaseFile, ReadsEverySection) {
    const DbaseTables t = read(test::demoDbase());
    EXPECT_EQ(t.knownModels.size(), 16u);
    EXPECT_TRUE(t.knownModels.contains("DH8D"));
    EXPECT_EQ(t.highPerfModelSet, (TextSet{"F16"}));
    EXPECT_EQ(t.heavyModelSet, (TextSet{"A388", "B772", "B77W", "B77L"}));
    EXPECT_EQ(t.largeModelSet.size(), 8u);
    EXPECT_EQ(t.buzjetModelSet, (TextSet{"C56X"}));
    EXPECT_EQ(t.rotorcraftModelSet, (TextSet{"EC35"}));
    EXPECT_EQ(t.cargoModelSet, (TextSet{"B77L"}));
    EXPECT_EQ(
        t.similarGroups,
        (std::vector<Group>{{"A319", "A320", "A321"}, {"B737", "B738", "B739"}, {"B772", "B77L", "B77W"}}));
    EXPECT_EQ(t.icaoAirlines,
              (TextSet{"KLM", "KLC", "DLH", "BAW", "EZY", "RYR", "UAE", "LOG", "FDX", "PVT"}));
    EXPECT_EQ(t.cargoOperators, (TextSet{"FDX"}));
    EXPECT_EQ(t.publisherGroups,
              (std::vector<Group>{
                  {"Aerosoft", "AS"}, {"FlyTampa"}, {"Orbx", "ORBX", "FTX"}, {"Taxi2Gate", "T2G"}}));
    // Spans are halved before they are stored: 35.8 m gives 17.9 m, about 0.00967 nautical miles.
    EXPECT_DOUBLE_EQ(t.halfWingspans.at("A320"), 35.8 * 0.5 * nmPerMetre);
    EXPECT_DOUBLE_EQ(t.maxHalfWingspan, 79.75 * 0.5 * nmPerMetre);
    // The array index is the category's value, here 3 for Heavy. The four heavy models average
    // 270.25 / 4 = 67.5625 m, which gives a half span of 33.78 m or about 0.01824 nautical miles.
    EXPECT_DOUBLE_EQ(t.categoryHalfWingspans[3], (79.75 + 60.9 + 64.8 + 64.8) / 4 * 0.5 * nmPerMetre);
    EXPECT_DOUBLE_EQ(t.categoryHalfWingspans[0], 11.0 * 0.5 * nmPerMetre); // C172 is in no category set
    EXPECT_EQ(t.modelFixes.size(), 4u);
    EXPECT_EQ(t.modelFixes.at("B777-300ER"), "B77W");
    EXPECT_EQ(t.simaddonAirports, (TextSet{"EHAM", "EGLL", "EDDF", "OMDB"}));
    // ASSERT ends the test here if the count is wrong, since the next lines index the second
    // element.
    ASSERT_EQ(t.thirdpartyAirports.size(), 2u);
    EXPECT_EQ(t.thirdpartyAirports[1].name, "FlyTampa");
    EXPECT_EQ(t.thirdpartyAirports[1].airports, (Group{"EHAM210", "OMDB180"}));
    EXPECT_EQ(t.regcodeTable.size(), 22u);
    EXPECT_EQ(t.regcodeTable.find("PH-EXA"), (RegcodeRecord{"KLM", "E190", "KLC", false}));
    EXPECT_EQ(t.regcodeTable.find("N851FD"), (RegcodeRecord{"FDX", "B77L", "", true}));
    // Warnings in the log start with this arrow. The demo content is meant to read without a
    // single one, and the whole log is printed if one turns up.
    EXPECT_EQ(log().find("===>"), std::string::npos) << log();
}

TEST_F(DbaseFile, CodeListsAreTrimmedAndAnEndingCommaGivesNoEmptyValue) {
    DbaseContent c = minimalDbase();
    // Raw items are added to the values the section already has. Each code is scrambled by itself
    // while the blanks and commas around it stay plain, so the list has to be split and trimmed
    // for the codes to come out right.
    c.rawItems["aircrafts"] = {
        {"aircraft", {{"types", " " + gf_encryptModel("E190") + " , " + gf_encryptModel("DH8D") + ","}}}};
    c.rawItems["simaddonsP3D"] = {{"simaddonP3D", {{"arpts", "EGLL, EDDF,"}}}};
    c.thirdparties = {{"Orbx", "EGLC36, KBFI52,"}, {"Empty", ""}};
    const DbaseTables t = read(c);
    EXPECT_EQ(t.knownModels, (TextSet{"A320", "B744", "C172", "E190", "DH8D"}));
    EXPECT_EQ(t.simaddonAirports, (TextSet{"EHAM", "EGLL", "EDDF"}));
    EXPECT_EQ(t.thirdpartyAirports[0].airports, (Group{"EGLC36", "KBFI52"}));
    // A third party with an empty airport list keeps its entry; it is not dropped like an empty
    // code.
    EXPECT_TRUE(t.thirdpartyAirports[1].airports.empty());
}

TEST_F(DbaseFile, MissingOrEmptyRequiredSectionRaises61) {
    struct Case {
        const char* section;
        const char* item;
        const char* attribute;
    };
    const Case cases[] = {
        {"aircrafts", "aircraft", "types"},
        {"high_performance", "hpf", "types"},
        {"heavy", "hvy", "types"},
        {"large", "lar", "types"},
        {"buzjet", "bzj", "types"},
        {"rotorcraft", "rot", "types"},
        {"cargo_types", "cargo_type", "types"},
        {"ICAO_airlines", "ICAO", "codes"},
        {"cargo_operators", "ICAO", "codes"},
        {"simaddonsP3D", "simaddonP3D", "arpts"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section);
        // The message ends with a blank, and the comparison is exact, so the blank has to stay in
        // both places.
        const std::string expected =
            fmt::format("61: In an xml file section {} {} {} is empty ", c.section, c.item, c.attribute);
        DbaseContent missing = minimalDbase();
        missing.omittedSections = {c.section};
        EXPECT_EQ(failure<UserErrorException>(test::dbaseXml(missing)), expected);

        DbaseContent empty = minimalDbase();
        empty.omittedSections = {c.section};
        // None of these items gives a value: the first has an empty attribute, the second lacks
        // it, and the third has a filled attribute but the wrong item name. The section must
        // therefore count as empty, with the same message as a missing one.
        empty.rawItems[c.section] = {
            {c.item, {{c.attribute, ""}}}, {c.item, {}}, {"other", {{c.attribute, "EHAM"}}}};
        EXPECT_EQ(failure<UserErrorException>(test::dbaseXml(empty)), expected);
    }
}

TEST_F(DbaseFile, OptionalSectionsMayBeMissing) {
    DbaseContent c = minimalDbase();
    c.omittedSections = {"similar_types", "publishers", "wingspans", "fixes", "thirdpartiesP3D", "dbase"};
    const DbaseTables t = read(c);
    EXPECT_EQ(t.knownModels.size(), 3u);
    EXPECT_TRUE(t.similarGroups.empty());
    EXPECT_TRUE(t.regcodeTable.empty());
}

TEST_F(DbaseFile, SectionsUnderOneRootAreNotFound) {
    std::string xml = test::dbaseXml(minimalDbase());
    // The file has its sections side by side at the top level, without a common root. The reader
    // looks for them just there, so wrapping them in one element keeps the xml readable but hides
    // the sections, and the first required one is reported as empty.
    xml.insert(xml.find("?>") + 2, "<root>");
    xml += "</root>";
    EXPECT_EQ(failure<UserErrorException>(xml),
              "61: In an xml file section aircrafts aircraft types is empty ");
    // Cuts the closing tag down to "</ro", so the text is no longer well formed. This must raise
    // 60, the error for an unreadable file, and not 61, the error for an empty section.
    xml.erase(xml.size() - 3);
    // The first 37 characters end within the word "because"; what follows is the detail of the
    // failure, which is left out of the comparison.
    EXPECT_EQ(failure<UserErrorException>(xml).substr(0, 37), "60: \"input\\temp2.xml\" not read becaus");
}

TEST_F(DbaseFile, OnlyTheFirstSectionOfANameIsRead) {
    std::string xml = test::dbaseXml(minimalDbase());
    // A second section of the same name, appended after the complete file. Its model must not show
    // up, so values of repeated sections are not merged.
    xml += "<aircrafts><aircraft types=\"" + gf_encryptModel("A388") + "\" /></aircrafts>\n";
    EXPECT_FALSE(readText(xml).knownModels.contains("A388"));
}

TEST_F(DbaseFile, ValuesThatCannotBeUnscrambledEndTheReading) {
    struct Case {
        const char* section;
        DbaseRawItem item;
        const char* message;
    };
    // The scrambled form of 24 characters with one more added, which takes the unscrambling past
    // the end of its fixed array. The expected text is the Microsoft standard library's message
    // for an array index out of range.
    const std::string longRegistration = gf_encryptRegcode("ABCDEFGHIJKLMNOPQRSTUVWX") + "Y";
    const Case cases[] = {
        {"ICAO_airlines", {"ICAO", {{"codes", "ABCD"}}}, "decrypt airl \"ABCD\" error"},
        {"cargo_operators", {"ICAO", {{"codes", "ABCDEFG"}}}, "decrypt airl \"ABCDEFG\" error"},
        {"dbase",
         {"db", {{"reg", gf_encryptRegcode("D-ABCD")}, {"airl", "ABCDE"}}},
         "decrypt airl \"ABCDE\" error"},
        {"dbase", {"db", {{"reg", gf_encryptRegcode("D-ABCD")}, {"opr", "AB"}}}, "decrypt airl \"AB\" error"},
        {"dbase", {"db", {{"reg", longRegistration}}}, "invalid array<T, N> subscript"},
        {"dbase", {"db", {{"airl", "ABCDE"}}}, "decrypt airl \"ABCDE\" error"}, // no registration either
    };
    for (const Case& c : cases) {
        DbaseContent content = minimalDbase();
        content.rawItems[c.section] = {c.item};
        // Caught as std::exception because the bad airline codes and the array index need not
        // raise the same type; the exact message tells them apart. Codes of two, four, five and
        // seven characters appear among the refused ones.
        EXPECT_EQ(failure<std::exception>(test::dbaseXml(content)), c.message);
    }
}

TEST_F(DbaseFile, ThreeLetterAirlineCodesPassUnscrambledWithAWarning) {
    DbaseContent c = minimalDbase();
    // An airline code of three characters is taken as already plain: it comes back unchanged, and
    // the log gets a warning. The same holds for the airline list and for both airline attributes
    // of a registration, as the checks on DLH and CLH show.
    c.rawItems["ICAO_airlines"] = {{"ICAO", {{"codes", "DLH"}}}};
    c.rawItems["dbase"] = {{"db", {{"reg", gf_encryptRegcode("D-AIZA")}, {"airl", "DLH"}, {"opr", "CLH"}}}};
    const DbaseTables t = read(c);
    EXPECT_EQ(t.icaoAirlines, (TextSet{"KLM", "DLH"}));
    EXPECT_EQ(t.regcodeTable.find("D-AIZA"), (RegcodeRecord{"DLH", "", "CLH", false}));
    EXPECT_TRUE(logHasLine("===> Unencrypted airline DLH in decrypt airl?"));
    EXPECT_TRUE(logHasLine("===> Unencrypted airline CLH in decrypt airl?"));
}

TEST_F(DbaseFile, RepeatedRegistrationKeepsItsFirstRecord) {
    DbaseContent c = minimalDbase();
    c.registrations = {{"PH-BXA", "KLM", "A320", "", "0"},
                       {"PH-BXB", "KLM", "A320", "", "0"},
                       {"PH-BXA", "FDX", "B744", "", "1"}};
    // An item without a registration and one with an empty registration. Neither may end up in the
    // table, not even under an empty key.
    c.rawItems["dbase"] = {{"db", {{"airl", gf_encryptAirline("KLM")}}},
                           {"db", {{"reg", ""}, {"type", "3;"}}},
                           // Of an attribute written twice the first counts.
                           {"db",
                            {{"reg", gf_encryptRegcode("PH-BXC")},
                             {"airl", gf_encryptAirline("KLM")},
                             {"type", gf_encryptModel("B738")},
                             {"reg", gf_encryptRegcode("PH-BXD")},
                             {"airl", gf_encryptAirline("FDX")},
                             {"cargo", "0"},
                             {"cargo", "1"}}}};
    const DbaseTables t = read(c);
    EXPECT_EQ(t.regcodeTable.find("PH-BXC"), (RegcodeRecord{"KLM", "B738", "", false}));
    EXPECT_FALSE(t.regcodeTable.contains("PH-BXD"));
    // The three are PH-BXA, PH-BXB and PH-BXC. The second PH-BXA is logged and dropped, so the KLM
    // record stays and the FDX one is lost.
    EXPECT_EQ(t.regcodeTable.size(), 3u); // an item without registration is no entry
    EXPECT_EQ(t.regcodeTable.find("PH-BXA"), (RegcodeRecord{"KLM", "A320", "", false}));
    EXPECT_FALSE(t.regcodeTable.contains(""));
    EXPECT_TRUE(logHasLine("regcode PH-BXA already exists"));
}

TEST_F(DbaseFile, RepeatsBeforeABadValueAreLoggedAndThoseAfterItAreNotRead) {
    // Scrambles the registration but passes the airline through as given, so that the caller can
    // hand in either a proper scrambled code or a bad one.
    const auto item = [](const char* registration, const char* airline) {
        return DbaseRawItem{"db", {{"reg", gf_encryptRegcode(registration)}, {"airl", airline}}};
    };
    const std::string klm = gf_encryptAirline("KLM");
    DbaseContent c = minimalDbase();
    // Two repeats around one bad value. The second PH-BXA comes before it and must be logged
    // although the read fails; the items after "AB" count as never read, so the second PH-BXB must
    // leave no trace in the log.
    c.rawItems["dbase"] = {item("PH-BXA", klm.c_str()), item("PH-BXA", klm.c_str()), item("PH-BXC", "AB"),
                           item("PH-BXB", klm.c_str()), item("PH-BXB", klm.c_str())};
    EXPECT_EQ(failure<std::runtime_error>(test::dbaseXml(c)), "decrypt airl \"AB\" error");
    EXPECT_TRUE(logHasLine("regcode PH-BXA already exists"));
    EXPECT_EQ(log().find("PH-BXB"), std::string::npos);
}

TEST_F(DbaseFile, ManyRegistrationsReadInChunksKeepTheDocumentOrder) {
    DbaseContent c = test::syntheticDbase(100000);
    // Taken before the two repeats are appended. As they add no entries, the finished table must
    // have exactly this size.
    const std::size_t count = c.registrations.size();
    c.registrations.push_back({"9H-AAAA", "RYR", "B738", "", "1"}); // first seen near the start
    c.registrations.push_back({"PH-BXA", "DLH", "A320", "", "0"});  // first seen in the demo part
    const DbaseTables t = read(c);
    EXPECT_EQ(t.regcodeTable.size(), count);
    EXPECT_EQ(t.regcodeTable.find("9H-AAAA"), (RegcodeRecord{"KLM", "A320", "KLC", false}));
    EXPECT_EQ(t.regcodeTable.find("PH-BXA"), (RegcodeRecord{"KLM", "B738", "", false}));
    // Compares every 997th entry, about one in a thousand, which samples the whole length of the
    // list and so would touch entries from different chunks without looking up each one.
    for (std::size_t i = 0; i < count; i += 997) {
        const DbaseRegistration& entry = c.registrations[i];
        EXPECT_EQ(t.regcodeTable.find(entry.registration),
                  (RegcodeRecord{entry.airline, entry.model, entry.operatorAirline, entry.cargo == "1"}));
    }
    const std::string text = log();
    // Repeats must be logged in the order in which they stand in the file, whichever chunk they
    // were read in and wherever their first entry was.
    EXPECT_LT(text.find("regcode 9H-AAAA already exists"), text.find("regcode PH-BXA already exists"));

    // Of two values that cannot be unscrambled, the one that comes first in the file counts.
    c.rawItems["dbase"] = {{"db", {{"reg", gf_encryptRegcode("D-ABCD")}, {"airl", "ABCD"}}}};
    std::string xml = test::dbaseXml(c);
    // Changes the first airline attribute found at least 2000 characters into the section. The 6
    // skips the characters of airl=" so that the search finds the closing quote, and the replaced
    // stretch runs up to and including it. The bad "ABCD" item stays in the file too, but the
    // error must name "AB".
    const std::size_t early = xml.find("airl=\"", xml.find("<dbase>") + 2000);
    xml.replace(early, xml.find('"', early + 6) + 1 - early, "airl=\"AB\"");
    EXPECT_EQ(failure<std::runtime_error>(xml), "decrypt airl \"AB\" error");
}

TEST_F(DbaseFile, CargoIsTrueForTextsStartingWithOneTOrY) {
    // The first character alone decides, and upper or lower case makes no difference. It is not
    // trimmed, so " 1" is false, as are an empty text and a missing attribute.
    const std::pair<std::optional<std::string>, bool> cases[] = {
        {"1", true},  {"True", true}, {"true", true},   {"yes", true}, {"Y", true},   {"t", true},
        {"0", false}, {"no", false},  {"false", false}, {"", false},   {" 1", false}, {std::nullopt, false},
    };
    DbaseContent c = minimalDbase();
    // The index makes the registrations distinct, from D-AAXY to D-ALXY. Repeats would be dropped,
    // and the second loop could then check the wrong record. The minimal content has no
    // registrations, so case i is also registration i.
    for (std::size_t i = 0; i < std::size(cases); ++i)
        c.registrations.push_back(
            {"D-A" + std::string(1, static_cast<char>('A' + i)) + "XY", "KLM", "A320", "", cases[i].first});
    const DbaseTables t = read(c);
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(t.regcodeTable.find(c.registrations[i].registration).value().cargo, cases[i].second)
            << cases[i].first.value_or("(missing)");
}

TEST_F(DbaseFile, WingspansFirstSpanCountsAndTheLargerSetsTheMaximum) {
    DbaseContent c = minimalDbase();
    // The first A320 span, 36, is stored, while the repeated 40 still raises the maximum to 20 m
    // half span. ZZZ and the empty type are no known models, so their 90 and 95 touch neither
    // table nor maximum. The empty span of C172 is stored as 0.
    c.wingspans = {{"A320", "36"}, {"A320", "40"}, {"B744", "38"}, {"ZZZ", "90"}, {"C172", ""}};
    c.rawItems["wingspans"] = {{"wingspan", {{"type", ""}, {"meters", "95"}}}};
    const DbaseTables t = read(c);
    EXPECT_DOUBLE_EQ(t.halfWingspans.at("A320"), 36 * 0.5 / 1852);
    EXPECT_NEAR(t.halfWingspans.at("A320"), 0.00972, 0.00001);
    EXPECT_DOUBLE_EQ(t.halfWingspans.at("C172"), 0); // no readable metres
    EXPECT_DOUBLE_EQ(t.halfWingspans.at("B744"), 38 * 0.5 * nmPerMetre);
    EXPECT_DOUBLE_EQ(t.maxHalfWingspan, 40 * 0.5 * nmPerMetre); // the repeated A320's span counts here
    EXPECT_FALSE(t.halfWingspans.contains("ZZZ"));
    EXPECT_TRUE(logHasLine("===> wingspan model ZZZ is no valid model, skipped"));
    // The model name is empty here, which leaves two blanks in a row in the line.
    EXPECT_TRUE(logHasLine("===> wingspan model  is no valid model, skipped"));
}

TEST_F(DbaseFile, CategoryWithoutSpansAveragesToZero) {
    DbaseContent c = minimalDbase();
    c.aircrafts.push_back("A321");
    c.large.push_back("A321");
    c.wingspans = {{"A320", "34"}, {"A321", "36"}};
    const DbaseTables spans = read(c);
    // The mean of 34 and 36 m, taken over the models of the category that have a span.
    EXPECT_DOUBLE_EQ(spans.categoryHalfWingspans[2], 35 * 0.5 * nmPerMetre);
    // These categories have no span to average, B744 in Heavy included. The result must be a plain
    // 0, which an unguarded division by a count of zero would not give.
    for (const std::size_t category : {0, 1, 3, 4, 5})
        EXPECT_EQ(spans.categoryHalfWingspans[category], 0) << category;

    // The sole span belongs to an unknown model, so it is skipped and every derived value stays 0.
    c.wingspans = {{"ZZZ", "30"}};
    const DbaseTables none = read(c);
    EXPECT_TRUE(none.halfWingspans.empty());
    EXPECT_EQ(none.maxHalfWingspan, 0);
    for (const double average : none.categoryHalfWingspans)
        EXPECT_EQ(average, 0);
}

TEST_F(DbaseFile, FixesNeedAKnownModelAndKeepTheFirst) {
    DbaseContent c = minimalDbase();
    // Just the first fix is kept. The second repeats its key and is skipped although B744 is a
    // known model; the third and fourth point to models that are not among the aircraft, an empty
    // one included.
    c.fixes = {{"A320-214", "A320"}, {"A320-214", "B744"}, {"B747-400", "B74Z"}, {"Cessna", ""}};
    const DbaseTables t = read(c);
    EXPECT_EQ(t.modelFixes, (TextMap<std::string>{{"A320-214", "A320"}}));
    EXPECT_TRUE(logHasLine("===> wrong part of fix: \"A320-214\", already exists, skipped"));
    EXPECT_TRUE(logHasLine("wrong fix B747-400->B74Z, the latter is not a valid model"));
    EXPECT_TRUE(logHasLine("wrong fix Cessna->, the latter is not a valid model"));
}

TEST_F(DbaseFile, PublisherTextsAreSortedAndDistinct) {
    DbaseContent c = minimalDbase();
    // The groups are sorted and an identical text is kept once, but the names inside a group keep
    // the order of the file: "AS" stays behind "Aerosoft". Blanks around the commas are removed,
    // and a pattern such as "Aero.*soft" is stored as plain text.
    c.publishers = {"Orbx, ORBX", "FlyTampa", "Orbx, ORBX", "Aerosoft ,AS, Aero.*soft"};
    const DbaseTables t = read(c);
    EXPECT_EQ(t.publisherGroups,
              (std::vector<Group>{{"Aerosoft", "AS", "Aero.*soft"}, {"FlyTampa"}, {"Orbx", "ORBX"}}));
}

TEST_F(DbaseFile, SimilarGroupsAreSortedAndKeptAsTheyAre) {
    DbaseContent c = minimalDbase();
    // Sorting happens within a group, while the groups themselves keep their order; otherwise the
    // empty one would move to the front. Groups of one model or none are not removed.
    c.similarGroups = {{"B744", "A346", "A343"}, {"C172"}, {}};
    const DbaseTables t = read(c);
    EXPECT_EQ(t.similarGroups, (std::vector<Group>{{"A343", "A346", "B744"}, {"C172"}, {}}));
}

TEST_F(DbaseFile, CategoryLookupsTakeTheFirstSetInOrder) {
    DbaseContent c = minimalDbase();
    c.heavy.push_back("A320");           // in large and heavy: large wins
    c.rotorcraft.push_back("C56X");      // in buzjet and rotorcraft: buzjet wins
    c.highPerformance.push_back("EC35"); // in rotorcraft and high performance: rotorcraft wins
    // The lookups below take no tables as argument and answer from the installed ones. A model
    // found in no category set, whether known, unknown or empty, comes out as light.
    gf_installDbaseTables(read(c));
    const std::pair<const char*, AircraftCategory> cases[] = {
        {"A320", AircraftCategory::large},   {"B744", AircraftCategory::heavy},
        {"C56X", AircraftCategory::buzjets}, {"EC35", AircraftCategory::rotorcraft},
        {"F16", AircraftCategory::highPerf}, {"C172", AircraftCategory::light},
        {"XXXX", AircraftCategory::light},   {"", AircraftCategory::light},
    };
    for (const auto& [model, category] : cases)
        EXPECT_EQ(gf_modelCategory(model), category) << model;
    EXPECT_TRUE(gf_isKnownModel("A320"));
    EXPECT_FALSE(gf_isKnownModel("F16")); // in a category set, not among the aircraft
    EXPECT_FALSE(gf_isKnownModel(""));
    EXPECT_TRUE(lf_isIcaoAirline("KLM"));
    // FDX is listed as a cargo operator only, and that does not make it an ICAO airline.
    EXPECT_FALSE(lf_isIcaoAirline("FDX"));
    EXPECT_FALSE(lf_isIcaoAirline(""));
}

TEST_F(DbaseFile, HalfWingspanFallsBackToTheCategoryAverage) {
    DbaseContent c = minimalDbase();
    c.aircrafts.push_back("A321");
    c.large.push_back("A321");
    c.wingspans = {{"A320", "34"}, {"A321", "36"}, {"C172", "11"}};
    // The fallback has two steps: a model without its own span takes its category's average, and a
    // model that is unknown counts as light. B738 therefore gets the 11 m of C172, and B744 gets 0
    // because no heavy model has a span.
    gf_installDbaseTables(read(c));
    EXPECT_DOUBLE_EQ(gf_halfWingspan("A320"), 34 * 0.5 * nmPerMetre);
    EXPECT_DOUBLE_EQ(gf_halfWingspan("B738"), 11 * 0.5 * nmPerMetre); // unknown: Light
    EXPECT_EQ(gf_halfWingspan("B744"), 0);                            // Heavy has no span
    EXPECT_DOUBLE_EQ(maxHalfWingspan, 36 * 0.5 * nmPerMetre);
}

// The download server with a data base, and a program folder whose start-up reads it.
class DbaseDownload : public DbaseFile {
protected:
    // The base class has set up the sandbox by now. The xml file is kept in this folder, so it
    // must exist before the start-up read.
    DbaseDownload() { platform::createDirectory("input"); }
    void serve(const DbaseContent& content) const { test::writeDbaseZip(downloads_.folder(), content); }
    void serveBytes(const std::string& bytes) const { downloads_.serve("dbase.zip", bytes); }

    // Built from the sandbox's root, which belongs to the base class and therefore exists before
    // the server and outlives it.
    test::ServedDownloads downloads_{box_.root()};
};

TEST_F(DbaseDownload, ReadsTheDownloadedDataBaseAndRemovesTheFiles) {
    serve(test::demoDbase());
    // Unlike the reading in the tests above, this call also installs its result, so the checks
    // look at the shared tables directly. Both the zip and the unpacked xml must be gone after a
    // successful read.
    gf_readDbase();
    EXPECT_EQ(knownModels.size(), 16u);
    EXPECT_EQ(regcodeTable.size(), 22u);
    EXPECT_EQ(thirdpartyAirports.size(), 2u);
    EXPECT_TRUE(simaddonAirports.contains("OMDB"));
    EXPECT_EQ(publisherGroups.front().front(), "Aerosoft");
    EXPECT_EQ(gf_modelCategory("A388"), AircraftCategory::heavy);
    EXPECT_FALSE(platform::exists(dbaseFile));
    EXPECT_FALSE(platform::exists("dbase.zip"));
}

TEST_F(DbaseDownload, FailedDownloadRaises23AndLeavesTheTablesEmpty) {
    try {
        // No zip has been served in this test, so the download itself fails. The tables are still
        // those the fixture installed, which are empty.
        gf_readDbase();
        ADD_FAILURE();
    } catch (const SysErrorException& e) {
        EXPECT_STREQ(e.what(), "sys error 23: data base could not be read from on-line?");
    }
    EXPECT_TRUE(knownModels.empty());
}

TEST_F(DbaseDownload, UnreadableFileRaises60AndStays) {
    // The zip is sound but the xml in it is not, as the inner element is never closed. Download
    // and unpacking succeed, and the failure comes from the parsing.
    serveBytes(test::buildZip({{"dbase.xml", "<aircrafts><aircraft types=\"x\"></aircrafts>"}}));
    try {
        gf_readDbase();
        ADD_FAILURE();
    } catch (const UserErrorException& e) {
        EXPECT_EQ(std::string(e.what()).rfind("60: \"input\\temp2.xml\" not read because of ", 0), 0u)
            << e.what();
    }
    // The file is removed after a successful read; after a failed one it stays in place.
    EXPECT_TRUE(platform::exists(dbaseFile));
}

TEST_F(DbaseDownload, FailureHalfWayLeavesTheTablesAsTheyWereAndASecondReadDuplicatesNothing) {
    DbaseContent broken = test::demoDbase();
    // One bad airline in otherwise good demo data. The models and similar groups are valid, yet
    // they must stay empty after the failure, because tables are installed when the whole file has
    // been read and not section by section.
    broken.rawItems["dbase"] = {{"db", {{"reg", gf_encryptRegcode("D-ABCD")}, {"airl", "ABCD"}}}};
    serve(broken);
    EXPECT_THROW(gf_readDbase(), std::runtime_error);
    EXPECT_TRUE(knownModels.empty());
    EXPECT_TRUE(similarGroups.empty());
    EXPECT_TRUE(regcodeTable.empty());
    EXPECT_TRUE(platform::exists(dbaseFile));

    // The xml of the failed read is still there and must give way to the new one. Exact counts and
    // a log without repeats show that nothing from the first attempt was carried over.
    serve(test::demoDbase());
    gf_readDbase();
    EXPECT_EQ(similarGroups.size(), 3u);
    EXPECT_EQ(publisherGroups.size(), 4u);
    EXPECT_EQ(thirdpartyAirports.size(), 2u);
    EXPECT_EQ(regcodeTable.size(), 22u);
    EXPECT_EQ(log().find("already exists"), std::string::npos);

    // The same failure once more, now with filled tables: the good data from the read before must
    // survive it.
    serve(broken);
    EXPECT_THROW(gf_readDbase(), std::runtime_error);
    EXPECT_EQ(regcodeTable.size(), 22u);
    EXPECT_EQ(similarGroups.size(), 3u);
}

} // namespace
} // namespace kiv
