// BGL airport records: the header and section tests, idents, names, altitudes, and the
// limits of the record walks, on files built in the tests.

#include "airfields/scenery/bgl/bgl_airport.hpp"
#include "airfields/scenery/bgl/bgl_ident.hpp"
#include "airfields/scenery/bgl/bgl_name.hpp"
#include "airfields/scenery/bgl_fixture.hpp"

#include <cstring>

namespace kiv {
namespace {

using test::bglAirportFile;
using test::bglAirportRecord;
using test::bglHelipadSubrecord;
using test::bglNameSubrecord;
using test::bglParkingList;
using test::BglParkingSpec;
using Lines = std::vector<std::string>;

// Builds BGL files as byte strings, damages some of them on purpose, and checks what
// lf_toParkingPositions makes of them: idents, altitudes, names, stands, log lines and errors.
// Most tests go through readBytes of the fixture, which writes the file into the sandbox and
// collects the airports as the reader hands them over. Some call the ident, altitude and text
// helpers directly, so a wrong value can be told from a wrong record walk. lf_bglHasAirportSection
// is checked on files already lying in the sandbox, so the last write to the path decides what it
// sees.
class BglReader : public test::BglFixture {
protected:
    // Reduces airports to their idents in reading order, so one comparison covers count, order and
    // repeats.
    static std::vector<std::string> idents(const std::vector<BglAirport>& airports) {
        Lines result;
        for (const BglAirport& airport : airports) result.push_back(airport.ident);
        return result;
    }
    // A parking list of the older form with a single entry; gate(1) reads back as the stand "g1".
    static std::string gate(std::uint32_t number) {
        BglParkingSpec entry;
        entry.number = number;
        return bglParkingList({entry}, false);
    }
};

TEST_F(BglReader, IdentsOfFourCharactersWithoutBlanksAreValid) {
    const struct {
        const char* ident;
        bool valid;
    } cases[] = {{"KTST", true}, {"ED09", true}, {"0000", true}, {"K1A", false}, {"EDD F", false},
                 {"E DF", false}, {"EDDFX", false}, {"", false}};
    for (const auto& c : cases) {
        const DecodedIdent ident = lf_decodeIdentifierOrRegionCode(test::bglIdentValue(c.ident));
        EXPECT_EQ(ident.valid, c.valid) << c.ident;
        if (c.valid) {
            EXPECT_EQ(ident.text, c.ident);
        }
    }
    // This value is passed raw instead of coming from bglIdentValue, and its text must be empty.
    EXPECT_EQ(lf_decodeIdentifierOrRegionCode(37u << 5).text, "");
    // A record with an invalid ident is passed over without ending the walk: K1A gives no airport,
    // but the v5 record behind it is still read.
    EXPECT_EQ(idents(readBytes(bglAirportFile({bglAirportRecord("K1A", false, 0, {gate(1)}),
                                               bglAirportRecord("EDDF", true, 0, {gate(1)})}))),
              Lines{"EDDF"});
}

TEST_F(BglReader, AltitudesInFeetWithinTheirRange) {
    // Millimetres are divided by 304.8 and rounded to the nearest foot: 750050 gives 2460.8, so
    // 2461. A result outside the range becomes 0 instead of being clamped: -20 ft is kept but -25
    // ft is not, and 10000 ft is kept but 10001 ft is not.
    const struct {
        std::int32_t mm;
        std::int32_t ft;
    } cases[] = {{0, 0}, {-3353, -11}, {-6096, -20}, {-7620, 0}, {3048000, 10000}, {3048305, 0}, {750050, 2461}};
    for (const auto& c : cases) EXPECT_EQ(lf_airportAltitudeFt(c.mm), c.ft) << c.mm;
    const std::vector<BglAirport> airports = readBytes(bglAirportFile({bglAirportRecord("EDDF", false, -3353, {})}));
    ASSERT_EQ(airports.size(), 1u);
    EXPECT_EQ(airports[0].altitude_ft, -11);
}

TEST_F(BglReader, TheNameOfAnAirport) {
    // Two differing names leave the airport without one, a repeated name is harmless, and a third
    // name after two differing ones is taken. Bytes that are not valid UTF-8 are read as
    // Windows-1252, so 0x80 becomes the euro sign, while 0x81, which has no character there,
    // disappears. The last row needs its explicit length because the text holds a zero byte; the
    // 19 bytes include the literal's own terminator, and both zeros are dropped with the control
    // characters.
    const struct {
        Lines names;
        const char* name;
    } cases[] = {
        {{"A", "B", "C"}, "C"},
        {{"A", "A"}, "A"},
        {{"A", "B"}, ""},
        {{std::string(59, 'x')}, "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"},  // 45 of them
        {{"Pista de aviaci\xC3\xB3n"}, "Pista de aviaci\xC3\xB3n"},
        {{"Z\xFCrich \x80 \x81"}, "Z\xC3\xBCrich \xE2\x82\xAC "},
        {{std::string("Tab\tbed\x01 and\x7F\0zero", 19)}, "Tabbed andzero"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> subrecords;
        for (const std::string& name : c.names) subrecords.push_back(bglNameSubrecord(name));
        const std::vector<BglAirport> airports = readBytes(bglAirportFile({bglAirportRecord("EDDF", false, 0, subrecords)}));
        ASSERT_EQ(airports.size(), 1u);
        EXPECT_EQ(airports[0].name, c.name);
    }
}

TEST_F(BglReader, OnlyTheFirstParkingListOfTheRecordsOwnFormIsRead) {
    BglParkingSpec entry;
    entry.number = 9;
    const std::string v5List = bglParkingList({entry}, true);
    // EDDA passes over the v5 list, takes gate(1) and stops there, so the second list, the helipad
    // and the name behind it have no effect. EDDB is the mirror case: gate(3) has the older form
    // and is passed over. EDDC shows that an airport without a parking list is still handed over
    // with its helipad.
    const std::vector<BglAirport> airports = readBytes(bglAirportFile({
        bglAirportRecord("EDDA", false, 0, {v5List, gate(1), gate(2), bglHelipadSubrecord({}), bglNameSubrecord("Late")}),
        bglAirportRecord("EDDB", true, 0, {gate(3), v5List, gate(4)}),
        bglAirportRecord("EDDC", false, 0, {bglHelipadSubrecord({})}),
    }));
    ASSERT_EQ(idents(airports), (Lines{"EDDA", "EDDB", "EDDC"}));
    EXPECT_EQ(names(airports[0].stands), Lines{"g1"});
    EXPECT_EQ(airports[0].name, "");
    EXPECT_EQ(names(airports[1].stands), Lines{"g9"});
    EXPECT_EQ(names(airports[2].stands), Lines{"helipad1"});
}

TEST_F(BglReader, HeaderAndSectionsDecideWhatIsRead) {
    const std::string record = bglAirportRecord("EDDF", false, 0, {gate(1)});
    const std::string path = "D:\\Scenery\\test.bgl";

    // A changed header byte stops the reading, yet lf_bglHasAirportSection still answers true for
    // the same file: it does not look at that byte, so its answer alone does not promise airports.
    std::string wrongHeader = bglAirportFile({record});
    wrongHeader[4] = 0x40;
    EXPECT_TRUE(readBytes(wrongHeader, path).empty());
    EXPECT_TRUE(lf_bglHasAirportSection(path));

    // Same section type and record as a readable file; only the second value differs, 0x10001
    // instead of 1, and that is enough for the section to give nothing.
    std::string twentyByteEntries = test::bglFile({{3, 0x10001, record}});
    EXPECT_TRUE(readBytes(twentyByteEntries, path).empty());

    // An airport section whose records lie right before another's is walked into that one.
    const std::vector<BglAirport> twice = readBytes(
        test::bglFile({{3, 1, bglAirportRecord("EDDA", false, 0, {})}, {3, 1, bglAirportRecord("EDDB", false, 0, {})}}),
        path);
    EXPECT_EQ(idents(twice), (Lines{"EDDA", "EDDB", "EDDB"}));

    // A section of another type in front of the airports is passed over, and its filler bytes are
    // not taken for records.
    const std::vector<BglAirport> otherSections =
        readBytes(test::bglFile({{101, 1, std::string(64, '\x01')}, {3, 1, record}}), path);
    EXPECT_EQ(idents(otherSections), Lines{"EDDF"});

    // From here on the answer must be false without an exception: no airport section, a file of 14
    // bytes, a missing file, and a section count of 100 that puts the table's end beyond the file.
    box_.writeFile(path, test::bglFile({{101, 1, std::string(64, '\0')}}));
    EXPECT_FALSE(lf_bglHasAirportSection(path));
    box_.writeFile(path, std::string(14, '\0'));
    EXPECT_FALSE(lf_bglHasAirportSection(path));
    EXPECT_FALSE(lf_bglHasAirportSection("D:\\Scenery\\missing.bgl"));
    std::string tableBeyondTheFile = bglAirportFile({record});
    tableBeyondTheFile[20] = 100;
    box_.writeFile(path, tableBeyondTheFile);
    EXPECT_FALSE(lf_bglHasAirportSection(path));
}

// A record whose size is 0 ends the walk of its section; a subrecord whose size is 0 ends
// its airport, which keeps what was read before it.
TEST_F(BglReader, ZeroSizesEndTheirWalks) {
    // The record is of no airport kind, so only its zero size can stop the walk before EDDB.
    std::string stopper = test::bglRecord(0x0099, std::string(10, '\0'));
    test::setBglRecordSize(stopper, 0, 0);
    EXPECT_EQ(idents(readBytes(bglAirportFile({bglAirportRecord("EDDA", false, 0, {}), stopper,
                                                bglAirportRecord("EDDB", false, 0, {})}))),
              Lines{"EDDA"});

    // An airport record that itself has size 0 is not handed over, and the one behind it is not
    // reached.
    std::string zeroAirport = bglAirportRecord("EDDZ", false, 0, {gate(1)});
    test::setBglRecordSize(zeroAirport, 0, 0);
    EXPECT_TRUE(readBytes(bglAirportFile({zeroAirport, bglAirportRecord("EDDB", false, 0, {})})).empty());

    // The helipad before the zero-sized name stays and gate(1) behind it is lost. EDDA's own size
    // is intact, so the walk still finds EDDB.
    std::string emptyName = bglNameSubrecord("Gone");
    test::setBglRecordSize(emptyName, 0, 0);
    const std::vector<BglAirport> airports = readBytes(bglAirportFile(
        {bglAirportRecord("EDDA", false, 0, {bglHelipadSubrecord({}), emptyName, gate(1)}),
         bglAirportRecord("EDDB", false, 0, {gate(2)})}));
    ASSERT_EQ(idents(airports), (Lines{"EDDA", "EDDB"}));
    EXPECT_EQ(names(airports[0].stands), Lines{"helipad1"});
    EXPECT_EQ(names(airports[1].stands), Lines{"g2"});
}

// Sizes that claim more than a record or the file holds end the file's reading with an
// error naming the file and offset; airports finished before it were handed over.
TEST_F(BglReader, SizesBeyondTheFileNeverReadPastIt) {
    const std::string path = "D:\\Scenery\\broken.bgl";
    std::string list = bglParkingList({BglParkingSpec{}}, false);
    list[6] = 50;  // 50 entries in a list that holds one
    const std::string file = bglAirportFile(
        {bglAirportRecord("EDDA", false, 0, {gate(1)}), bglAirportRecord("EDDB", false, 0, {list})});
    // Collected here and not through readBytes, because an exception would discard the vector
    // readBytes is about to return, and with it the proof that EDDA was handed over first.
    std::vector<BglAirport> handed;
    BglAirportHandlers handlers;
    handlers.read = [&handed](BglAirport& airport) { handed.push_back(airport); };
    box_.writeFile(path, file);
    try {
        lf_toParkingPositions(path, handlers);
        ADD_FAILURE() << "no error";
    } catch (const bgl::BglFormatError& e) {
        EXPECT_TRUE(std::string(e.what()).starts_with(path + ": parking entry at offset ")) << e.what();
        EXPECT_TRUE(std::string(e.what()).find("lies outside its record 0x003D of 44 bytes") != std::string::npos)
            << e.what();
    }
    EXPECT_EQ(idents(handed), Lines{"EDDA"});
    EXPECT_EQ(box_.logLines(), Lines{"===> Exception in lf_toParkingPositions: " + path});

    // A record that claims more than the file holds: its subrecords are read up to the end.
    std::string longAirport = bglAirportRecord("EDDC", false, 0, {bglHelipadSubrecord({})});
    // The record claims 1048576 bytes. After the helipad the walk runs into the end of the file,
    // which is an error and not a quiet stop.
    test::setBglRecordSize(longAirport, 0, 1 << 20);
    EXPECT_THROW(readBytes(bglAirportFile({longAirport})), bgl::BglFormatError);

    // A name cut by the end of the file keeps what was there.
    std::string cutName = bglAirportFile({bglAirportRecord("EDDN", false, 0, {bglNameSubrecord("Cut short")})});
    // The four bytes cut off are "ort" and one byte after the text, which leaves "Cut sh". Unlike
    // a bad parking entry this is only logged, and the airport is still handed over.
    cutName.resize(cutName.size() - 4);
    const std::vector<BglAirport> named = readBytes(cutName);
    ASSERT_EQ(named.size(), 1u);
    EXPECT_EQ(named[0].name, "Cut sh");
    EXPECT_EQ(box_.logLines().back(), "lf_decodeAirportNAMEEXCEPTION");
}

TEST_F(BglReader, NameTextsBecomeUtf8) {
    // Text that is valid UTF-8 stays as it is; anything else is converted from Windows-1252 as a
    // whole. A lone 0xC3 starts a UTF-8 sequence but does not finish it, so it counts as the
    // Windows-1252 letter and becomes two bytes. Line breaks are removed without leaving a blank.
    const struct {
        std::string bytes;
        const char* text;
    } cases[] = {
        {"Z\xC3\xBCrich", "Z\xC3\xBCrich"},
        {"Z\xFCrich", "Z\xC3\xBCrich"},
        {"\x93quoted\x94", "\xE2\x80\x9Cquoted\xE2\x80\x9D"},
        {"\xC3", "\xC3\x83"},
        {"line\r\nend", "lineend"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(lf_bglTextAsUtf8(c.bytes), c.text) << c.bytes;
}

} // namespace
} // namespace kiv
