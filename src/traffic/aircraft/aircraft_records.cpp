/*
 * Holds the live and static aircraft lists and the operations on single records. The setters turn
 * an index into a simulator event and remember it, so that an unchanged flap or throttle setting
 * is not sent again. Lookups walk a list from the front; the erase functions fill the gap with the
 * last record, so list order means nothing and positions change.
 */
#include "traffic/aircraft/aircraft_records.hpp"

#include "core/parameters/parameter_table.hpp"
#include "platform/random.hpp"
#include "traffic/motion/motion_driver.hpp"
#include "traffic/simlink/sim_ids.hpp"
#include "traffic/simlink/sim_queues.hpp"

#include <cmath>
#include <limits>

namespace kiv {

std::vector<LiveAircraft> liveAcList;
std::vector<StaticAircraft> staticAcList;

StaticAircraft::StaticAircraft(const AircraftIdentity& identity, std::int32_t standId, LatLon standPos,
                               double standHeading, bool cargoStand)
    : identity(identity), standPos(standPos), standHeading(standHeading), standId(standId), cargoStand(cargoStand) {}

// The index must be 0 to 4. A new record starts at 4, which has the same value 0 as index 0, so
// the first setFlaps(0) is still sent.
void StaticAircraft::setFlaps(std::int32_t index) {
    if (index == flapsIndex || identity.category == AircraftCategory::rotorcraft) return;
    gf_queueSimEvent(objectId, simid::flaps, flapsValues[index]);
    flapsIndex = index;
}

void StaticAircraft::setGear(bool down) {
    if (identity.category == AircraftCategory::rotorcraft) return;
    gf_queueSimEvent(objectId, simid::gear, down ? 1 : 0);
}

void StaticAircraft::setThrottle(std::int32_t index) {
    if (index == throttleIndex) return;
    // noThrottleSent lies one past the table and must not be looked up. Remembering it makes the
    // next index from 0 to 4 count as a change.
    if (index != noThrottleSent) gf_queueSimEvent(objectId, simid::throttle, throttleValues[index]);
    throttleIndex = index;
}

// A repeated call sends the engine shutdown and the lights again, but not an unchanged throttle or
// flap setting.
void StaticAircraft::parkShutdown() {
    setThrottle(0);
    setFlaps(0);
    gf_queueSimEvent(objectId, simid::engineAutoShutdown, 0);
    LightSet lights;
    lights.nav = NAV_LIGHTS_WHILE_PARKED.current.load() ? 1 : 0;
    lights.logo = 1;
    // Most parked aircraft show a lit cabin; cargo stands stay dark.
    if (!cargoStand) lights.cabin = platform::threadRandomEngine()() % 10 <= 8 ? 1 : 0;
    gf_setAcLights(objectId, lights);
}

LiveAircraft::LiveAircraft(const PositionSample& firstSample, const AircraftIdentity& identity, double reportTime)
    : StaticAircraft(identity, 0, LatLon{}, 0, false), samples{firstSample}, lastReportTime(reportTime) {
    // NaN marks the missing curve because 0 is a valid offset. It compares unequal even to itself,
    // so it has to be tested with isnan.
    curve.controlEast_m = std::numeric_limits<double>::quiet_NaN();
    curve.controlNorth_m = std::numeric_limits<double>::quiet_NaN();
}

// Setting the current state again overwrites the previous one: after taxi, takeOff, takeOff both
// fields hold takeOff.
void LiveAircraft::setMotionState(MotionState next) {
    previousMotionState = motionState;
    motionState = next;
}

void copyIdentity(StaticAircraft& target, const StaticAircraft& source) { target.identity = source.identity; }

// The index must be valid. With five records, erasing index 1 moves the record at 4 to 1, so a
// loop counting upwards must look at index 1 again. The motion failures go first, while the hexid
// is still there.
void gf_eraseLiveAt(std::size_t index) {
    gf_forgetMotionFailures(liveAcList[index].identity.hexid);
    if (index + 1 != liveAcList.size()) liveAcList[index] = std::move(liveAcList.back());
    liveAcList.pop_back();
}

void gf_eraseStaticAt(std::size_t index) {
    if (index + 1 != staticAcList.size()) staticAcList[index] = std::move(staticAcList.back());
    staticAcList.pop_back();
}

namespace {
template <typename List, typename Test>
auto* findFirst(List& list, Test test) {
    for (auto& aircraft : list)
        if (test(aircraft)) return &aircraft;
    // The cast gives both returns the same pointer type, which the deduced auto* needs.
    return static_cast<typename List::value_type*>(nullptr);
}
} // namespace

LiveAircraft* gf_findLiveByHexid(std::uint32_t hexid) {
    return findFirst(liveAcList, [&](const LiveAircraft& ac) { return ac.identity.hexid == hexid; });
}
// Ask only with a real id: 0 would match the first record the simulator has not reported yet.
LiveAircraft* gf_findLiveByObjectId(std::uint32_t objectId) {
    return findFirst(liveAcList, [&](const LiveAircraft& ac) { return ac.objectId == objectId; });
}
StaticAircraft* gf_findStaticByHexid(std::uint32_t hexid) {
    return findFirst(staticAcList, [&](const StaticAircraft& ac) { return ac.identity.hexid == hexid; });
}
StaticAircraft* gf_findStaticByObjectId(std::uint32_t objectId) {
    return findFirst(staticAcList, [&](const StaticAircraft& ac) { return ac.objectId == objectId; });
}

} // namespace kiv
