#pragma once
// Live aircraft for tests of the motion: identities by category with the category's
// figures, samples placed by bearing and distance, the tick counter set by hand, the
// client events the motion queued, and a small fake park airport with stands that
// answers the motion's calls into the parking side (claim, arrival, stand radius).

#include "core/geodesy.hpp"
#include "traffic/aircraft/aircraft_records.hpp"
#include "traffic/simlink/sim_queues.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace kiv::test {

// An identity of the category with its motion figures (pitches without the random part),
// half span 0.0095 nm (35 m span), static CG height 9 ft.
AircraftIdentity motionIdentity(AircraftCategory category, std::string callsign = "DLH123", std::uint32_t hexid = 0x3c6543);

// A point reached from `from` on the bearing (degrees) after the distance (metres).
LatLon offsetPos(LatLon from, double bearing_deg, double distance_m);

PositionSample groundSample(LatLon position, double groundSpeed_kt, std::int32_t dueTick);
PositionSample airSample(LatLon position, double altitude_ft, double groundSpeed_kt, double verticalRate_fpm,
                         std::int32_t dueTick);

// A live aircraft in the simulator (object id 1001 + n), placed at its first sample, with
// the rest of the samples appended.
LiveAircraft placedAircraft(const AircraftIdentity& identity, const std::vector<PositionSample>& samples,
                            bool onGround, MotionState state);

void setNow(std::int32_t tick);

// One tick of a live aircraft as the per-tick update makes it: the motion step when the
// front sample is due, then, unless the front sample is a stop, one tick of movement; then
// the tick counter advances. False once the aircraft is being removed.
bool driveTick(LiveAircraft& aircraft);
// Ticks until `until` holds (checked after each tick) or `limit` ticks have passed; the
// ticks driven.
template <typename Until>
int driveUntil(LiveAircraft& aircraft, Until until, int limit) {
    for (int i = 1; i <= limit; ++i)
        if (!driveTick(aircraft) || until(aircraft)) return i;
    return limit;
}

// The client events queued since the last call ("FLAPS_SET 3072"), and empties the queue.
std::vector<std::string> takeEventTexts();
std::string eventName(std::uint32_t eventId);

// A park airport of a few stands. While it lives it answers the motion's calls into the
// parking side; the claim takes the nearest free stand within 100 m of the final stop and
// drives onto it at the pushback speed; the arrival parks within 2 m of the stand.
class FakeParkAirport {
public:
    explicit FakeParkAirport(LatLon position, double elevation_ft = 364);
    ~FakeParkAirport();
    FakeParkAirport(const FakeParkAirport&) = delete;
    FakeParkAirport& operator=(const FakeParkAirport&) = delete;

    // Adds a stand; returns its id.
    std::int32_t addStand(const std::string& name, LatLon position, double heading_deg, double radius_m);
    bool occupied(std::int32_t standId) const;
    void setOccupied(std::int32_t standId, bool occupied);
    // Calls the motion made: "claim DLH123 narrow", "arrive DLH123", "soft DLH123 ground".
    const std::vector<std::string>& calls() const { return calls_; }
    void record(std::string call) { calls_.push_back(std::move(call)); }

    LatLon position;
    double elevation_ft;
    bool parkingActive = true;

private:
    std::vector<std::string> calls_;
};

} // namespace kiv::test

