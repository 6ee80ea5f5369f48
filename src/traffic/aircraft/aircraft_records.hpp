#pragma once
// The two records through which the program knows every AI aircraft it puts into the
// simulator: StaticAircraft (parked, never moves) and LiveAircraft (follows a real flight).
// LiveAircraft begins with every field of StaticAircraft, so removal and the event setters
// serve both kinds. Both lists belong to the main-loop thread and take no lock; no index or
// pointer into them is kept across a pass, because records are erased and appended in it.

#include "core/geodesy.hpp"
#include "core/time_of_week.hpp"
#include "aircraftdata/aircraft_identity.hpp"
#include "traffic/aircraft/position_sample.hpp"

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace kiv {

enum class LifeState : std::int32_t {
    buffered = 0,       // known, not yet asked for
    creationQueued = 1, // creation queued or sent, not yet set up
    inSim = 2,          // in the simulator
    respawning = 3,     // removal asked so that the aircraft can be created anew
    removing = 4,       // being removed
};

enum class MotionState : std::int32_t {
    pushbackTurn = 0,
    engineStart = 1,
    taxi = 2,
    takeOff = 3, // take-off and climb-out
    airborne = 4,
    parking = 5,
    parked = 6,
    newAc = 7, // not yet placed
};

// Indexes 0..4 of flapsIndex and throttleIndex stand for these event values.
inline constexpr std::uint32_t flapsValues[5] = {0, 3072, 10240, 16383, 0};
inline constexpr std::uint32_t throttleValues[5] = {0, 4914, 8191, 11468, 16383};
inline constexpr std::int32_t noThrottleSent = 5;

struct StaticAircraft {
    StaticAircraft() = default;
    StaticAircraft(const AircraftIdentity& identity, std::int32_t standId, LatLon standPos, double standHeading,
                   bool cargoStand);

    AircraftIdentity identity;
    std::uint32_t objectId = 0; // 0 until the simulator has reported the object
    LatLon standPos;            // (0, 0) when none
    double standHeading = 0;    // radians
    DaySlot daySlot = 0;
    std::int32_t ptHexid = 0;   // made from a parked-traffic record: that record's hexid
    std::int32_t standId = 0;   // 0 when none
    LifeState lifeState = LifeState::buffered;
    std::int32_t throttleIndex = noThrottleSent;
    std::int32_t flapsIndex = 4;
    bool cargoStand = false;
    std::int32_t fromOption = 1; // 1: from a learned occupation (and every live aircraft)
    bool removeWhenCreated = false;
    bool eraseAtEndOfTick = false;
    // Ticks left to wait for the simulator's answer to a creation or removal handed to it
    // (0: not waiting); one more try of each is allowed.
    std::int32_t simWaitTicks = 0;
    bool creationRetried = false;
    bool removalRetried = false;

    // FLAPS_SET with the value of the index, unless it was the last one sent or the
    // aircraft is a rotorcraft.
    void setFlaps(std::int32_t index);
    // GEAR_SET 1 (down) or 0 (up), every call; nothing for a rotorcraft.
    void setGear(bool down);
    // THROTTLE_SET with the value of the index unless it was the last one sent; index 5 is
    // only remembered.
    void setThrottle(std::int32_t index);
    // The configuration of an aircraft standing at its stand: idle, flaps up, engines off,
    // parked lights (the cabin lit nine times in ten, never at a cargo stand).
    void parkShutdown();
};

struct LiveAircraft : StaticAircraft {
    LiveAircraft(const PositionSample& firstSample, const AircraftIdentity& identity, double reportTime);

    // The position block sent to the simulator every tick: these eight doubles in this order.
    double latitude = 0;      // degrees
    double longitude = 0;     // degrees
    double pitch = 0;         // radians, negative nose up
    double bank = 0;          // radians
    double heading = 0;       // radians, true, 0..2 pi
    double altitude = 0;      // ft
    double verticalSpeed = 0; // ft per second
    double trueAirspeed = 0;  // kt

    std::deque<PositionSample> samples; // the reported track still ahead; front = moving from
    double lastReportTime = 0;          // seconds since 1970
    LatLon collisionCheckPos;
    std::int64_t parkedAt = 0;          // system clock, 100 ns units
    std::int32_t extendBudget = 0;
    std::int32_t holdStartTick = 0;
    std::optional<std::int32_t> standsAwaitedSince; // tick it began waiting in the buffer for the stands
    MotionState motionState = MotionState::newAc;
    MotionState previousMotionState = MotionState::newAc;
    bool reportedAtStand = false;
    bool onGround = false;
    bool flightPlanSent = false;
    bool userProximityHold = false;
    bool holding = false;
    double latitudeStep = 0;  // degrees per tick
    double longitudeStep = 0; // degrees per tick
    double pitchStep = 0;     // radians per tick
    double bankStep = 0;
    double headingStep = 0;
    double climbStep = 0;        // ft per tick
    double verticalSpeedFpm = 0; // ft per minute
    double groundSpeed = 0;      // kt, negative while pushed back
    GroundCurve curve;           // control point NaN: no curve prepared
    double curveParam = 0;
    double curveParamStep = 0;
    double curveAngle = 0; // degrees
    PositionSample pushbackSample;
    LatLon lastClaimPos;
    std::int32_t lagWindow = 1000;  // ticks
    std::int32_t leadWindow = 1000; // ticks
    std::int32_t phaseCounter = 1;
    std::int32_t pushbackCountdown = 0;
    std::int32_t standApproachCount = 0;
    double targetCourse = 0;         // radians
    double heightAboveGround = 2500; // ft
    double flareHeight = 0;          // ft
    double touchdownHeading = 0;     // radians
    double engineStartDistance = 0;  // nm
    double standFirstDistance = 0;   // nm
    double standLastDistance = 0;    // nm
    double turnOnSpotAngle = 0;      // degrees
    double respawnHeading = 0;       // radians
    bool hasRespawnHeading = false;
    bool pushbackTurnRight = false;
    bool pushbackTurnKnown = false;
    std::optional<double> flareElevation; // ft
    std::int32_t flareStage = 0;
    bool approach = false;
    bool towedCheck = false;
    bool towed = false;
    bool climbConfigured = false;
    bool takeOffRun = false;
    bool highAltitudeLights = false;
    bool lowAltitudeLights = false;
    bool derotation = false;
    bool landingRoll = false;
    bool leaveStandPending = false;
    bool turnOnSpot = false;

    LatLon position() const { return {latitude, longitude}; }
    // Stores the state left in previousMotionState.
    void setMotionState(MotionState next);
};

// Copies the identity part (texts, every scalar, the livery title) of one record into another.
void copyIdentity(StaticAircraft& target, const StaticAircraft& source);

// The live and the static list (main loop only); room is reserved once per process.
extern std::vector<LiveAircraft> liveAcList;
extern std::vector<StaticAircraft> staticAcList;

// Erases one record by moving the last record of its list into its place.
void gf_eraseLiveAt(std::size_t index);
void gf_eraseStaticAt(std::size_t index);

// The first record with that hexid, object id or callsign; nullptr when none. Pointers are
// valid only until the list changes.
LiveAircraft* gf_findLiveByHexid(std::uint32_t hexid);
LiveAircraft* gf_findLiveByObjectId(std::uint32_t objectId);
StaticAircraft* gf_findStaticByHexid(std::uint32_t hexid);
StaticAircraft* gf_findStaticByObjectId(std::uint32_t objectId);

} // namespace kiv
