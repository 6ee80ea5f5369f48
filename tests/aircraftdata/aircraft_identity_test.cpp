/*
 * Checks how an aircraft identity is built from a flight's head, how it takes its category's
 * motion limits, and how its texts are laid out. The fixture installs small data base tables as
 * shared state, which gf_makeAircraftIdentity and gf_halfWingspan then draw on, so the tests that
 * build identities need the fixture. The limits test sets just the category by hand, and the text
 * test fills the head directly and runs without tables.
 */
#include "aircraftdata/dbase.hpp"
#include "core/geodesy.hpp"
#include "aircraftdata/aircraft_identity.hpp"

#include <cmath>
#include <set>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

namespace kiv {
namespace {

// The angle in radians moved down and up by `percent` of it.
std::set<double> movedBy(double angle_deg, double percent) {
    // For -9.0 and 2.5 the change is -0.225, giving -8.775 and -9.225 degrees. The callers compare
    // the sets exactly, so the arithmetic must round as the tested code does; an algebraically
    // equal form may differ in the last bit.
    const double change = angle_deg * percent / 100;
    return {(angle_deg - change) * degreesToRadians, (angle_deg + change) * degreesToRadians};
}

// A data base with one type per category and spans for a few of them.
class Identity : public ::testing::Test {
protected:
    Identity() {
        DbaseTables tables;
        tables.knownModels = {"C172", "C56X", "A320", "B744", "F16", "EC35"};
        tables.buzjetModelSet = {"C56X"};
        tables.largeModelSet = {"A320"};
        tables.heavyModelSet = {"B744"};
        tables.highPerfModelSet = {"F16"};
        tables.rotorcraftModelSet = {"EC35"};
        tables.halfWingspans = {{"A320", 0.00966}, {"B744", 0.0174}};
        // The averages come from the tables as filled above, so this must follow those lines and
        // precede the move, after which the local tables must not be read.
        tables.categoryHalfWingspans = lf_averageWingspans(tables);
        gf_installDbaseTables(std::move(tables));
    }

