#include "aircraftdata/dbase.hpp"
#include "airfields/parking/park_airport.hpp"
#include "core/exceptions.hpp"
#include "core/parameters/parameter_table.hpp"
#include "rt_fixture.hpp"
#include "support/dbase_writer.hpp"
#include "platform/clock.hpp"
#include "traffic/realtraffic/parked_traffic.hpp"

#include <limits>
#include <optional>
#include <set>
#include <string>
#include <utility>

namespace kiv {
namespace {

using nlohmann::json;

constexpr LatLon egll{51.4700, -0.4543};
// 25 minutes into a half-hour slot: the stand-in reports from here, and "now" is here.
constexpr std::int64_t scenarioStart_s = 1'725'116'400 + 1500;

json parked(const std::string& hex, const std::string& stand, const std::string& type, const std::string& registration,
            const std::string& callsign, double ageSeconds, double latOffset = 0) {
    return {{"hex", hex},   {"lat", egll.lat + 0.01 + latOffset}, {"lon", egll.lon}, {"stand", stand},
            {"type", type}, {"registration", registration},      {"callsign", callsign}, {"age_s", ageSeconds}};
}

// Parked aircraft at EGLL, and failures of the later parked requests in turn.
json egllScenario() {
    json scenario = test::rtScenario();
    scenario["start_epoch"] = scenarioStart_s;
    scenario["parked"] = json::array({
        parked("400001", "EGLL_1", "A320", "G-EUYA", "BAW1", 600),
        parked("400002", "EGLL_1", "A320", "G-EZTA", "EZY2", 4000),        // same stand, older
        parked("400003", "EGLL_2", "A380", "null", ".BAW9", 1200),         // A380 is the A388
        parked("400004", "EGLL_3", "B747", "N1", "XYZ1", 600),             // B744: no type of the data base
        parked("400005", "EGLL_4", "ZZZZ", "", "G-XLEA", 1800),            // the callsign is a known registration
        parked("400006", "EGLL_5", "A320", "D-AIZA", "DLH5", 90000),       // 25 hours ago
        parked("400007", "EGLL_6", "A320", "D-AIZB", "DLH6", 3 * 3600),
        parked("400008", "EGLL_7", "A320", "G-EZTB", "EZY8", 600),         // the user's reserved stand
        parked("400009", "EGLL_8", "B738", "EI-DWA", "BAW1", 7200),        // same callsign, older
        parked("40000a", "EGLL_9", "B738", "EI-DWB", "RYR1", -600),        // reported in the future
        parked("40000b", "EGLL_10", "EC35", "D-HDEF", "DHDEF", 600),       // a helicopter
        parked("002710", "EGLL_11", "A320", "G-EUYB", "BAW11", 600),       // hex id 10000
        parked("40000c", "EGLL_12", "A320", "G-EUYC", "BAW12", 600, 1.0),  // outside the 3 nm box
    });
    scenario["faults"] = json::array({
        {{"request", "parked"}, {"number", 4}, {"status", 500}},
        {{"request", "parked"}, {"number", 5}, {"stall_s", 3}},
        {{"request", "parked"}, {"number", 6}, {"body", "<html>"}},
        {{"request", "parked"}, {"number", 7}, {"empty", true}},
        {{"request", "parked"}, {"number", 8}, {"status", 401}},
        {{"request", "parked"}, {"number", 9}, {"zeros_mb", 30}},
        {{"request", "parked"}, {"number", 10}, {"zeros_mb", test::zerosBeyondTheValueBound_mb()}},
        {{"request", "parked"}, {"number", 11}, {"status", 400}},
        {{"request", "parked"}, {"number", 12}, {"status", 403}},
    });
    return scenario;
}

class ParkedTrafficTest : public test::RtFixture {
protected:
    ParkedTrafficTest() {
        platform::setClock(&clock_);
        box_.writeFile("dbase.xml", test::dbaseXml(test::demoDbase()));
        DbaseTables tables;
        gf_readDbaseFile("dbase.xml", tables);
        gf_installDbaseTables(std::move(tables));
        gf_setParkAirport("EGLL", egll, 83);
        HELICOPTERS.current = true;
        MAX_FIT.current = 47;
        RT_PARKTRAFFIC_ONLY.current = false;
        const std::lock_guard lock(parkAirportMutex);
        reservedStand = "EGLL_7";
    }
    ~ParkedTrafficTest() override { platform::setClock(nullptr); }

    static std::vector<std::string> result() {
        std::vector<std::string> lines;
        for (const ParkedTrafficRecord& r : trafficReader.parkedTraffic)
            lines.push_back(r.stand + " " + r.airline + " " + r.type + " " + r.registration + " " + r.callsign + " " +
                            std::to_string(r.age));
        return lines;
    }

