#pragma once
// The stands of an airport and their learned occupations.
//
// A ParkPosition is one stand: where it is, how large, what kind, and which aircraft were
// seen there. Its ParkPosOptions are the occupations: one aircraft (registration, airline,
// type, callsigns) on one weekday during a set of half-hours, real (seen parked there) or
// soft (deduced from the end of a ground track).
//
// The stands of the current park airport live in parkPositions, which belongs to the main
// loop. Readers of scenery (BGL) and of airport files build ParkPositions of their own and
// hand them over; the airport-file writer takes them in an ApfRecord.

#include "core/flight_info.hpp"
#include "core/geodesy.hpp"
#include "core/time_of_week.hpp"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace kiv {

inline constexpr double nmPerMetre = 0.0005399568034557236; // 1 / 1852
inline constexpr double metresPerNm = 1852.0;

struct ParkPosOption {
    std::string airline;
    std::string type;
    std::string registration;    // as received, not normalised
    std::string callsign;        // without a trailing '_'
    std::string coupledCallsign; // the flight the aircraft turned into on that stand and day
    HalfHourSet halfHours;       // bit n: half-hour n of the day (UTC)
    std::int32_t seq = 0;        // 1..n within the stand
    std::int32_t day = 0;        // 1 (Monday) .. 7
    std::int32_t locked = 0;     // 1: from an archived or handmade file, learning leaves it alone
    std::int32_t real = 1;       // 1 real, 0 soft
    bool excluded = false;       // left out of the running parking calculation; learning still finds it
    bool excludedForItsStatic = false; // left out only because the static made from it stands already

    // Numbered and not excluded: the parking calculation and the adjustment use it.
    bool inCalculation() const { return seq != 0 && !excluded; }

    // Airline and type equal those of the other record, byte for byte.
    template <typename Other>
    bool sameAirlineAndType(const Other& other) const {
        return airline == other.airline && type == other.type;
    }
};

// The same occupation: day, kind, registration, airline and type equal, and at least one
// common half-hour. Callsigns, seq and locked play no part.
bool isSameOption(const ParkPosOption& a, const ParkPosOption& b);

// The last occupation learned on a stand for one live aircraft: when, and the registration
// whose option of that day and kind received it. The option is found again by day,
// registration and kind, since renewals number the options afresh.
struct LearningMark {
    DaySlot slot = 0;
    std::string registration;
};

struct ParkPosition {
    // radius_m becomes nautical miles; heading in radians.
    ParkPosition(std::string name, std::vector<ParkPosOption> options, double lat, double lon, double heading,
                 double radius_m, bool cargo, bool ramp, bool heli);

    std::vector<ParkPosOption> options;
    std::unordered_map<std::uint32_t, LearningMark> lastRealLearning; // by hexid
    std::unordered_map<std::uint32_t, LearningMark> lastSoftLearning; // by hexid
    std::string name;                   // the `id` of the airport file
    std::vector<std::int32_t> adjacentIds; // stand ids of overlapping stands
    double lat = 0;                     // degrees
    double lon = 0;                     // degrees
    double heading = 0;                 // radians
    double radius = 0;                  // nautical miles
    std::int32_t standId = 0;           // 1..n in parkPositions once loaded; 0 before
    bool manual = false;                // added by hand in a learned file
    bool radiusChanged = false;         // learned radius differs from the archived file
    bool cargoChanged = false;          // learned cargo flag differs from the archived file
    bool duplicateId = false;           // used while the scan re-letters repeated ids
    bool taken = false;                 // per calculation
    bool occupied = false;              // a parked live aircraft stands there
    bool reserved = false;              // per calculation: kept for the user aircraft
    bool blocked = false;               // per calculation: an adjacent stand is taken
    bool cargo = false;
    bool ramp = false;
    bool heli = false;

    LatLon position() const { return {lat, lon}; }
};

// The stands of the current park airport (main loop only).
extern std::vector<ParkPosition> parkPositions;

// The option holds any half-hour from max(start - offset, 0) up to start. A start above 47
// logs a problem line and gives false.
bool testRange(const ParkPosOption& option, std::int32_t start, std::int32_t offset);

// True for a real option still in the calculation whose callsign or coupled callsign is
// the given one, or whose airline and type are the identity's.
struct matchesOption {
    const std::string& callsign;
    const FlightInfo& identity;
    bool operator()(const ParkPosOption& option) const;
};

// Appends a new unlocked option for the aircraft and returns its seq. Airline and type come
// from the registration table when it knows the registration (its operator first), else
// from the identity. A half-hour above 47 raises std::out_of_range ("invalid bitset position").
std::int32_t addParkPosOption(std::vector<ParkPosOption>& options, const FlightInfo& identity, std::int32_t real,
                              DaySlot slot, const std::string& callsign, const std::string& registration);

// Marks the half-hour in the option with the wanted seq and completes its callsigns; false
// (after a problem line for a failure) when there is no such option.
bool updateOption(std::vector<ParkPosOption>& options, DaySlot slot, std::int32_t wantedSeq,
                  const std::string& callsign);

// The first real option still in the calculation of that day and registration that holds
// the half-hour or one next to it (47 and 0 are neighbours); end() when none.
std::vector<ParkPosOption>::iterator gf_findOptionNearSlot(std::vector<ParkPosOption>& options, std::int32_t day,
                                                           std::int32_t halfHour, const std::string& registration);

// The half-hour set with only that half-hour; above 47 raises std::out_of_range.
HalfHourSet gf_halfHourBit(std::uint32_t halfHour);

// Airline and type of a registration from the registration table (its operator before its
// airline); false when the table does not know it.
bool gf_airlineAndTypeOfRegistration(const std::string& registration, std::string& airline, std::string& type);

// The name of the first stand of parkPositions with that id; "sid==0?" for 0, "unknown"
// when there is none.
std::string gf_standName(std::int32_t standId);

} // namespace kiv
