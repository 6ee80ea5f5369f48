#include "traffic/motion/motion_driver.hpp"

#include "traffic/aircraft/aircraft_records.hpp"
#include "traffic/aircraft/aircraft_removal.hpp"

// A plain stand-in for the motion: the aircraft jumps from sample to sample.
namespace kiv {

void nextPosMain(LiveAircraft& aircraft) {
    if (aircraft.samples.size() < 2) {
        gf_removeAc(aircraft);
        return;
    }
    const PositionSample& reached = aircraft.samples.front();
    aircraft.latitude = reached.latitude;
    aircraft.longitude = reached.longitude;
    aircraft.altitude = reached.altitude;
    aircraft.groundSpeed = reached.groundSpeed;
    aircraft.verticalSpeedFpm = reached.verticalRate;
    aircraft.samples.pop_front();
}

void moveOneTick(LiveAircraft&) {}

void startTakeOffRun(LiveAircraft& aircraft) { aircraft.takeOffRun = true; }

bool isInUserFlightPath(const LiveAircraft&) { return false; }

} // namespace kiv
