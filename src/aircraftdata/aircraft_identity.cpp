/*
 * Gives a flight the figures that depend on its aircraft category and builds the texts that name
 * it. gf_makeAircraftIdentity looks up category and half wing span by type and takes durations and
 * pitches from a constant table. gf_applyLiveMotionLimits is a separate step that adds the limits
 * from the same table, so the category has to be set before it. The text methods build on each
 * other: a change to a short one alters the longer ones that use it.
 */
#include "aircraftdata/aircraft_identity.hpp"

#include "aircraftdata/dbase.hpp"
#include "core/geodesy.hpp"
#include "core/strings.hpp"

#include <array>

#include <fmt/format.h>

namespace kiv {

namespace {

constexpr double rotationPitchVariation_pct = 2.5;
constexpr double climbPitchVariation_pct = 5;

// Indexed by AircraftCategory: Light, Buzjets, Large, Heavy, HighPerf, Rotorcraft.
constexpr std::array<CategoryMotion, aircraftCategoryCount> categoryMotions = {{
    {250, 250, 100, 200, -9.0, -15.0, 0.002617993877991494, 0.5, 5.0},
    {300, 300, 200, 250, -8.0, -18.0, 0.0017453292519943294, 0.75, 4.5},
    {400, 350, 200, 300, -6.0, -16.5, 0.0012217304763960306, 0.6, 4.0},
    {450, 450, 250, 400, -5.0, -12.5, 0.0008726646259971647, 0.5, 3.0},
    {150, 150, 100, 200, -6.0, -20.0, 0.0017453292519943294, 1.0, 4.5},
    {100, 100, 100, 100, -20.0, -30.0, 0.0034906585039886587, 0.75, 5.0},
}};

} // namespace

const CategoryMotion& gf_categoryMotion(AircraftCategory category) {
    // The array access checks no bounds itself; it relies on gf_categoryIndex to give a valid
    // index.
    return categoryMotions[gf_categoryIndex(category)];
}

AircraftIdentity gf_makeAircraftIdentity(const FlightInfo& source) {
    AircraftIdentity identity;
    // Assigns the FlightInfo part only; the other fields keep their defaults.
    static_cast<FlightInfo&>(identity) = source;
    identity.halfSpan = gf_halfWingspan(identity.type);
    identity.category = gf_modelCategory(identity.type);
    const CategoryMotion& motion = gf_categoryMotion(identity.category);
    identity.flareTicks = motion.flareTicks;
    identity.settleTicks = motion.settleTicks;
    identity.rotationTicks = motion.rotationTicks;
    identity.climbPitchTicks = motion.climbPitchTicks;
    // For a light aircraft 2.5 percent of -9.0 degrees is 0.225 degrees; the variation is applied
    // in degrees, then converted.
    identity.rotationPitch =
        gf_randomPercent(motion.rotationPitch_deg, rotationPitchVariation_pct) * degreesToRadians;
    identity.climbPitch = gf_randomPercent(motion.climbPitch_deg, climbPitchVariation_pct) * degreesToRadians;
    return identity;
}

void gf_applyLiveMotionLimits(AircraftIdentity& identity) {
    const CategoryMotion& motion = gf_categoryMotion(identity.category);
    identity.baseTurnRate = motion.turnRate_radPerTick;
    // Starts equal to baseTurnRate, which keeps the category's value when turnRate is adapted.
    identity.turnRate = motion.turnRate_radPerTick;
    identity.maxClimbStep = motion.maxClimbStep_ftPerTick;
    identity.pushbackSpeed = motion.pushbackSpeed_kt;
}

std::string AircraftIdentity::callsignText() const {
    return fmt::format("{:8}", callsign);
}

std::string AircraftIdentity::airlineTypeText() const {
    return fmt::format("{:3} {:4}", airline, type);
}

std::string AircraftIdentity::routeText() const {
    // Eight blanks match the width of two three-letter codes around the arrow; one missing end
    // alone is padded to three blanks.
    if (origin.empty() && destination.empty()) return std::string(8, ' ');
    return fmt::format("{:3}->{:3}", origin, destination);
}

std::string AircraftIdentity::shortText() const {
    return fmt::format("{} {:8} {}", callsignText(), registration, routeText());
}

std::string AircraftIdentity::identityText() const {
    return fmt::format("{} {}", shortText(), airlineTypeText());
}

std::string AircraftIdentity::identityTextCopy() const {
    return identityText();
}

std::string AircraftIdentity::routeSuffixText() const {
    return callsignText() + fmt::format(" {} {}", registration, airlineTypeText());
}

std::string AircraftIdentity::spawnText() const {
    return airlineTypeText() + " " + registration;
}

} // namespace kiv
