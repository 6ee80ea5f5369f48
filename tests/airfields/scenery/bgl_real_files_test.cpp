// The airports of BGL files compiled by the simulator's SDK, checked against the XML
// sources they were compiled from.

#include "airfields/scenery/bgl/bgl_file.hpp"
#include "airfields/scenery/scan_log.hpp"
#include "core/geodesy.hpp"
#include "core/strings.hpp"
#include "platform/files.hpp"
#include "support/sandbox.hpp"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <pugixml.hpp>
#include <string>
#include <vector>

namespace kiv {
namespace {

namespace fs = std::filesystem;

// Compares what the reader gets from compiled BGL files with what their XML sources say.
// expectedAirport works out the airport from the XML on its own, using the unit, heading, prefix
// and kind rules below, readAirports runs the real reader, and expectSameStands compares the two
// stand lists by position. The order in which expectedAirport adds stands must therefore match the
// reader's order. Other tests use literal expectations, or files without airports, which must give
// neither stands nor errors.
constexpr double metresPerFoot = 0.3048;

// The handler fills the vector by reference while lf_toParkingPositions runs, so the result is
// complete once the call returns. A format error passes through to the calling test.
std::vector<BglAirport> readAirports(const fs::path& file) {
    std::vector<BglAirport> airports;
    BglAirportHandlers handlers;
    handlers.read = [&airports](BglAirport& airport) { airports.push_back(airport); };
    lf_toParkingPositions(platform::windowsPath(file), handlers);
    return airports;
}

// A length of the XML source: "40.1M" and "20.0" are metres, "60F" feet.
double metres(const char* text) {
    const std::string value = text;
    // stod stops at the first character that is not part of the number, so a unit suffix does no
    // harm. An empty text, such as a missing attribute gives, makes it throw.
    const double number = std::stod(value);
    // Only an F at the end changes the value: "60F" becomes 18.288, while "40.1M" and "20.0" stay
    // 40.1 and 20.0.
    return !value.empty() && (value.back() == 'F' || value.back() == 'f') ? number * metresPerFoot : number;
}

// North is expected as a full turn, not as 0, because the reader stores it so and the headings are
// later compared without wrapping. 90 degrees gives pi / 2.
double headingRadians(double degrees) { return degrees == 0 ? twoPi : degrees * degreesToRadians; }

// The stand-name prefixes and the stand kinds of the source's names and types.
const std::map<std::string, std::string> namePrefixes = {
    {"NONE", ""},    {"PARKING", "r"},   {"N_PARKING", "p"},    {"NE_PARKING", "np"},
    {"E_PARKING", "ep"}, {"SE_PARKING", "sep"}, {"S_PARKING", "sp"}, {"SW_PARKING", "swp"},
    {"W_PARKING", "wp"}, {"NW_PARKING", "nwp"}, {"GATE", "g"},       {"DOCK", ""}};

// What a parking type means for the scan. When stand is false the spot is left out, and the other
// two flags are not looked at.
struct Kind {
    bool stand;
    bool ramp;
    bool cargo;
};
// Only RAMP_CARGO sets the cargo flag; RAMP_MIL_CARGO counts as a plain ramp. The table is read
// with at(), so a type that is not listed ends the test with an exception instead of passing
// unnoticed.
const std::map<std::string, Kind> kinds = {
    {"RAMP_GA", {true, true, false}},        {"RAMP_GA_SMALL", {true, true, false}},
    {"RAMP_GA_MEDIUM", {true, true, false}}, {"RAMP_GA_LARGE", {true, true, false}},
    {"RAMP_CARGO", {true, true, true}},      {"RAMP_MIL_CARGO", {true, true, false}},
    {"RAMP_MIL_COMBAT", {true, true, false}}, {"GATE_SMALL", {true, false, false}},
    {"GATE_MEDIUM", {true, false, false}},   {"GATE_HEAVY", {true, false, false}},
    {"DOCK_GA", {true, false, false}},       {"FUEL", {false, false, false}},
    {"VEHICLE", {false, false, false}},      {"VEHICLES", {false, false, false}}};

// The expected side of the comparison, with the stands in the order the reader must deliver them.
struct Source {
    std::string ident;
    std::string name;
    std::int32_t altitude_ft;
    std::vector<BglStand> stands;
};

// What the scan must make of the source's airport: its helipads, then the parking spots
// of the types that make stands, named from their name and number.
Source expectedAirport(const fs::path& xml) {
    pugi::xml_document document;
    // EXPECT and not ASSERT, because GoogleTest's fatal assertions work only in functions that
    // return void. After a failed load the code runs on with empty nodes, and metres then throws
    // on the empty altitude.
    EXPECT_TRUE(document.load_file(xml.c_str()));
    const pugi::xml_node airport = document.child("FSData").child("Airport");
    // The altitude goes through metres and back to feet before it is rounded: "20.0" is 65.6 ft
    // and gives 66, "60F" gives 60 again.
    Source source{airport.attribute("ident").value(), airport.attribute("name").value(),
                  static_cast<std::int32_t>(std::round(metres(airport.attribute("alt").value()) / metresPerFoot)),
                  {}};
    // Helipads carry no name from the source. They are numbered from 1 in document order and come
    // before the parking spots.
    int helipad = 1;
    for (const pugi::xml_node pad : airport.children("Helipad")) {
        BglStand stand;
        stand.name = "helipad" + std::to_string(helipad++);
        stand.lat = pad.attribute("lat").as_double();
        stand.lon = pad.attribute("lon").as_double();
        stand.heading_rad = headingRadians(pad.attribute("heading").as_double());
        // A helipad gives its full width, so half of it is the radius; a parking spot below gives
        // the radius itself.
        stand.radius_m = metres(pad.attribute("width").value()) / 2;
        stand.heli = true;
        source.stands.push_back(stand);
    }
    for (const pugi::xml_node spot : airport.children("TaxiwayParking")) {
        const Kind kind = kinds.at(spot.attribute("type").value());
        // Fuel and vehicle spots are left out here, before a name is built for them.
        if (!kind.stand) continue;
        BglStand stand;
        // The number is appended as the text of the attribute: GATE with "7" gives "g7". No
        // letters are added for repeated names, so a source that uses a name twice would not match
        // the reader, which letters them.
        stand.name = namePrefixes.at(spot.attribute("name").value()) + spot.attribute("number").value();
        stand.lat = spot.attribute("lat").as_double();
        stand.lon = spot.attribute("lon").as_double();
        stand.heading_rad = headingRadians(spot.attribute("heading").as_double());
        stand.radius_m = metres(spot.attribute("radius").value());
        stand.ramp = kind.ramp;
        stand.cargo = kind.cargo;
        stand.airlineCodes = gf_splitComma(spot.attribute("airlineCodes").value());
        source.stands.push_back(stand);
    }
    return source;
}

// Stands are paired by index, so a different order fails as well. A size mismatch leaves only this
// function; the calling test goes on.
void expectSameStands(const std::vector<BglStand>& read, const std::vector<BglStand>& source) {
    ASSERT_EQ(read.size(), source.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
        SCOPED_TRACE(source[i].name);
        const BglStand& stand = read[i];
        EXPECT_EQ(stand.name, source[i].name);
        // The distance is in nautical miles; times 1852 it is in metres, so positions may differ
        // by less than five centimetres.
        EXPECT_LT(gf_distanceNm({stand.lat, stand.lon}, {source[i].lat, source[i].lon}) * 1852, 0.05);
        EXPECT_NEAR(stand.heading_rad, source[i].heading_rad, 1e-6);
        EXPECT_NEAR(stand.radius_m, source[i].radius_m, 1e-5);
        EXPECT_EQ(stand.heli, source[i].heli);
        EXPECT_EQ(stand.ramp, source[i].ramp);
        EXPECT_EQ(stand.cargo, source[i].cargo);
        EXPECT_FALSE(stand.duplicateName);
        EXPECT_EQ(stand.airlineCodes, source[i].airlineCodes);
    }
}

class RealBglFiles : public ::testing::Test {
protected:
    void SetUp() override {
        SKYVANE_REQUIRE_REALDATA();
        // The scan log is shared by the tests of the process, and lines left by an earlier one
        // would fail the checks that it stays empty.
        scanLog.clear();
    }
    static fs::path bgl() { return test::realDataFolder() / "bgl"; }
};

// KTST is a v5 airport record (0x00AB) with a 0x00AD parking list; LEAR an older record
// (0x003C) with 22 spots of nine kinds, of which the fuel and vehicle spots make no stand.
TEST_F(RealBglFiles, StandsAreTheSourcesStands) {
    // The fixed stand counts guard against both sides losing the same spot. For LEAR, 22 spots
    // less the two for fuel and vehicles, plus one helipad, make 21.
    const struct {
        const char* bgl;
        const char* xml;
        std::size_t stands;
    } cases[] = {
        {"bglreader_ktst/KTST_TestAirport_v5.BGL", "bglreader_ktst/KTST_TestAirport_v5.xml", 3},
        {"lear_argamasilla_p3d/LEAR_ARV187/scenery/LEAR_ADEX_ARV187.bgl",
         "lear_argamasilla_p3d/LEAR_ARV187/scenery/LEAR_ADEX_ARV187.xml", 21},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bgl);
        const Source source = expectedAirport(bgl() / c.xml);
        const std::vector<BglAirport> airports = readAirports(bgl() / c.bgl);
        ASSERT_EQ(airports.size(), 1u);
        EXPECT_EQ(airports[0].ident, source.ident);
        EXPECT_EQ(airports[0].name, source.name);
        EXPECT_EQ(airports[0].altitude_ft, source.altitude_ft);
        EXPECT_EQ(airports[0].helipadCount(), 1);
        EXPECT_EQ(airports[0].stands.size(), c.stands);
        expectSameStands(airports[0].stands, source.stands);
    }
    // An empty log shows that no stand was skipped or dropped with a message.
    EXPECT_TRUE(scanLog.empty());
}

// LEAR's GA file holds a second field, LEAV, whose name the v5 compiler wrote as UTF-8.
TEST_F(RealBglFiles, TheGeneralAviationFieldKeepsItsUtf8Name) {
    const std::vector<BglAirport> airports =
        readAirports(bgl() / "lear_argamasilla_p3d/LEAR_ARV187GA/scenery/LEAR_ADEX_ARV187_GA.bgl");
    ASSERT_EQ(airports.size(), 1u);
    EXPECT_EQ(airports[0].ident, "LEAV");
    EXPECT_EQ(airports[0].name, "Pista de aviaci\xC3\xB3n general de Argavirtual");
    // No XML is consulted here, so the expected names are literal. Only spots with a radius above
    // 10 m carry an airline code.
    std::vector<std::string> names;
    for (const BglStand& stand : airports[0].stands) {
        names.push_back(stand.name);
        EXPECT_EQ(stand.airlineCodes, stand.radius_m > 10 ? std::vector<std::string>{"DHC6"}
                                                           : std::vector<std::string>{});
    }
    EXPECT_EQ(names, (std::vector<std::string>{"r21", "r22", "r23", "r24", "r25", "r26", "r27"}));
}

TEST_F(RealBglFiles, FilesWithoutAirportsGiveNothing) {
    for (const char* file : {"negative_no_airport/atoolstest_magdec/magdec.bgl",
                             "negative_no_airport/lkaa_vfr_waypoints/lkpr.BGL",
                             "lear_argamasilla_p3d/LEAR_ARV187/scenery/LEAR_ADEX_ARV187_CVX.bgl",
                             "lear_argamasilla_p3d/LEAR_ARV187/scenery/LEAR_ADEX_ARV187_GP.bgl",
                             "lear_argamasilla_p3d/LEAR_ARV187GA/scenery/LEAR_ADEX_ARV187_GA_CVX.bgl"}) {
        SCOPED_TRACE(file);
        EXPECT_FALSE(lf_bglHasAirportSection(platform::windowsPath(bgl() / file)));
        // Reading must also end without an error: having no airports is a normal result, not a
        // format error.
        EXPECT_NO_THROW(EXPECT_TRUE(readAirports(bgl() / file).empty()));
    }
    // The counter-check: without it, a section test that answers false for everything would pass.
    for (const char* file : {"bglreader_ktst/KTST_TestAirport_v5.BGL",
                             "lear_argamasilla_p3d/LEAR_ARV187GA/scenery/LEAR_ADEX_ARV187_GA.bgl"})
        EXPECT_TRUE(lf_bglHasAirportSection(platform::windowsPath(bgl() / file))) << file;
    EXPECT_TRUE(scanLog.empty());
}

} // namespace
} // namespace kiv