    platform::ManualClock clock_{std::chrono::system_clock::time_point(std::chrono::seconds(scenarioStart_s))};
};

TEST_F(ParkedTrafficTest, TheParkedAircraftYoungestFirstOnePerStandAndCallsign) {
    openSession(egllScenario());
    HELICOPTERS.current = false;
    ASSERT_TRUE(test::readParkedTraffic());
    const std::vector<std::string> expected = {
        "EGLL_1 BAW A320 G-EUYA BAW1 0",   "EGLL_2  A388  BAW9 0", "EGLL_9 RYR B738 EI-DWB RYR1 0",
        "EGLL_4 BAW A388 G-XLEA G-XLEA 1", "EGLL_6 DLH A320 D-AIZB DLH6 6", "EGLL_5 DLH A320 D-AIZA DLH5 47"};
    EXPECT_EQ(result(), expected);
    EXPECT_EQ(trafficReader.parkedTraffic[0].hexId, 0x400001u);
    EXPECT_NEAR(trafficReader.parkedTraffic[0].latitude, egll.lat + 0.01, 1e-9);

    // The box is 3 nm around the park airport.
    const json form = standin().formsOf("parked").at(0);
    EXPECT_EQ(form.at("top"), "51.52");
    EXPECT_EQ(form.at("bottom"), "51.42");
    EXPECT_EQ(form.at("left"), "-0.53");
    EXPECT_EQ(form.at("right"), "-0.37");

    // The age limit, and none with RT_PARKTRAFFIC_ONLY.
    MAX_FIT.current = 5;
    ASSERT_TRUE(test::readParkedTraffic());
    EXPECT_EQ(result().size(), 4u);
    RT_PARKTRAFFIC_ONLY.current = true;
    ASSERT_TRUE(test::readParkedTraffic());
    EXPECT_EQ(result(), expected);
}

// The reply is parsed and its rows read on the request's thread: a row's line is logged
// before the main loop takes the reply. The user's choices and the stands are applied as
// they are when the main loop takes it.
TEST_F(ParkedTrafficTest, TheRowsAreReadOffTheMainLoopAndChosenWhenTaken) {
    json scenario = egllScenario();
    scenario["parked"].push_back(parked("40000d", "EGLL_13", "A320", "G-EUYD", "BAW13", 1e19)); // no time
    openSession(scenario);
    gf_startParkedTraffic();
    ASSERT_TRUE(test::waitFor(
        [] { return test::logMentions("===> processParkedTrafficLine: the report time is out of range"); }));
    // Meanwhile the user reserves another stand and leaves out the helicopters.
    {
        const std::lock_guard lock(parkAirportMutex);
        reservedStand = "EGLL_1";
    }
    HELICOPTERS.current = false;
    std::optional<bool> read;
    ASSERT_TRUE(test::waitFor([&] { return (read = gf_takeParkedTraffic()).has_value(); }));
    EXPECT_TRUE(*read);
    std::set<std::string> stands;
    for (const ParkedTrafficRecord& r : trafficReader.parkedTraffic) stands.insert(r.stand);
    // EGLL_8 is BAW1 too, older than BAW1 on EGLL_1: it stays now that EGLL_1 is reserved.
    EXPECT_EQ(stands, (std::set<std::string>{"EGLL_2", "EGLL_4", "EGLL_5", "EGLL_6", "EGLL_7", "EGLL_8", "EGLL_9"}));
}

TEST_F(ParkedTrafficTest, AFailedRequestKeepsThePreviousList) {
    openSession(egllScenario());
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(test::readParkedTraffic());
    const std::vector<std::string> before = result();
    ASSERT_EQ(before.size(), 7u);
    const std::pair<const char*, bool> failures[] = {
        {"===> RT parkedtraffic error status: 500", false},
        {" curl parkedtraffic code_pt: Timeout was reached", false},
        {"===> parkedtraffic: [json.exception.parse_error", false},
        {"===> parkedtraffic: [json.exception.parse_error", false},
        {"===> RT Parked traffic: re-authentication to RT API is needed SKVN_P3D", false},
        // Valid JSON of 30 MB fails the transfer; under the size limit, more values than a
        // reply may hold fail as an unreadable reply.
        {" curl parkedtraffic code_pt: Failed writing received data", true},
        {"===> parkedtraffic: the reply holds more than 500000 values", true},
    };
    for (const auto& [logged, largeReply] : failures) {
        SCOPED_TRACE(logged);
        box_.markLog();
        const test::RealRequestTimeLimit limit(largeReply);
        EXPECT_FALSE(test::readParkedTraffic());
        EXPECT_TRUE(test::logMentions(logged));
        EXPECT_EQ(result(), before);
    }
    for (const char* thrown : {"sys error 400: RT API parameter fault", "sys error 403: No data for this license type"}) {
        try {
            test::readParkedTraffic();
            ADD_FAILURE() << "no exception";
        } catch (const SysErrorException& e) {
            EXPECT_EQ(std::string(e.what()), thrown);
        }
        EXPECT_EQ(result(), before);
    }
    trafficReader.guid.clear();
    EXPECT_FALSE(test::readParkedTraffic());
    EXPECT_EQ(result(), before);
}

TEST(ParkedAge, WholeHalfHourSlotsFromTheReportToNowUpToTheOldest) {
    constexpr std::int64_t midnight = 1'725'148'800; // Sun Sep 01 00:00:00 2024
    constexpr std::int64_t minute = 60;
    struct Case {
        std::int64_t now;
        std::int64_t report;
        std::int32_t age;
    };
    const Case cases[] = {
        {midnight + 10 * minute, midnight - 15 * minute, 1},       // 23:45 read at 00:10: the next slot
        {midnight + 29 * minute, midnight + 1 * minute, 0},        // within one slot
        {midnight + 31 * minute, midnight + 29 * minute, 1},       // two minutes, across a slot's end
        {midnight, midnight + 15 * minute, 0},                     // from the future
        {midnight + 1445 * minute, midnight + 20 * minute, 47},    // 00:20 read at 00:05 a day later: the oldest
        {midnight + 23 * 60 * minute, midnight, 46},
        {midnight, midnight - 40 * 1440 * minute, 47},
        {midnight, std::numeric_limits<std::int64_t>::min(), 47},  // the earliest time: no overflow
        {midnight, std::numeric_limits<std::int64_t>::max(), 0},
        {-1, -1801, 1},                                            // before 1970, slots counted down
    };
    for (const Case& c : cases) EXPECT_EQ(gf_parkedAge(c.now, c.report), c.age) << c.now << " " << c.report;
}

} // namespace
} // namespace kiv
