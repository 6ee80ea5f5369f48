/*
 * Feeds hand-made service rows straight into trafficReader.processRows, without a server or a
 * reader thread, and checks which of them become records in trafficReader.batch and with what
 * values. Most row tests start from one good airliner row and change a few items by index, so a
 * different outcome comes from that change. The remaining tests cover the query box, the due ticks
 * of a batch and its hand-over to trafficSlot. The reader, the park airport and the radius are
 * global state, so the fixture first sets what the row tests depend on.
 */
#include "airfields/parking/park_airport.hpp"
#include "airfields/parking/parking_state.hpp"
#include "airfields/parking/seen_live_traffic.hpp"
#include "core/main_loop_state.hpp"
#include "core/parameters/parameter_table.hpp"
#include "rt_fixture.hpp"
#include "traffic/aircraft/traffic_radius.hpp"
#include "traffic/realtraffic/traffic_handover.hpp"
#include "traffic/realtraffic/traffic_line.hpp"
#include "traffic/simlink/sim_notice.hpp"

#include <cmath>
#include <functional>

#include <fmt/format.h>

namespace kiv {
namespace {

using nlohmann::json;

// The user and EDDF lie less than half a nautical mile apart, so traffic at the field is well
// within the radius around the user.
constexpr LatLon userPos{50.0379, 8.5622};
constexpr LatLon eddf{50.0333, 8.5706};

// An airliner climbing out of EDDF, as the service sends it.
json airlinerRow() {
    // Tests address the items by index: 0 hex id, 1 and 2 position, 3 track, 4 barometric
    // altitude, 5 ground speed, 8 type, 9 registration, 10 report time, 13 callsign, 17 position
    // source, 20 airspeed, 23 roll, 25 heading, 28 category. Moving an item here breaks every case
    // that names its index.
    json row = {"3c6444", 50.1,  8.6,    270.0, 5000,          250.0, "1000", "X",    "A320",   "D-AIZA",
                1724517659.5,     "EDDF", "EGLL", "DLH4AB", 0,   1500,  "LH4",  "X_adsb_icao", 5100,  nullptr,
                260,              nullptr, nullptr, 3.0,   nullptr, 272.0, 1500,  "none", "A3"};
    // Pads the row with nulls to 48 items; a row cut to 20 items is dropped, as a case below
    // shows.
    while (row.size() < 48)
        row.push_back(nullptr);
    return row;
}

// Members are built before the constructor body runs, so the sandbox is in place when the globals
// are set.
class TrafficRowsTest : public ::testing::Test {
protected:
    TrafficRowsTest() {
        trafficReader.batch.clear();
        trafficReader.referencePos = userPos;
        trafficReader.parkElevation.reset();
        trafficReader.qnh = 1013;
        trafficReader.dataTime = 0;
        trafficReader.collectSeen = false;
        // An empty name means that there is no park airport, and then rows on the ground are
        // dropped. Tests that want ground traffic set one themselves.
        gf_setParkAirport("", {}, 0);
        autoGroundRange = false;
        parkingActive = false;
        BLOCK_CALLSIGN.setCurrent("");
    }

    // The records the rows give.
    static std::vector<TrafficRecord> read(const json& rows) {
        // Cleared first so that records of an earlier call are not counted. The caller gets a
        // copy, and the batch keeps its records, which some tests read directly afterwards.
        trafficReader.batch.clear();
        trafficReader.processRows(rows);
        return trafficReader.batch;
    }
    // The key stays 3c6444 even when a case changes item 0; the record's hexId comes from the
    // item, not from the key.
    static std::vector<TrafficRecord> readOne(const json& row) { return read({{"3c6444", row}}); }

