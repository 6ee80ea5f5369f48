/*
 * Checks that airport files are written with the right contents and read back to the same stands.
 * A test fills an ApfRecord, writtenBody writes it to airports\EDDF.xml in the sandbox and returns
 * the text, and readBack parses that same file, so it must follow a write. The generated mode
 * writes stands in full without options; the learned mode writes options and, for stands already
 * known, only what changed. The globals apfHandmade, MAX_LIVE and LATERAL_RANGE also shape the
 * output, as does the installed registration table, which decides the airline and type of a known
 * registration.
 */
#include "aircraftdata/dbase.hpp"
#include "airfields/airportfiles/apf_info.hpp"
#include "airfields/airportfiles/apf_reader.hpp"
#include "airfields/airportfiles/apf_writer.hpp"
#include "core/parameters/parameter_table.hpp"
#include "core/xml_helpers.hpp"
#include "platform/files.hpp"
#include "support/airport_files.hpp"
#include "support/program_sandbox.hpp"

#include <gtest/gtest.h>

namespace kiv {
namespace {

// Builds one occupation of a stand. By default it is real (not soft) and has the sequence number
// 1; tests pass other values where the writer treats them differently.
ParkPosOption option(std::string registration, std::string airline, std::string type, std::int32_t day,
                     std::initializer_list<int> halfHours, std::string callsign = "", std::string coupled = "",
                     std::int32_t real = 1, std::int32_t seq = 1) {
    ParkPosOption made;
    made.registration = std::move(registration);
    made.airline = std::move(airline);
    made.type = std::move(type);
    made.callsign = std::move(callsign);
    made.coupledCallsign = std::move(coupled);
    // Each number is the index of a half hour of the day: 0 begins at midnight, 17 at 08:30, and
    // 47 is the last.
    for (const int halfHour : halfHours) made.halfHours.set(static_cast<std::size_t>(halfHour));
    made.day = day;
    made.real = real;
    made.seq = seq;
    return made;
}

// All stands share one place, a heading of pi and a radius of 18.52, so the expected texts repeat
// the same numbers: 180.0 degrees and, with one decimal, 18.5.
ParkPosition stand(std::string name, std::vector<ParkPosOption> options = {}, bool cargo = false, bool ramp = false,
                   bool heli = false) {
    return ParkPosition(std::move(name), std::move(options), 50.046, 8.571, pi, 18.52, cargo, ramp, heli);
}

class ApfFileTest : public ::testing::Test {
protected:
    ApfFileTest() {
        DbaseTables tables;
        // The one registration the data base knows. D-AIUA is written without airline and type,
        // and on reading it gets DLH and A320 whatever the file says.
        tables.regcodeTable = RegcodeTable{{"D-AIUA", {"DLH", "A320", "", false}}};
        gf_installDbaseTables(std::move(tables));
        // The flag is global and the test of handmade files sets it, so it is reset here to keep
        // the tests independent of their order.
        apfHandmade = false;
        platform::createDirectories("airports");
    }

    // The written file from its `parameters` element on (the meta block holds today's date).
    std::string writtenBody(const ApfRecord& record, int mode) const {
        EXPECT_TRUE(record.gf_writeApf("airports\\EDDF.xml", mode));
        const std::string text = box_.readFile("airports\\EDDF.xml");
        // rfind with position 0 can match only at the very start, so this checks the prefix
        // without searching the rest.
        EXPECT_EQ(text.rfind("<?xml version=\"1.0\"?>\n<meta>\n\t<info name=\"author\" value=\"SKVN_P3D\" />", 0), 0u);
        // If the element were absent, find would give npos and substr would throw
        // std::out_of_range, which fails the test.
        return text.substr(text.find("<parameters>"));
    }

    std::vector<ParkPosition> readBack() const {
        pugi::xml_document document;
        EXPECT_TRUE(gf_loadXml(document, "airports\\EDDF.xml"));
        std::vector<ParkPosition> stands;
        // Fills the list from the parsed document; the tests then rely on the stands having the
        // order of the file.
        lf_readUniqueStands(document, stands);
        return stands;
    }