    // The texts differ from one another and the flag is true, so a head field that is lost or
    // swapped in copying shows up.
    static FlightInfo flight(const char* type) {
        return {"KLM", type, "EHAM", "EGLL", "KLM1234", "KLM1234X", "spare", "PH-BXA", true};
    }
};

TEST_F(Identity, TakesTheHeadAndTheCategorysFigures) {
    struct Case {
        const char* type;
        AircraftCategory category;
        std::int32_t flare, settle, rotation, climb;
        double rotationPitch_deg, climbPitch_deg;
    };
    const Case cases[] = {
        {"C172", AircraftCategory::light, 250, 250, 100, 200, -9.0, -15.0},
        {"C56X", AircraftCategory::buzjets, 300, 300, 200, 250, -8.0, -18.0},
        {"A320", AircraftCategory::large, 400, 350, 200, 300, -6.0, -16.5},
        {"B744", AircraftCategory::heavy, 450, 450, 250, 400, -5.0, -12.5},
        {"F16", AircraftCategory::highPerf, 150, 150, 100, 200, -6.0, -20.0},
        {"EC35", AircraftCategory::rotorcraft, 100, 100, 100, 100, -20.0, -30.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const AircraftIdentity identity = gf_makeAircraftIdentity(flight(c.type));
        EXPECT_EQ(static_cast<const FlightInfo&>(identity), flight(c.type));
        EXPECT_EQ(identity.category, c.category);
        EXPECT_EQ(identity.halfSpan, gf_halfWingspan(c.type));
        EXPECT_EQ(identity.flareTicks, c.flare);
        EXPECT_EQ(identity.settleTicks, c.settle);
        EXPECT_EQ(identity.rotationTicks, c.rotation);
        EXPECT_EQ(identity.climbPitchTicks, c.climb);
        // Each pitch is the table's value moved up or down by its percentage.
        std::set<double> rotationPitches, climbPitches;
        // One identity shows just one side of each pitch. Equality with a two-value set demands
        // that both sides turn up and no third value does; if the sides are drawn evenly and
        // independently, 64 draws miss one with a chance of 2 in 2^64.
        for (int draw = 0; draw < 64; ++draw) {
            const AircraftIdentity again = gf_makeAircraftIdentity(flight(c.type));
            rotationPitches.insert(again.rotationPitch);
            climbPitches.insert(again.climbPitch);
        }
        EXPECT_EQ(rotationPitches, movedBy(c.rotationPitch_deg, 2.5));
        EXPECT_EQ(climbPitches, movedBy(c.climbPitch_deg, 5));
    }
}

TEST_F(Identity, EverythingElseStartsAtZero) {
    const AircraftIdentity identity = gf_makeAircraftIdentity(flight("B744"));
    EXPECT_DOUBLE_EQ(identity.halfSpan, 0.0174);
    EXPECT_EQ(identity.staticCgHeight, 0);
    EXPECT_EQ(identity.staticPitch, 0);
    // Building an identity leaves the motion limits at zero; gf_applyLiveMotionLimits fills them
    // in a separate call.
    EXPECT_EQ(identity.baseTurnRate, 0);
    EXPECT_EQ(identity.turnRate, 0);
    EXPECT_EQ(identity.maxClimbStep, 0);
    EXPECT_EQ(identity.pushbackSpeed, 0);
    EXPECT_TRUE(identity.liveryTitle.empty());
    EXPECT_EQ(identity.hexid, 0u);
    EXPECT_FALSE(identity.cargo);
    EXPECT_FALSE(identity.fsltlLivery);
    EXPECT_EQ(gf_makeAircraftIdentity(flight("C172")).halfSpan, 0); // Light has no span
}

TEST_F(Identity, LiveAircraftTakeTheCategorysLimits) {
    struct Case {
        AircraftCategory category;
        double turnRate, maxClimbStep, pushbackSpeed;
    };
    const Case cases[] = {
        {AircraftCategory::light, 0.002617993877991494, 0.5, 5},
        {AircraftCategory::buzjets, 0.0017453292519943294, 0.75, 4.5},
        {AircraftCategory::large, 0.0012217304763960306, 0.6, 4},
        {AircraftCategory::heavy, 0.0008726646259971647, 0.5, 3},
        {AircraftCategory::highPerf, 0.0017453292519943294, 1.0, 4.5},
        {AircraftCategory::rotorcraft, 0.0034906585039886587, 0.75, 5},
    };
    for (const Case& c : cases) {
        AircraftIdentity identity;
        identity.category = c.category;
        gf_applyLiveMotionLimits(identity);
        EXPECT_EQ(identity.baseTurnRate, c.turnRate);
        EXPECT_EQ(identity.turnRate, c.turnRate);
        EXPECT_EQ(identity.maxClimbStep, c.maxClimbStep);
        EXPECT_EQ(identity.pushbackSpeed, c.pushbackSpeed);
    }
    AircraftIdentity outside;
    // A category without limits must end in an exception, not in a default, and the message is
    // compared character by character.
    outside.category = static_cast<AircraftCategory>(6);
    try {
        gf_applyLiveMotionLimits(outside);
        ADD_FAILURE();
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "invalid unordered_map<K, T> key");
    }
}

TEST(IdentityTexts, PadShortTextsAndKeepLongOnes) {
    struct Case {
        FlightInfo head;
        const char* route;
        std::string identity;
        const char* routeSuffix;
        const char* spawn;
    };
    // Widths explain the expected texts: callsign and registration 8, airline 3, type 4, each
    // airport 3, joined by single blanks. In the second identity text, 4 blanks fill up DLH4, 1
    // separates, 8 stand for the registration, 1 separates and 3 stand for the origin: 17. With
    // both airports empty the arrow becomes two blanks too. Longer texts are kept whole and push
    // the rest along. The route suffix and spawn texts leave the registration unpadded.
    const Case cases[] = {
        {{"KLM", "B738", "EHAM", "EGLL", "KLM1234", "", "", "PH-BXA", false},
         "EHAM->EGLL",
         "KLM1234  PH-BXA   EHAM->EGLL KLM B738",
         "KLM1234  PH-BXA KLM B738",
         "KLM B738 PH-BXA"},
        {{"LH", "A20N", "", "EGLL", "DLH4", "", "", "", false},
         "   ->EGLL",
         "DLH4" + std::string(17, ' ') + "->EGLL LH  A20N",
         "DLH4      LH  A20N",
         "LH  A20N "},
        {{"", "C17", "", "", "", "", "", "", false},
         "        ",
         std::string(31, ' ') + "C17 ",
         "              C17 ",
         "    C17  "},
        {{"EZY", "A320", "LGW", "", "EZY12ABCDE", "", "", "G-EZTA-LONG", false},
         "LGW->   ",
         "EZY12ABCDE G-EZTA-LONG LGW->    EZY A320",
         "EZY12ABCDE G-EZTA-LONG EZY A320",
         "EZY A320 G-EZTA-LONG"},
    };
    for (const Case& c : cases) {
        AircraftIdentity identity;
        static_cast<FlightInfo&>(identity) = c.head;
        SCOPED_TRACE(c.head.callsign);
        EXPECT_EQ(identity.routeText(), c.route);
        EXPECT_EQ(identity.identityText(), c.identity);
        EXPECT_EQ(identity.identityTextCopy(), c.identity);
        EXPECT_EQ(identity.routeSuffixText(), c.routeSuffix);
        EXPECT_EQ(identity.spawnText(), c.spawn);
    }
    AircraftIdentity identity;
    identity.callsign = "BAW1";
    EXPECT_EQ(identity.callsignText(), "BAW1    ");
    EXPECT_EQ(identity.airlineTypeText(), "        ");
    EXPECT_EQ(identity.shortText(), "BAW1                      ");
}

} // namespace
} // namespace kiv
