// Whole flights through the simulator stand-in, tick by tick: reports handed over as the
// Traffic Reader hands them over (each due 30 s after it arrives, every 2 to 10 s), the
// per-tick update of the AI traffic, and the stream of positions the simulator receives.

#include "core/main_loop_state.hpp"
#include "support/live_traffic.hpp"
#include "support/motion_fixture.hpp"
#include "traffic/aircraft/aircraft_records.hpp"
#include "traffic/aircraft/live_traffic_state.hpp"
#include "traffic/simlink/sim_ids.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace kiv {
namespace {

using test::offsetPos;

constexpr double firstReportTime = 1700000000;

// One report: where and how the flight was `at_s` seconds into the scenario.
struct Point {
    int at_s;
    LatLon pos;
    double altitude_ft, speed_kt;
    double track_deg = 0;
};

// What the simulator showed of the aircraft on one tick.
struct Seen {
    std::int32_t tick;
    double lat, lon, altitude_ft, heading;
    bool onGroundRecord; // the live record's own flag
};

class WholeFlightTest : public test::LiveTrafficFixture {
protected:
    ~WholeFlightTest() override { airport_.reset(); }

    // Flies the reports: each handed over at its time (tick = 100 x seconds) and due 3000
    // ticks later, with one pass and one frame per tick, until `untilTick` or until the
    // aircraft has left the simulator (after it was there).
    void fly(const std::vector<Point>& points, std::int32_t untilTick, const std::string& type = "A320") {
        start();
        points_ = points;
        std::size_t next = 0;
        while (mainLoopPassCount.load() < untilTick) {
            const std::int32_t tick = mainLoopPassCount.load();
            while (next < points.size() && tick == points[next].at_s * 100) {
                const Point& p = points[next];
                TrafficRecord record = test::trafficRecord(hexid_, callsign_, type,
                                                           {p.pos.lat, p.pos.lon, p.altitude_ft, p.speed_kt, p.track_deg, p.altitude_ft > 0},
                                                           firstReportTime + p.at_s);
                record.registration = "D-AIZZ";
                record.sample.verticalRate = p.altitude_ft > 0 ? verticalRate(next) : 0;
                handOver({record});
                dueTicks_.push_back(tick + 3000);
                ++next;
            }
            if (beforePass_) beforePass_();
            passes(1);
            record();
            if (!seen_.empty() && !world().objectByTail(callsign_) && liveAcList.empty()) break;
        }
    }

    double verticalRate(std::size_t i) const {
        const std::size_t j = i + 1 < points_.size() ? i + 1 : i;
        const std::size_t k = i + 1 < points_.size() ? i : (i > 0 ? i - 1 : i);
        const double dt = points_[std::max(j, k)].at_s - points_[std::min(j, k)].at_s;
        if (dt <= 0) return 0;
        return (points_[std::max(j, k)].altitude_ft - points_[std::min(j, k)].altitude_ft) / dt * 60;
    }

    void record() {
        const auto object = world().objectByTail(callsign_);
        if (!object) return;
        objectId_ = object->id;
        const LiveAircraft* live = gf_findLiveByHexid(hexid_);
        seen_.push_back({mainLoopPassCount.load(), object->lat, object->lon, object->altitude_ft, object->heading,
                         live && live->onGround});
    }

    // The largest step between two ticks, against the fastest report (knots x factor).
    void expectStepsWithinSpeed(double factor, std::int32_t fromTick = 0, std::int32_t toTick = 1 << 30) const {
        double fastest = 0;
        for (const Point& p : points_) fastest = std::max(fastest, p.speed_kt);
        const double limit_nm = fastest * factor / 360000 + 0.000005;
        int over = 0;
        for (std::size_t i = 1; i < seen_.size(); ++i) {
            if (seen_[i].tick < fromTick || seen_[i].tick > toTick || seen_[i].tick != seen_[i - 1].tick + 1) continue;
            const double step = gf_distanceNm({seen_[i - 1].lat, seen_[i - 1].lon}, {seen_[i].lat, seen_[i].lon});
            if (step > limit_nm && ++over <= 3)
                ADD_FAILURE() << "step of " << step * 1852 << " m at tick " << seen_[i].tick << " (limit " << limit_nm * 1852 << " m)";
        }
        EXPECT_EQ(over, 0);
    }