    test::ProgramSandbox box_;
};

// Several cases sit on either side of a limit: hex 2710 is 10000 and is dropped, 2711 is 10001 and
// is kept. Latitude 51.0 is about 58 nm north of the user, beyond the radius. The row at 20 kt
// counts as on the ground and is dropped because no park airport is set.
TEST_F(TrafficRowsTest, EachTestOfARowInTurn) {
    struct Case {
        const char* name;
        std::function<void(json&)> change;
        bool kept;
        std::function<void(const TrafficRecord&)> check;
    };
    // The returned function runs after set has returned, so item and value are captured by copy.
    const auto set = [](std::size_t item, json value) { return [item, value](json& row) { row[item] = value; }; };
    // Applies two changes in order; calls can be nested to make three.
    const auto both = [](std::function<void(json&)> a, std::function<void(json&)> b) {
        return [a, b](json& row) { a(row); b(row); };
    };
    const Case cases[] = {
        {"the airliner", [](json&) {}, true,
         [](const TrafficRecord& r) {
             EXPECT_EQ(r.hexId, 0x3c6444u);
             EXPECT_EQ(r.sample.altitude, 5000);
             EXPECT_TRUE(r.sample.airborne);
             // The airspeed comes from item 20, not from the 250 kt ground speed in item 5.
             EXPECT_EQ(r.sample.airspeed, 260);
             EXPECT_EQ(r.sample.track, 270);
             EXPECT_EQ(r.sample.verticalRate, 1500);
             // The sign of the roll is turned and degrees become radians: 3.0 gives about -0.052.
             EXPECT_NEAR(*r.sample.bank, -3 * degreesToRadians, 1e-12);
             // Item 25 holds 272, but the position source is "X_adsb_icao"; the cases that get a
             // heading have exactly "adsb_icao".
             EXPECT_FALSE(r.sample.heading);
             EXPECT_EQ(r.reportTime, 1724517659.5);
             EXPECT_EQ(r.registration, "D-AIZA");
             EXPECT_EQ(r.callsign, "DLH4AB");
             // Reading a row leaves the due tick at 0; gf_stampDueTicks sets it later for the
             // whole batch.
             EXPECT_EQ(r.sample.dueTick, 0);
         }},
        {"type ZZZZ", set(8, "ZZZZ"), false, nullptr},
        {"no type", set(8, nullptr), false, nullptr},
        {"type GLID", set(8, "GLID"), false, nullptr},
        {"a 5-character type", set(8, "ASW20"), false, nullptr},
        {"category C1", set(28, "C1"), false, nullptr},
        {"category C2", set(28, "C2"), false, nullptr},
        {"no category", set(28, nullptr), false, nullptr},
        {"another category", set(28, "B6"), true, nullptr},
        {"a 13-character registration", set(9, "ABCDEFGHIJKLM"), true,
         [](const TrafficRecord& r) { EXPECT_EQ(r.registration, ""); }},
        {"no registration nor callsign", both(set(9, "ABCDEFGHIJKLM"), set(13, "null")), false, nullptr},
        {"no registration, source F", both(set(9, "null"), set(7, "F")), false, nullptr},
        {"no registration, source X", set(9, "null"), true, nullptr},
        {"hex 2710", set(0, "2710"), false, nullptr},
        {"hex 2711", set(0, "2711"), true, [](const TrafficRecord& r) { EXPECT_EQ(r.hexId, 10001u); }},
        {"callsign null", set(13, "null"), true, [](const TrafficRecord& r) { EXPECT_EQ(r.callsign, ""); }},
        {"callsign with @", set(13, "@@@@@@@@"), true, [](const TrafficRecord& r) { EXPECT_EQ(r.callsign, ""); }},
        {"callsign ERARMTR0", set(13, "ERARMTR0"), false, nullptr},
        {"callsign AIRPORT1", set(13, "AIRPORT1"), false, nullptr},
        {"the unset position", both(set(1, 0.0005), set(2, 0.01)), false, nullptr},
        {"latitude 91", set(1, 91.0), false, nullptr},
        {"beyond the radius", set(1, 51.0), false, nullptr},
        {"ADS-B heading 0, track 0", both(set(17, "adsb_icao"), both(set(25, 0), set(3, 0))), true,
         [](const TrafficRecord& r) {
             // North comes out as a full turn, 2 pi for the heading and 360 for the track, never
             // as 0.
             EXPECT_EQ(*r.sample.heading, twoPi);
             EXPECT_TRUE(r.sample.adsbHeading);
             EXPECT_NEAR(r.sample.track, 360, 1e-9);
         }},
        {"ADS-B heading 90", both(set(17, "adsb_icao"), set(25, 90.0)), true,
         [](const TrafficRecord& r) { EXPECT_NEAR(*r.sample.heading, pi / 2, 1e-12); }},
        {"ADS-B heading 361", both(set(17, "adsb_icao"), set(25, 361.0)), false, nullptr},
        {"ADS-B heading -1", both(set(17, "adsb_icao"), set(25, -1.0)), true,
         [](const TrafficRecord& r) { EXPECT_FALSE(r.sample.heading); }},
        {"baro altitude missing", set(4, nullptr), true, [](const TrafficRecord& r) { EXPECT_EQ(r.sample.altitude, 5100); }},
        {"20 kt at 5000 ft is on the ground", set(5, 20.0), false, nullptr},
        {"airspeed -1 at 8000 ft", both(set(20, -1), set(4, 8000)), true,
         [](const TrafficRecord& r) { EXPECT_EQ(r.sample.airspeed, 250); }},
        {"airspeed missing at 30000 ft", both(set(20, nullptr), set(4, 30000)), true,
         [](const TrafficRecord& r) { EXPECT_EQ(r.sample.airspeed, 430); }},
        {"roll 0", set(23, 0), true, [](const TrafficRecord& r) { EXPECT_FALSE(r.sample.bank); }},
        {"roll -1", set(23, -1), true, [](const TrafficRecord& r) { EXPECT_FALSE(r.sample.bank); }},
        {"origin null", set(11, "null"), true, [](const TrafficRecord& r) { EXPECT_EQ(r.origin, ""); }},
        {"a whole-second time", set(10, 1724517608), true,
         [](const TrafficRecord& r) { EXPECT_EQ(r.reportTime, 1724517608.0); }},
        {"a time that is no number", set(10, "soon"), true, [](const TrafficRecord& r) { EXPECT_EQ(r.reportTime, 0); }},
        {"a short row", [](json& row) { row.erase(row.begin() + 20, row.end()); }, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case changes its own fresh row, so no change carries over into the next one.
        json row = airlinerRow();
        c.change(row);
        const std::vector<TrafficRecord> records = readOne(row);
        // Must be an ASSERT, because the check below reads records[0].
        ASSERT_EQ(records.size(), c.kept ? 1u : 0u);
        if (c.kept && c.check) c.check(records[0]);
    }
    // Shows that the dropped rows, the short one included, were turned away by the tests of a row
    // and not by an exception.
    EXPECT_FALSE(test::logMentions("processLine"));
}

TEST_F(TrafficRowsTest, AltitudesAreCorrectedAndGroundTrafficIsTakenOnlyAtTheParkAirport) {
    // 10 hPa below 1013 at 30 ft per hPa takes 300 ft off, so 5000 becomes 4700.
    trafficReader.qnh = 1003;
    ASSERT_EQ(readOne(airlinerRow()).size(), 1u);
    EXPECT_EQ(trafficReader.batch[0].sample.altitude, 4700);
    trafficReader.qnh = 1013;

    // At 12 kt and altitude 0 close to EDDF, this row differs between the next checks only by the
    // park airport that is set.
    json taxiing = airlinerRow();
    taxiing[1] = 50.035;
    taxiing[2] = 8.57;
    taxiing[5] = 12.0;
    taxiing[4] = 0;
    EXPECT_TRUE(readOne(taxiing).empty()); // no park airport
    gf_setParkAirport("EDDF", eddf, 364);
    ASSERT_EQ(readOne(taxiing).size(), 1u);
    EXPECT_FALSE(trafficReader.batch[0].sample.airborne);
    gf_setParkAirport("EDDM", {48.3538, 11.7861}, 1487);
    EXPECT_TRUE(readOne(taxiing).empty()); // more than 5 nm from the park airport
    gf_setParkAirport("EDDF", eddf, 364);

    // Just above the field at taxi speed is on the ground.
    trafficReader.parkElevation = 364;
    // 400 ft is 36 ft above the field, and 100 kt is within the 120 kt allowed up to 45 ft, so the
    // row is on the ground and its altitude becomes 0. Its position, about 4 nm from EDDF, is
    // still within the 5 nm.
    json low = airlinerRow();
    low[4] = 400;
    low[5] = 100.0;
    ASSERT_EQ(readOne(low).size(), 1u);
    EXPECT_EQ(trafficReader.batch[0].sample.altitude, 0);

    // High traffic is left out while the automatic radius is on the ground and parking runs.
    autoGroundRange = true;
    // The automatic ground range alone drops nothing; the airliner at 5000 ft goes only once
    // parkingActive is set too. At 3300 ft it is kept even then.
    EXPECT_EQ(readOne(airlinerRow()).size(), 1u);
    parkingActive = true;
    EXPECT_TRUE(readOne(airlinerRow()).empty());
    json lowAirliner = airlinerRow();
    lowAirliner[4] = 3300;
    EXPECT_EQ(readOne(lowAirliner).size(), 1u);
}

// A row close above the park airport's elevation and slow enough is on the ground: within
// 45 ft up to 120 kt, within 90 ft up to 80 kt, within 120 ft up to 43 kt; at most 35 kt
// at any height.
TEST_F(TrafficRowsTest, TheGroundBandsAboveTheParkAirport) {
    gf_setParkAirport("EDDF", eddf, 364);
    trafficReader.parkElevation = 364;
    struct Case {
        double height_ft;
        double speed_kt;
        bool onGround;
    };
    // The cases sit on the edges of the bands: 45 ft at 120 kt is on the ground, but at 46 ft the
    // next band applies, which allows just 80 kt, so the row is airborne. Below the field even 300
    // kt counts as on the ground.
    const Case cases[] = {
        {45, 120, true},  {46, 120, false}, {45, 121, false}, {90, 80, true},  {91, 80, false}, {90, 81, false},
        {-90, 300, true}, {120, 43, true},  {121, 43, false}, {120, 44, false}, {4000, 35, true}, {4000, 36, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("{} ft at {} kt", c.height_ft, c.speed_kt));
        json row = airlinerRow();
        // The row must lie near the park airport, or the cases on the ground would be dropped
        // instead of read.
        row[1] = 50.035;
        row[2] = 8.57;
        // The row carries the altitude above sea level, so a height of 45 ft is sent as 409. The
        // fixture's qnh of 1013 adds no correction.
        row[4] = 364 + c.height_ft;
        row[5] = c.speed_kt;
        const std::vector<TrafficRecord> records = readOne(row);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].sample.airborne, !c.onGround);
        // A row on the ground gets altitude 0, not the field's elevation; an airborne one keeps
        // its altitude.
        EXPECT_EQ(records[0].sample.altitude, c.onGround ? 0 : 364 + c.height_ft);
    }
}

TEST_F(TrafficRowsTest, ABrokenRowCostsOnlyThatRowAndIsLogged) {
    // The first value is an object and the last a string where an array is expected, so both raise
    // a type error and just the middle row is read.
    const json rows = {{"3c6440", json::object({{"a", 1}})}, {"3c6444", airlinerRow()}, {"3c6445", "text"}};
    EXPECT_EQ(read(rows).size(), 1u);
    EXPECT_TRUE(test::logMentions("processLine: [json.exception.type_error"));
    EXPECT_FALSE(test::logMentions("===> processLine"));
    // An array in place of the object keyed by hex id is a fault of the whole reply, so it is
    // thrown to the caller and not logged as one bad row.
    EXPECT_THROW(trafficReader.processRows(json::array({airlinerRow()})), std::runtime_error);
}

// A row without a usable time gets report time 0, and that must not overwrite the newest time
// known. readOne clears the batch but not dataTime, so the value carries over between the calls.
TEST_F(TrafficRowsTest, AReportTimeThatIsNoNumberLeavesTheDataTime) {
    json row = airlinerRow();
    readOne(row);
    EXPECT_EQ(trafficReader.dataTime.load(), 1724517659.5);
    row[10] = nullptr;
    readOne(row);
    EXPECT_EQ(trafficReader.dataTime.load(), 1724517659.5);
    row[10] = 1724517700;
    readOne(row);
    EXPECT_EQ(trafficReader.dataTime.load(), 1724517700.0);
}

TEST_F(TrafficRowsTest, ABlockedCallsignIsAnnouncedOnceAndItsAircraftRemoved) {
    BLOCK_CALLSIGN.setCurrent("DLH4AB");
    EXPECT_TRUE(readOne(airlinerRow()).empty());
    // The row is dropped again, but the notice and the log line must not be repeated.
    EXPECT_TRUE(readOne(airlinerRow()).empty());
    {
        const std::lock_guard lock(noticeMutex);
        ASSERT_EQ(noticeQueue.size(), 1u);
        EXPECT_EQ(noticeQueue[0].kind, SimNoticeKind::blockedCallsign);
        EXPECT_EQ(noticeQueue[0].idOrValue, 0x3c6444u);
    }
    EXPECT_EQ(test::countLogLines("Reader: Live aircraft DLH4AB blocked"), 1u);
    // Another callsign blocked: the old block is said to end, the next row announces the new one.
    BLOCK_CALLSIGN.setCurrent("DLH12");
    json other = airlinerRow();
    other[13] = "DLH12";
    // This row is dropped too, although it only reports the end of the old block; the new block is
    // logged with the next row.
    EXPECT_TRUE(readOne(other).empty());
    EXPECT_TRUE(test::logHasLine("Reader: Live aircraft DLH4AB no longer blocked"));
    EXPECT_TRUE(readOne(other).empty());
    EXPECT_TRUE(test::logHasLine("Reader: Live aircraft DLH12 blocked"));
    // The callsign blocked before is read normally again.
    EXPECT_EQ(readOne(airlinerRow()).size(), 1u);
}

TEST_F(TrafficRowsTest, SeenTrafficIsCollectedOnRequestAndStaysBounded) {
    // With collectSeen off the row is kept as traffic, but its hex id is not remembered.
    EXPECT_EQ(readOne(airlinerRow()).size(), 1u);
    EXPECT_TRUE(trafficReader.seenHexIds.empty());
    trafficReader.collectSeen = true;
    json rows = json::object();
    // Ten rows more than the limit force the sets to give up entries while one call is running.
    for (std::size_t i = 0; i < seenSetLimit + 10; ++i) {
        json row = airlinerRow();
        // The JSON object is read in the order of its keys. For hex ids of equal length that is
        // also the order of the numbers, so the row with the highest i comes last.
        row[0] = fmt::format("{:x}", 0x100000 + i);
        row[13] = fmt::format("CS{}", i);
        rows[row[0].get<std::string>()] = row;
    }
    read(rows);
    EXPECT_LE(trafficReader.seenHexIds.size(), seenSetLimit);
    EXPECT_LE(trafficReader.seenCallsigns.size(), seenSetLimit);
    // The last row read must still be in the set, so the limit may not be kept by refusing new
    // entries.
    EXPECT_TRUE(trafficReader.seenHexIds.contains(0x100000 + seenSetLimit + 9));
    // Taking the traffic hands the collected entries to the parking side, empties the reader's
    // sets and ends the collection.
    gf_takeSeenLiveTraffic();
    EXPECT_FALSE(trafficReader.collectSeen);
    EXPECT_TRUE(seenLiveHexids.contains(0x100000 + seenSetLimit + 9));
    EXPECT_TRUE(seenLiveCallsigns.contains(fmt::format("CS{}", seenSetLimit + 9)));
    EXPECT_TRUE(trafficReader.seenHexIds.empty());
    EXPECT_TRUE(trafficReader.seenCallsigns.empty());
}

TEST_F(TrafficRowsTest, TheQueryBoxFollowsTheUserAndTheRadius) {
    gf_setUserAircraftPosition({{0.0005, 0.01}, 0});
    gf_updateQueryBox();
    EXPECT_EQ(trafficReader.liveBox.top, 52.44); // the unset position leaves the box
    gf_setUserAircraftPosition({userPos, 0});
    gf_updateQueryBox();
    // 40 nm are 74.08 km, and at 111.2 km to a degree that is about 0.666 degrees to the north and
    // to the south.
    EXPECT_NEAR(trafficReader.liveBox.top, userPos.lat + 40 * 1.852 / 111.2, 1e-12);
    EXPECT_NEAR(trafficReader.liveBox.bottom, userPos.lat - 40 * 1.852 / 111.2, 1e-12);
    // To the sides the box reaches about 1.04 degrees, more than to the north, because a degree of
    // longitude is shorter at this latitude.
    EXPECT_NEAR(trafficReader.liveBox.left, 7.522, 0.01);
    EXPECT_NEAR(trafficReader.liveBox.right, 9.602, 0.01);
    // 0.0001 degrees are about 11 m, too little to compute the box again.
    gf_setUserAircraftPosition({{userPos.lat + 0.0001, userPos.lon}, 0});
    gf_updateQueryBox();
    EXPECT_EQ(trafficReader.lastBoxCentre.lat, userPos.lat); // too small a move
    // A new radius updates the box even after so small a move, and the new box uses the current
    // position, hence the 0.0001 in the expected top.
    trafficRadiusNm = 10;
    gf_updateQueryBox();
    EXPECT_NEAR(trafficReader.liveBox.top, userPos.lat + 0.0001 + 10 * 1.852 / 111.2, 1e-12);
    // The radius is global, and later tests count on 40 nm.
    trafficRadiusNm = 40;
}

// One second is 100 ticks, and the batch median is due at 500 + 30 * 100 = 3500. In the first case
// the median is 1001.0, so 1000.0 is due at 3400, and 1002.55 lies 1.5 s later in steps of 0.1 s,
// at 3650. Reports without a time do not count for the median: in the second case it is 1001.04,
// not 1000.0.
TEST(DueTicks, EveryReportIsDueAtItsPlaceAroundTheBatchMedian) {
    struct Case {
        std::vector<double> times;
        std::vector<std::int32_t> due;
    };
    const Case cases[] = {
        {{1000.0, 1001.0, 1002.55}, {3400, 3500, 3650}},             // 0.1 s resolution
        {{1000.0, 0, 1001.04}, {3400, 3500, 3500}},                  // no time: the base
        {{1000.0, 1000.0, 1001.0, 1001.0}, {3400, 3400, 3500, 3500}}, // the upper middle
        {{1724517659.5, 1724517608, 1}, {8650, 3500, 3500 - 30000}},  // clamped to 300 s
        {{1.0e300, 5, 5}, {3500 + 30000, 3500, 3500}},
    };
    for (const Case& c : cases) {
        std::vector<TrafficRecord> batch(c.times.size());
        for (std::size_t i = 0; i < batch.size(); ++i)
            batch[i].reportTime = c.times[i];
        gf_stampDueTicks(batch, 30, 500);
        std::vector<std::int32_t> due;
        for (const TrafficRecord& r : batch)
            due.push_back(r.sample.dueTick);
        // Due ticks are compared in the order of the batch, so stamping may not leave the records
        // sorted by time.
        EXPECT_EQ(due, c.due);
    }
}

// A hand-over must give the records away and still leave a batch with room for at least 384, so
// that filling the next one need not allocate at once.
TEST(HandOver, AnEmptyBatchClearsTheDataTimeAndTheBatchKeepsItsRoom) {
    test::ProgramSandbox box;
    trafficReader.dataTime = 5;
    trafficReader.handOverBatch(30);
    EXPECT_EQ(trafficReader.dataTime.load(), 0);
    const std::size_t room = trafficReader.batch.capacity();
    EXPECT_GE(room, 384u);
    // Batches wait for the main loop to run, so without this the slot would stay empty.
    gf_setMainLoopRunning(true);
    trafficReader.batch.resize(3);
    trafficReader.handOverBatch(30);
    EXPECT_TRUE(trafficReader.batch.empty());
    EXPECT_GE(trafficReader.batch.capacity(), 384u);
    // The slot is shared between the reader and the main loop, so it is read under its mutex here
    // too.
    const std::lock_guard lock(trafficHandOverMutex);
    EXPECT_EQ(trafficSlot.size(), 3u);
}

} // namespace
} // namespace kiv