    test::ProgramSandbox box_;
};

TEST_F(ApfFileTest, AGeneratedFileHasFullStandsWithoutOptions) {
    ApfRecord record;
    record.airport_name = "Frankfurt";
    record.publisher = "unknown";
    record.BGLpath = "D:\\Scenery\\EDDF.bgl";
    record.altitude = 364;
    // A1 has an option to show that this mode drops it. H1 is both cargo and heli, and the file
    // then names only heli, so its cargo flag reads back as false.
    record.stands = {stand("A1", {option("D-AIUA", "DLH", "A320", 1, {3})}), stand("H1", {}, true, true, true)};
    // No cargoChanged is set, yet the flag is written, because a generated file describes each
    // stand completely.
    record.stands[0].cargo = true;
    EXPECT_EQ(writtenBody(record, apfModeGenerated),
              "<parameters>\n"
              "\t<parameter name=\"airport_name\" value=\"Frankfurt\" />\n"
              "\t<parameter name=\"publisher\" value=\"unknown\" />\n"
              "\t<parameter name=\"altitude\" value=\"364\" />\n"
              "\t<parameter name=\"num_parkpos\" value=\"2\" />\n"
              "\t<parameter name=\"BGLpath\" value=\"D:\\Scenery\\EDDF.bgl\" />\n"
              "</parameters>\n"
              "<parkpositions>\n"
              "\t<parkpos id=\"A1\" latitude=\"50.046000\" longitude=\"8.571000\" heading=\"180.0\" radius=\"18.5\" "
              "cargo=\"true\" ramp=\"false\" />\n"
              "\t<parkpos id=\"H1\" latitude=\"50.046000\" longitude=\"8.571000\" heading=\"180.0\" radius=\"18.5\" "
              "heli=\"true\" ramp=\"true\" />\n"
              "</parkpositions>\n");
    const std::vector<ParkPosition> stands = readBack();
    ASSERT_EQ(stands.size(), 2u);
    EXPECT_DOUBLE_EQ(stands[0].heading, pi);
    // The file holds the radius in metres with one decimal, so 18.52 comes back as 18.5. The stand
    // read back keeps it in nautical miles, hence the factor 1852.
    EXPECT_NEAR(stands[0].radius * 1852, 18.5, 1e-9);
    EXPECT_TRUE(stands[0].cargo && stands[1].heli && stands[1].ramp && !stands[1].cargo);
    EXPECT_TRUE(stands[0].options.empty());
}

TEST_F(ApfFileTest, ALearnedFileHasTheSettingsChangedStandsAndOptions) {
    // With -1 the setting MAX_LIVE is left out of the file altogether; the end of this test sets
    // 12 and finds it written.
    MAX_LIVE.current = -1;
    LATERAL_RANGE.current = 40;
    ApfRecord record;
    record.airport_name = "Frankfurt";
    record.publisher = "stock";
    record.altitude = 364;
    // The airline XXX and type YYYY must not reach the file, since the data base knows D-AIUA. The
    // second option has real 0 and is written as soft, with an empty registration and an empty hh.
    // The third has sequence number 0 and does not appear at all.
    ParkPosition changed = stand("B2", {option("D-AIUA", "XXX", "YYYY", 1, {16, 17, 18}, "DLH1", "DLH2"),
                                        option("", "KLM", "B738", 7, {}, "", "KLM9", 0, 2),
                                        option("PH-BXA", "KLM", "B738", 2, {0}, "KLM3", "", 1, 0)});
    // Only the radius is written for B2, with its marker; position and heading are left out, as
    // they did not change.
    changed.radiusChanged = true;
    ParkPosition manual = stand("M1");
    // A stand added by hand has no other source for its position, so it is written in full with
    // the manual marker.
    manual.manual = true;
    ParkPosition cargo = stand("C3");
    // The cargo value is written along with the marker, so a change to false could be told from no
    // change.
    cargo.cargoChanged = true;
    cargo.cargo = true;
    // D4 has no change flag, so its element carries just the id and the option. Its PH-BXA is not
    // in the data base and therefore keeps airline and type in the file.
    record.stands = {changed, manual, cargo, stand("D4", {option("PH-BXA", "KLM", "B738", 3, {47}, "KLM4")})};
    EXPECT_EQ(writtenBody(record, apfModeLearned),
              "<parameters>\n"
              "\t<parameter name=\"airport_name\" value=\"Frankfurt\" />\n"
              "\t<parameter name=\"publisher\" value=\"stock\" />\n"
              "\t<parameter name=\"num_parkpos\" value=\"4\" />\n"
              "\t<parameter name=\"LATERAL_RANGE\" value=\"40\" />\n"
              "\t<parameter name=\"AUTO_RANGE\" value=\"true\" />\n"
              "\t<parameter name=\"WEEK\" value=\"false\" />\n"
              "\t<parameter name=\"PARK_FAKE\" value=\"false\" />\n"
              "\t<parameter name=\"PARK_SOFT\" value=\"true\" />\n"
              "\t<parameter name=\"parking_percentage\" value=\"30\" />\n"
              "\t<parameter name=\"INITIAL_LOAD_ONLY\" value=\"false\" />\n"
              "\t<parameter name=\"MAX_FIT\" value=\"47\" />\n"
              "\t<parameter name=\"RT_PARKTRAFFIC_ONLY\" value=\"false\" />\n"
              "\t<parameter name=\"LEARN_SOFT\" value=\"true\" />\n"
              "</parameters>\n"
              "<parkpositions>\n"
              "\t<parkpos id=\"B2\" radius_change=\"true\" radius=\"18.5\">\n"
              "\t\t<opt reg=\"D-AIUA\" day=\"1\" hh=\"16,17,18\" cs=\"DLH1:DLH2\" />\n"
              "\t\t<opt reg=\"\" airl=\"KLM\" type=\"B738\" soft=\"true\" day=\"7\" hh=\"\" cs=\":KLM9\" />\n"
              "\t</parkpos>\n"
              "\t<parkpos id=\"M1\" latitude=\"50.046000\" longitude=\"8.571000\" heading=\"180.0\" radius=\"18.5\" "
              "cargo=\"false\" ramp=\"false\" manual=\"true\" />\n"
              "\t<parkpos id=\"C3\" cargo_change=\"true\" cargo=\"true\" />\n"
              "\t<parkpos id=\"D4\">\n"
              "\t\t<opt reg=\"PH-BXA\" airl=\"KLM\" type=\"B738\" day=\"3\" hh=\"47\" cs=\"KLM4\" />\n"
              "\t</parkpos>\n"
              "</parkpositions>\n");
    // Settings are taken from the global parameters at the time of writing, so the same record
    // gives another file now. The text searched for includes the next line, which also fixes the
    // place of MAX_LIVE before LEARN_SOFT.
    MAX_LIVE.current = 12;
    EXPECT_NE(writtenBody(record, apfModeLearned).find("\t<parameter name=\"MAX_LIVE\" value=\"12\" />\n"
                                                      "\t<parameter name=\"LEARN_SOFT\""),
              std::string::npos);
}

TEST_F(ApfFileTest, AHandmadeFileReadsBackToTheSameStandsAndOccupations) {
    // With this flag the learned mode also writes the altitude, and the cargo and ramp flags of
    // the stands survive without any change flag being set.
    apfHandmade = true;
    ApfRecord record;
    record.publisher = "stock";
    record.altitude = -12;
    record.Qf_real = 61;
    record.Qf_soft = -1;
    for (int s = 0; s < 3; ++s) {
        std::vector<ParkPosOption> options;
        // The four options cover the combinations: option 2 has only a callsign, option 3 only a
        // coupled one, the others neither, and real alternates 0, 1, 0, 1. The half hours of
        // option 1, for example, are 1, 21 and 47.
        for (int o = 0; o < 4; ++o)
            options.push_back(option(o == 0 ? "D-AIUA" : "PH-BX" + std::to_string(o), "KLM", "B738", o + 1,
                                     {o, o + 20, 47}, o == 2 ? "KLM" + std::to_string(o) : "",
                                     o == 3 ? "KLM77" : "", o % 2, o + 1));
        record.stands.push_back(stand("S" + std::to_string(s), options, s == 1, s == 2));
    }
    const std::string body = writtenBody(record, apfModeLearned);
    for (const char* entry : {"name=\"handmade\" value=\"true\"", "name=\"altitude\" value=\"-12\"",
                              "name=\"Qf_real\" value=\"61\"", "name=\"Qf_soft\" value=\"-1\""})
        EXPECT_NE(body.find(entry), std::string::npos) << entry;
    const std::vector<ParkPosition> stands = readBack();
    // Must stop the test on a mismatch, since the loops below index both lists with the same
    // number.
    ASSERT_EQ(stands.size(), record.stands.size());
    for (std::size_t s = 0; s < stands.size(); ++s) {
        const ParkPosition& expected = record.stands[s];
        EXPECT_EQ(stands[s].name, expected.name);
        EXPECT_EQ(stands[s].cargo, expected.cargo);
        EXPECT_EQ(stands[s].ramp, expected.ramp);
        ASSERT_EQ(stands[s].options.size(), expected.options.size());
        for (std::size_t o = 0; o < expected.options.size(); ++o) {
            const ParkPosOption& got = stands[s].options[o];
            const ParkPosOption& want = expected.options[o];
            EXPECT_EQ(got.registration, want.registration);
            EXPECT_EQ(got.airline, o == 0 ? "DLH" : want.airline); // the data base names D-AIUA's airline
            EXPECT_EQ(got.type, o == 0 ? "A320" : want.type);
            EXPECT_EQ(got.callsign, want.callsign);
            EXPECT_EQ(got.coupledCallsign, want.coupledCallsign);
            EXPECT_EQ(got.halfHours, want.halfHours);
            EXPECT_EQ(got.day, want.day);
            EXPECT_EQ(got.real, want.real);
            // The reader numbers the options of a stand from 1 in file order, which here equals
            // the numbers the options were made with.
            EXPECT_EQ(got.seq, static_cast<std::int32_t>(o + 1));
            // Not compared with the original, because option() does not set it: the reader marks
            // what it takes from the file as locked.
            EXPECT_EQ(got.locked, 1);
        }
    }
}

TEST_F(ApfFileTest, OptionsReadWithDefaultsAndSplitCallsigns) {
    box_.writeFile("airports\\EDDF.xml",
                   test::airportFileXml({}, "<parkpos id=\"A\" heading=\"90\">"
                                            "<opt reg=\"D-AIUA\" airl=\"KLM\" type=\"B738\" cs=\"A1:B2\" soft=\"no\"/>"
                                            "<opt reg=\"\" airl=\"KLM\" cs=\":B2\" soft=\"yes\" day=\"-1\"/>"
                                            "<opt cs=\"A1:B2:C3\" soft=\"True\" day=\"4\" hh=\"1,2,x,5\"/>"
                                            "</parkpos><parkpos id=\"B\"/>"));
    const std::vector<ParkPosition> stands = readBack();
    ASSERT_EQ(stands.size(), 2u);
    // Degrees in the file become radians in the stand: 90 gives pi / 2. Stand B has no heading
    // attribute and gets 0.
    EXPECT_DOUBLE_EQ(stands[0].heading, pi / 2);
    EXPECT_EQ(stands[1].heading, 0);
    EXPECT_TRUE(stands[1].options.empty());
    const std::vector<ParkPosOption>& options = stands[0].options;
    ASSERT_EQ(options.size(), 3u);
    struct Expected {
        const char *airline, *type, *callsign, *coupled;
        std::int32_t real, day;
    };
    // Soft is stored inverted: "no" gives real 1, "yes" and "True" give 0. An absent day and a day
    // of -1 both become 0. Of the callsigns, "A1:B2" splits into two and ":B2" leaves the first
    // empty, while the three parts of "A1:B2:C3" yield only the first.
    const Expected expected[] = {
        {"DLH", "A320", "A1", "B2", 1, 0}, {"KLM", "", "", "B2", 0, 0}, {"", "", "A1", "", 0, 4}};
    for (std::size_t o = 0; o < 3; ++o) {
        SCOPED_TRACE(o);
        EXPECT_EQ(options[o].airline, expected[o].airline);
        EXPECT_EQ(options[o].type, expected[o].type);
        EXPECT_EQ(options[o].callsign, expected[o].callsign);
        EXPECT_EQ(options[o].coupledCallsign, expected[o].coupled);
        EXPECT_EQ(options[o].real, expected[o].real);
        EXPECT_EQ(options[o].day, expected[o].day);
        EXPECT_EQ(options[o].seq, static_cast<std::int32_t>(o + 1));
    }
    // Reading "1,2,x,5" stops at the first entry that is no number, so 5 is lost but 1 and 2 stay.
    EXPECT_EQ(options[2].halfHours, HalfHourSet().set(1).set(2));
}

TEST_F(ApfFileTest, ParametersReadAsTheirKinds) {
    box_.writeFile("airports\\EDDF.xml",
                   test::airportFileXml({{"B", "yes"}, {"B", "false"}, {"N", "0x10"}, {"Y", "yes"}, {"BIG", "9999999999"},
                                         {"RT_traffic_week", "-5"}},
                                        ""));
    pugi::xml_document document;
    ASSERT_TRUE(gf_loadXml(document, "airports\\EDDF.xml"));
    // Added to the parsed document, since airportFileXml takes names together with values and this
    // parameter is to have no value attribute.
    document.child("parameters").append_child("parameter").append_attribute("name").set_value("NOVALUE");
    // B occurs twice, as yes and then as false: the first one counts.
    EXPECT_EQ(lf_readBoolParameter(document, "B"), true);
    // Integers may be hexadecimal, so 0x10 is 16. Text that is no number gives 0, and 9999999999
    // is limited to the largest 32-bit value instead of wrapping round.
    EXPECT_EQ(lf_readIntParameter(document, "N"), 16);
    EXPECT_EQ(lf_readIntParameter(document, "Y"), 0);
    EXPECT_EQ(lf_readIntParameter(document, "BIG"), 2147483647);
    // A negative week, here -5, is raised to 0.
    EXPECT_EQ(lf_readRtTrafficWeek(document), 0);
    EXPECT_EQ(lf_readStringParameter(document, "Y"), "yes");
    // A parameter that exists without a value gives false, 0 or an empty string. An empty optional
    // would not compare equal to these, so the checks also prove that it counts as present.
    EXPECT_EQ(lf_readBoolParameter(document, "NOVALUE"), false);
    EXPECT_EQ(lf_readIntParameter(document, "NOVALUE"), 0);
    EXPECT_EQ(lf_readStringParameter(document, "NOVALUE"), "");
    // Only a name that does not occur gives an empty optional, which lets a caller tell "not set"
    // from 0.
    EXPECT_FALSE(lf_readIntParameter(document, "ABSENT"));
}

} // namespace
} // namespace kiv