    // Heading changes between two ticks stay small: no spin, no 180-degree flip.
    void expectHeadingContinuous(double maxPerTick_deg) const {
        int over = 0;
        for (std::size_t i = 2; i < seen_.size(); ++i) {
            const double turn = std::abs(gf_angleDiff(seen_[i - 1].heading, seen_[i].heading)) * radiansToDegrees;
            if (turn > maxPerTick_deg && ++over <= 3)
                ADD_FAILURE() << "heading jumps " << turn << " degrees at tick " << seen_[i].tick;
        }
        EXPECT_EQ(over, 0);
    }

    // Every report in [first, last) is passed within `tolerance_m`, at a tick within `window`
    // ticks of its due tick.
    void expectReportsReached(std::size_t first, std::size_t last, double tolerance_m, std::int32_t window) const {
        for (std::size_t r = first; r < last && r < points_.size(); ++r) {
            double best = 1e9;
            std::int32_t when = 0;
            for (const Seen& s : seen_) {
                const double d = gf_distanceNm({s.lat, s.lon}, points_[r].pos) * 1852;
                if (d < best) best = d, when = s.tick;
            }
            EXPECT_LE(best, tolerance_m) << "report " << r;
            EXPECT_LE(std::abs(when - dueTicks_[r]), window) << "report " << r << " reached at " << when;
        }
    }

    // The client events the object received, by name: "GEAR_SET 0".
    std::vector<std::string> eventNames() {
        std::vector<std::string> names;
        for (const std::string& call : test::callsNamed(world(), "SimConnect_TransmitClientEvent")) {
            unsigned object = 0, event = 0, value = 0;
            std::sscanf(call.c_str(), "%u %u %u", &object, &event, &value);
            if (object == objectId_) names.push_back(fmt::format("{} {}", test::eventName(event), value));
        }
        return names;
    }
    std::size_t indexOf(const std::vector<std::string>& events, const std::string& event, std::size_t from = 0) {
        const auto it = std::find(events.begin() + std::min(from, events.size()), events.end(), event);
        return it == events.end() ? std::string::npos : static_cast<std::size_t>(it - events.begin());
    }

