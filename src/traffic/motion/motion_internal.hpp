#pragma once
// The steps of the motion of one live aircraft, shared by the motion's source files: the
// driver, the ground and air steps, the take-off, the landing and the sample extension.
// A Motion works on one aircraft record for the length of one call; it holds nothing.

#include "traffic/aircraft/aircraft_records.hpp"
#include "traffic/motion/motion_airport.hpp"

#include "core/geodesy.hpp"

#include <cstdint>
#include <exception>
#include <optional>
#include <vector>

namespace kiv {

// The motion's view of the tick counter, the QNH and the park airport.
std::int32_t gf_motionNow();
std::int32_t gf_motionQnh();
std::optional<double> gf_parkAirportElevationFt();
bool gf_isNearParkAirport(LatLon position, double range_nm);

// Segment length in ticks: distance at the speed, to the nearest tick, at least 25.
std::int32_t gf_segmentTicks(double distance_nm, double speed_kt);
// The throttle index of a take-off run by the ground speeds of the two samples.
std::int32_t gf_takeOffThrottleIndex(double g0, double g1);
// Another taxiing live aircraft in the simulator stands within 1.2 times the two half spans.
bool gf_blocksTaxiingAircraft(const LiveAircraft& aircraft);
// The spoiler handle and the two throttle levers of an AI object, in percent.
void gf_setThrustBlock(std::uint32_t objectId, double spoilers, double throttle1, double throttle2);

inline LatLon samplePos(const PositionSample& s) { return {s.latitude, s.longitude}; }

struct Motion {
    LiveAircraft& a;

    LatLon currentPos() const { return a.position(); }

    // driver
    void nextPosMain();
    void onMotionFailure(const std::exception& e);
    void nextPos();
    void moveOneTick();
    void moveAlongCurve();
    void moveAttitude();
    void followHeading(double target);
    double ticksToNextSample() const;
    double speedToNext() const;
    double headingChangeToNext() const;
    void setNextSampleTime(std::int32_t steps);
    void adaptStepRate();
    void adaptTurnRate(std::int32_t steps, double distance_nm);
    void checkSpeedChange();
    void shrinkWindows();
    void setWindows(std::int32_t lag, std::int32_t lead);
    bool curvePrepared() const;
    void clearCurve();

    // ground
    void nextPosGround();
    void pushbackStep();
    void parkedStep();
    void taxiStep();
    void shapeTaxiTurn();
    void claimStandAtStop();
    void prepareCurve();
    void insertMidSample();
    void pullOut();
    void turnOut();
    void updateGroundThrottle();
    void checkLiftOff();

    // air
    void nextPosAir();
    void updateAirborne();
    void setVerticalRate();
    void fixVerticalRate(double rate_fpm);
    void setPitchRate();
    void setTurnRates();
    void setBankRate(double turn, double ticks);
    double descentRate() const;
    void setClimbRate();
    void setDescentRate();
    bool findAirborneData(std::int32_t n);
    void configureByAltitude();
    void configureCruise();
    void configureApproach();
    bool isAirborneAhead() const;
    bool isAtRotationSpeed() const;

    // take-off
    void startTakeOffRun();
    void startClimb();
    void climbOutTick();
    bool isInUserFlightPath() const;

    // landing
    void flare();
    void setFlareSink(double climbStep_ft, double rate_fpm, std::int32_t stage);
    void endLandingRoll();
    void retractForRollOut();

    // sample extension
    bool extendStream();
    bool waitInPlace();
    bool extrapolate();
    std::int32_t firstExtensionBudget() const;
    void extrapolateSample(std::int32_t budget);
    void extrapolateAltitude(PositionSample& s, double seconds) const;
};

} // namespace kiv
