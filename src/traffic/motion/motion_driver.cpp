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
    aircraft.samples.pop_front();
    const PositionSample& next = aircraft.samples.front();
    aircraft.latitude = next.latitude;
    aircraft.longitude = next.longitude;
    aircraft.altitude = next.altitude;
    aircraft.groundSpeed = next.groundSpeed;
    aircraft.verticalSpeedFpm = next.verticalRate;
}

void moveOneTick(LiveAircraft&) {}

void startTakeOffRun(LiveAircraft& aircraft) { aircraft.takeOffRun = true; }

bool isInUserFlightPath(const LiveAircraft&) { return false; }

} // namespace kiv