    const std::uint32_t hexid_ = 0x3C6444;
    const std::string callsign_ = "DLH4AB";
    std::vector<Point> points_;
    std::vector<std::int32_t> dueTicks_;
    std::vector<Seen> seen_;
    std::uint32_t objectId_ = 0;
    std::function<void()> beforePass_;
    std::optional<test::FakeParkAirport> airport_;
};

// 20 nm west of the user, eastbound at 5000 ft and 250 kt, turning 90 degrees left.
std::vector<Point> overflight() {
    std::vector<Point> points;
    LatLon at{50.0379, 8.04};
    double track = 90;
    const int gaps[] = {2, 5, 8, 10, 4, 6};
    int t = 0;
    for (int i = 0; i < 22; ++i) {
        points.push_back({t, at, 5000, 250, track});
        const int gap = gaps[i % 6];
        const double turn = (i >= 8 && i < 14) ? -15.0 : 0.0;
        track += turn;
        at = offsetPos(at, track, 250 * 1852.0 / 3600 * gap);
        t += gap;
    }
    return points;
}

TEST_F(WholeFlightTest, AnOverflightTurnsSmoothlyAndReachesEachReportOnTime) {
    const std::vector<Point> points = overflight();
    fly(points, points.back().at_s * 100 + 3000 + 1500);
    ASSERT_GT(seen_.size(), 1000u);
    expectStepsWithinSpeed(1.5);
    expectHeadingContinuous(1.0);
    expectReportsReached(1, points.size(), 0.03 * 1852, 1000);
    for (const Seen& s : seen_) ASSERT_NEAR(s.altitude_ft, 5000, 1) << s.tick;
}

TEST_F(WholeFlightTest, AFlightWhoseReportsStopFliesOnAlongItsHeadingAndThenLeaves) {
    std::vector<Point> points = overflight();
    points.resize(8); // straight, then nothing more
    fly(points, points.back().at_s * 100 + 3000 + 10000);
    const std::int32_t lastDue = dueTicks_.back();
    ASSERT_FALSE(seen_.empty());
    EXPECT_FALSE(world().objectByTail(callsign_)); // removed after its own samples
    // It went on for about eight samples of 8 s beyond its last report, on the same track.
    EXPECT_GT(seen_.back().tick, lastDue + 5000);
    EXPECT_LT(seen_.back().tick, lastDue + 8 * 800 + 1500);
    const LatLon last = points.back().pos;
    const double beyond = gf_distanceNm(last, {seen_.back().lat, seen_.back().lon});
    EXPECT_GT(beyond, 2.0);
    EXPECT_NEAR(last.bearingTo({seen_.back().lat, seen_.back().lon}) * radiansToDegrees, 90, 1);
    expectStepsWithinSpeed(1.5);
    expectHeadingContinuous(1.0);
}

TEST_F(WholeFlightTest, AReportFarOffTheTrackDoesNotMakeTheAircraftSpin) {
    std::vector<Point> points = overflight();
    points.resize(12);
    points[7].pos = offsetPos(points[7].pos, 0, 3 * 1852); // one report 3 nm north of the track
    fly(points, points.back().at_s * 100 + 3000);
    ASSERT_GT(seen_.size(), 1000u);
    expectHeadingContinuous(1.0);
    expectReportsReached(1, 7, 0.03 * 1852, 1000);
}


// The park airport of the ground flights: 15 nm north of the user, elevation 364 ft like
// the stand-in's terrain, its runway heading 070.
constexpr LatLon runway{50.30, 8.56};
constexpr double runwayTrack = 70;

// Short final from 4 nm, touchdown, a landing roll down to 20 kt, a right turn off the
// runway, a left turn on the taxiway and a stop 10 m short of a stand.
std::vector<Point> arrival(LatLon& standOut) {
    std::vector<Point> points;
    const int gaps[] = {5, 3, 7, 4, 6, 2, 9};
    int t = 0, g = 0;
    for (double d = 4.0; d > 0.25; d -= 140.0 / 3600 * gaps[g++ % 7], t += gaps[(g - 1) % 7])
        points.push_back({t, offsetPos(runway, runwayTrack + 180, d * 1852), 364 + d * 318, 140, runwayTrack});
    // Touchdown 300 m past the threshold, then the roll.
    LatLon at = offsetPos(runway, runwayTrack, 300);
    t += 6;
    double speed = 130;
    while (speed > 20) {
        points.push_back({t, at, 0, speed, runwayTrack});
        at = offsetPos(at, runwayTrack, (speed - 10) * 1852.0 / 3600 * 4);
        speed -= 11;
        t += 4;
    }
    // Off the runway to the right, then left along the taxiway.
    const double legs[][2] = {{runwayTrack + 90, 6}, {runwayTrack, 8}};
    for (const auto& leg : legs) {
        for (int i = 0; i < 4; ++i) {
            points.push_back({t, at, 0, 15, leg[0]});
            at = offsetPos(at, leg[0], 15 * 1852.0 / 3600 * leg[1]);
            t += static_cast<int>(leg[1]);
        }
    }
    for (int i = 0; i < 4; ++i, t += 5) points.push_back({t, at, 0, 0, runwayTrack});
    standOut = offsetPos(at, runwayTrack, 10);
    return points;
}

TEST_F(WholeFlightTest, AnArrivalFlaresTouchesDownRollsOutTurnsOffAndParks) {
    LatLon standPos;
    const std::vector<Point> points = arrival(standPos);
    airport_.emplace(runway, 364);
    const std::int32_t stand = airport_->addStand("V12", standPos, runwayTrack, 25);
    fly(points, points.back().at_s * 100 + 3000 + 3000);

    const LiveAircraft* ac = gf_findLiveByHexid(hexid_);
    ASSERT_TRUE(ac);
    EXPECT_EQ(ac->motionState, MotionState::parked);
    EXPECT_TRUE(airport_->occupied(stand));
    EXPECT_LT(gf_distanceNm(ac->position(), standPos) * 1852, 2.0);

    const auto events = eventNames();
    const std::size_t flaps3 = indexOf(events, "FLAPS_SET 16383");
    const std::size_t spoilersOut = indexOf(events, "SPOILERS_SET 16383");
    ASSERT_NE(flaps3, std::string::npos);
    ASSERT_NE(spoilersOut, std::string::npos);
    EXPECT_LT(indexOf(events, "GEAR_SET 1"), spoilersOut);
    EXPECT_LT(flaps3, spoilersOut);
    const std::size_t turnedOff = indexOf(events, "FLAPS_SET 0", spoilersOut);
    ASSERT_NE(turnedOff, std::string::npos);
    EXPECT_NE(indexOf(events, "SPOILERS_SET 0", spoilersOut), std::string::npos);
    EXPECT_NE(indexOf(events, "ENGINE_AUTO_SHUTDOWN 0", turnedOff), std::string::npos);

    // On the ground the simulator shows it at the terrain plus its static CG height.
    std::size_t onGround = 0;
    for (std::size_t i = 100; i < seen_.size(); ++i)
        if (seen_[i].onGroundRecord && seen_[i - 100].onGroundRecord) {
            ++onGround;
            ASSERT_NEAR(seen_[i].altitude_ft, 364 + 9, 0.5) << seen_[i].tick;
        }
    EXPECT_GT(onGround, 1000u);
    expectHeadingContinuous(1.0);
    expectStepsWithinSpeed(1.6);
}

// At touchdown the spoilers come out and, but for a Light aircraft, the spoiler handle and
// both throttles are set at once to 100, 100, 100, or to 100, -100, -100 for a livery
// whose models take reverse thrust as -100.
struct TouchdownCase {
    const char* what;
    AircraftCategory category;
    bool fsltl;
    std::optional<double> throttle; // none: no spoiler-and-throttle block
};

class TouchdownTest : public WholeFlightTest, public ::testing::WithParamInterface<TouchdownCase> {};

TEST_P(TouchdownTest, TheTouchdownSetsSpoilersAndThrottlesByTheAircraft) {
    const TouchdownCase& c = GetParam();
    LatLon standPos;
    const std::vector<Point> points = arrival(standPos);
    const auto touchdown = std::find_if(points.begin(), points.end(), [](const Point& p) { return p.altitude_ft == 0; });
    ASSERT_NE(touchdown, points.end());
    airport_.emplace(runway, 364);
    bool rolled = false;
    beforePass_ = [&] {
        if (LiveAircraft* live = gf_findLiveByHexid(hexid_)) {
            live->identity.category = c.category;
            live->identity.fsltlLivery = c.fsltl;
            rolled |= live->landingRoll;
        }
    };
    fly(points, touchdown->at_s * 100 + 3000 + 1500);
    ASSERT_TRUE(rolled);
    EXPECT_NE(indexOf(eventNames(), "SPOILERS_SET 16383"), std::string::npos);
    const std::string blockCall = fmt::format("{} ", simid::defSpoilersThrottles);
    std::vector<std::string> blocks;
    for (const std::string& call : test::callsNamed(world(), "SimConnect_SetDataOnSimObject"))
        if (call.starts_with(blockCall)) blocks.push_back(call);
    const auto object = world().object(objectId_);
    ASSERT_TRUE(object);
    if (c.throttle) {
        EXPECT_EQ(blocks, (std::vector<std::string>{fmt::format("{}{} 24", blockCall, objectId_)}));
        EXPECT_EQ(object->numbers.at("SPOILERS HANDLE POSITION"), 100);
        EXPECT_EQ(object->numbers.at("GENERAL ENG THROTTLE LEVER POSITION:1"), *c.throttle);
        EXPECT_EQ(object->numbers.at("GENERAL ENG THROTTLE LEVER POSITION:2"), *c.throttle);
    } else {
        EXPECT_TRUE(blocks.empty());
        EXPECT_FALSE(object->numbers.contains("GENERAL ENG THROTTLE LEVER POSITION:1"));
    }
}

INSTANTIATE_TEST_SUITE_P(ByAircraft, TouchdownTest,
                         ::testing::Values(TouchdownCase{"airliner", AircraftCategory::large, false, 100},
                                           TouchdownCase{"fsltl", AircraftCategory::large, true, -100},
                                           TouchdownCase{"light", AircraftCategory::light, false, std::nullopt}),
                         [](const auto& info) { return std::string(info.param.what); });

// A departure: parked on a stand facing north, pushed back with the nose turning to the
// east, engines started, a taxi east, a left turn onto a runway heading north, the take-off
// run, rotation and climb-out.
constexpr LatLon departureStand{50.31, 8.57};

std::vector<Point> departure() {
    std::vector<Point> points;
    for (int t = 0; t <= 20; t += 5) points.push_back({t, departureStand, 0, 0, 0});
    points.push_back({25, offsetPos(departureStand, 180, 10), 0, 3, 0});
    points.push_back({28, offsetPos(departureStand, 180, 25), 0, 3, 10});
    points.push_back({31, offsetPos(departureStand, 180, 40), 0, 3, 20});
    const LatLon pushedTo = offsetPos(departureStand, 180, 55);
    points.push_back({40, pushedTo, 0, 0, 90});
    points.push_back({45, pushedTo, 0, 0, 90});
    LatLon at = offsetPos(pushedTo, 90, 120);
    int t = 60;
    for (int i = 0; i < 6; ++i, t += 5) {
        points.push_back({t, at, 0, 15, 90});
        at = offsetPos(at, 90, 15 * 1852.0 / 3600 * 5);
    }
    for (int i = 0; i < 3; ++i, t += 5) {
        points.push_back({t, at, 0, 15, 0});
        at = offsetPos(at, 0, 15 * 1852.0 / 3600 * 5);
    }
    for (double speed = 45; speed <= 150; speed += 21, t += 4) {
        points.push_back({t, at, 0, speed, 0});
        at = offsetPos(at, 0, (speed + 10) * 1852.0 / 3600 * 4);
    }
    double altitude = 364 + 150;
    for (int i = 0; i < 24; ++i, t += 5) {
        points.push_back({t, at, altitude, 160, 0});
        at = offsetPos(at, 0, 160 * 1852.0 / 3600 * 5);
        altitude += 150;
    }
    return points;
}

TEST_F(WholeFlightTest, ADepartureLeavesItsStandWithAPushbackTaxisAndTakesOff) {
    const std::vector<Point> points = departure();
    airport_.emplace(offsetPos(departureStand, 0, 1000), 364);
    const std::int32_t stand = airport_->addStand("E4", departureStand, 0, 22);
    // Created on the ground as a taxiing aircraft at its final stop (the airport side's
    // stand search is not built yet), it claims the stand it stands on and parks there.
    bool parked = false;
    beforePass_ = [&] {
        const LiveAircraft* ac = gf_findLiveByHexid(hexid_);
        parked |= ac && ac->motionState == MotionState::parked && ac->standId == stand;
    };
    fly(points, points.back().at_s * 100 + 3000);
    ASSERT_TRUE(parked);
    const LiveAircraft* ac = gf_findLiveByHexid(hexid_);
    ASSERT_TRUE(ac);
    EXPECT_EQ(ac->motionState, MotionState::airborne);
    EXPECT_FALSE(ac->onGround);
    EXPECT_FALSE(airport_->occupied(stand));

    // Pushed back: it went south of the stand with its nose still north, never turned round.
    double southmost = 0;
    for (const Seen& s : seen_) {
        const double south = gf_distanceNm(departureStand, {s.lat, s.lon}) * 1852;
        if (s.lat < departureStand.lat && std::abs(gf_angleDiff(0, s.heading)) < 0.01) southmost = std::max(southmost, south);
    }
    EXPECT_GT(southmost, 30);

    const auto events = eventNames();
    const std::size_t taxiLights = indexOf(events, "TAXI_LIGHTS_SET 1");
    const std::size_t engines = indexOf(events, "ENGINE_AUTO_START 0", taxiLights);
    const std::size_t landingLights = indexOf(events, "LANDING_LIGHTS_SET 1", engines);
    const std::size_t gearUp = indexOf(events, "GEAR_SET 0", landingLights);
    ASSERT_NE(taxiLights, std::string::npos);
    ASSERT_NE(engines, std::string::npos);
    ASSERT_NE(landingLights, std::string::npos);
    EXPECT_NE(gearUp, std::string::npos);
    EXPECT_NE(indexOf(events, "THROTTLE_SET 16383", engines), std::string::npos);

    expectHeadingContinuous(1.0);
    expectStepsWithinSpeed(1.6);
}

} // namespace
} // namespace kiv
