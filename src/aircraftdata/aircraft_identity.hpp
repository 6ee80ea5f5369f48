#pragma once
// What every AI aircraft of the program carries, live or static: who the flight is (the
// FlightInfo head), what kind of aircraft it is, the per-category limits and durations that
// shape its motion, the livery chosen for it, its hexid and two flags. The text methods
// make the prefixes of every log line about an aircraft.

#include "aircraftdata/aircraft_category.hpp"
#include "core/flight_info.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace kiv {

struct AircraftIdentity : FlightInfo {
    AircraftCategory category = AircraftCategory::light;
    double halfSpan = 0;              // nm
    double staticCgHeight = 0;        // ft above the ground when parked; 0 until the simulator tells
    double staticPitch = 0;           // rad when standing; 0 until the simulator tells
    double rotationPitch = 0;         // rad, pitch reached at the take-off rotation
    double climbPitch = 0;            // rad, pitch of the initial climb
    double baseTurnRate = 0;          // rad per tick on the ground
    double turnRate = 0;              // rad per tick; the ground motion adapts it in curves
    double maxClimbStep = 0;          // ft per tick, limit of climb and descent
    double pushbackSpeed = 0;         // kt
    std::string_view liveryTitle;     // a title owned by the livery table; empty: no livery
    std::uint32_t hexid = 0;          // above 10000 a live aircraft, up to 10000 a static one
    std::int32_t flareTicks = 0;      // duration of the landing flare
    std::int32_t settleTicks = 0;     // pitch and bank settle over this after touchdown
    std::int32_t rotationTicks = 0;   // duration of the take-off rotation
    std::int32_t climbPitchTicks = 0; // duration of the change to the climb pitch
    bool cargo = false;
    bool fsltlLivery = false; // the livery's title contains "FSLTL_"

    std::string callsignText() const;     // "{:8}" of the callsign
    std::string airlineTypeText() const;  // "{:3} {:4}" of airline and type
    std::string routeText() const;        // "EDDF->EGLL", or 8 blanks without origin and destination
    std::string shortText() const;        // callsign, registration ("{:8}") and route
    std::string identityText() const;     // shortText and airlineTypeText: the usual log prefix
    std::string identityTextCopy() const; // the same as identityText
    std::string routeSuffixText() const;  // callsign, registration and airlineTypeText
    std::string spawnText() const;        // airlineTypeText and registration
};

// The motion figures of one category. Angles are degrees as the program keeps them.
struct CategoryMotion {
    std::int32_t flareTicks;
    std::int32_t settleTicks;
    std::int32_t rotationTicks;
    std::int32_t climbPitchTicks;
    double rotationPitch_deg;
    double climbPitch_deg;
    double turnRate_radPerTick; // 0.15 degrees per tick is 15 degrees per second
    double maxClimbStep_ftPerTick;
    double pushbackSpeed_kt;
};

// The figures of a category; raises std::out_of_range ("invalid unordered_map<K, T> key")
// for a category outside 0..5.
const CategoryMotion& gf_categoryMotion(AircraftCategory category);

// A new identity for the flight: its head copied, category and half wing span from the
// data base, the category's durations, and its rotation and climb pitch varied by 2.5 %
// and 5 % with a random sign (rotation drawn first). Every other field is zero.
AircraftIdentity gf_makeAircraftIdentity(const FlightInfo& source);

// The limits a live aircraft takes from its category: turn rates, maximum vertical speed
// and pushback speed.
void gf_applyLiveMotionLimits(AircraftIdentity& identity);

} // namespace kiv
