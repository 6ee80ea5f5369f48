#include "airfields/parking/park_airport.hpp"
#include "core/main_loop_state.hpp"
#include "rt_fixture.hpp"
#include "traffic/realtraffic/traffic_handover.hpp"
#include "traffic/realtraffic/traffic_line.hpp"
#include "shared/main_window.hpp"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>

namespace kiv {
namespace {

using nlohmann::json;
using test::ReaderThread;
using test::waitFor;

constexpr LatLon userPos{50.0379, 8.5622};
constexpr LatLon eddf{50.0333, 8.5706};

// Around the user at EDDF: one airliner in the air, one taxiing at EDDF, one on the ground
// 15 nm away, a glider, and a flight far outside the query box.
json eddfScenario() {
    json scenario = test::rtScenario();
    scenario["flights"] = json::array({
        test::rtFlight("3c6444", "DLH4AB", "A320", {{-120, 50.10, 8.70, 5000, 250}, {600, 50.10, 7.90, 9000, 250}}),
        test::rtFlight("3c6445", "DLH12", "A321", {{-120, 50.035, 8.57, 0, 12}, {600, 50.036, 8.58, 0, 12}}),
        test::rtFlight("3c6446", "DLH99", "A319", {{-120, 50.20, 8.90, 0, 20}, {600, 50.20, 8.90, 0, 20}}),
        test::rtFlight("3c6447", "DGLID", "GLID", {{-120, 50.00, 8.40, 3000, 60}, {600, 50.00, 8.30, 3000, 60}}),
        test::rtFlight("3c6448", "BAW1", "B77W", {{-120, 55.00, 8.50, 30000, 450}, {600, 55.00, 8.0, 30000, 450}}),
    });
    return scenario;
}

class TrafficReaderTest : public test::RtFixture {
protected:
    TrafficReaderTest() {
        gf_setUserAircraftPosition({userPos, 300});
        gf_updateQueryBox();
        {
            const std::lock_guard lock(trafficReader.boxMutex);
            trafficReader.referencePos = userPos;
        }
        gf_setParkAirport("EDDF", eddf, 364);
        mainLoopPassCount = 1000;
        gf_setMainLoopRunning(false);
        trafficSlot.clear();
        gf_setTrafficIntake([this](const TrafficRecord& record) {
            const std::lock_guard lock(mutex_);
            history_.push_back(record);
        });
    }
    ~TrafficReaderTest() override { gf_setTrafficIntake({}); }

    std::vector<TrafficRecord> history() {
        const std::lock_guard lock(mutex_);
        return history_;
    }
    static std::vector<TrafficRecord> slot() {
        const std::lock_guard lock(trafficHandOverMutex);
        return trafficSlot;
    }

    std::mutex mutex_;
    std::vector<TrafficRecord> history_;
};

TEST_F(TrafficReaderTest, HistoryThenLiveBatchesAreHandedOverWithTheirDueTicks) {
    openSession(eddfScenario());
    ReaderThread reader(trafficReader, gf_trafficReader);
    ASSERT_TRUE(gf_waitForHistoryHandOver(std::chrono::seconds(10)));
    // Five snapshots, oldest first, each with the airliner and the aircraft taxiing at EDDF.
    std::vector<std::pair<std::uint32_t, std::int32_t>> handed;
    for (const TrafficRecord& record : history())
        handed.emplace_back(record.hexId, record.sample.dueTick);
    const std::vector<std::pair<std::uint32_t, std::int32_t>> expected = {
        {0x3c6444, 1000}, {0x3c6445, 1000}, {0x3c6444, 1600}, {0x3c6445, 1600}, {0x3c6444, 2200},
        {0x3c6445, 2200}, {0x3c6444, 2800}, {0x3c6445, 2800}, {0x3c6444, 3400}, {0x3c6445, 3400}};
    EXPECT_EQ(handed, expected);

    // Live batches wait until the main loop runs.
    ASSERT_TRUE(waitFor([this] { return standin().formsOf("traffic").size() >= 2; }));
    EXPECT_TRUE(slot().empty());
    EXPECT_EQ(trafficReader.liveCount.load(), 2);
    gf_setMainLoopRunning(true);
    ASSERT_TRUE(waitFor([] { return !slot().empty(); }));
    const std::vector<TrafficRecord> live = slot();
    ASSERT_EQ(live.size(), 2u);
    const TrafficRecord& airliner = live[0];
    EXPECT_EQ(airliner.hexId, 0x3c6444u);
    EXPECT_EQ(airliner.callsign, "DLH4AB");
    EXPECT_EQ(airliner.type, "A320");
    EXPECT_EQ(airliner.origin, "EDDF");
    EXPECT_EQ(airliner.destination, "EGLL");
    EXPECT_TRUE(airliner.sample.airborne);
    EXPECT_NEAR(airliner.sample.altitude, 5700, 100);
    EXPECT_NEAR(airliner.sample.airspeed, 250, 1);
    EXPECT_EQ(airliner.sample.track, 270);
    EXPECT_EQ(airliner.sample.dueTick, 4000);
    const TrafficRecord& taxiing = live[1];
    EXPECT_EQ(taxiing.hexId, 0x3c6445u);
    EXPECT_FALSE(taxiing.sample.airborne);
    EXPECT_EQ(taxiing.sample.altitude, 0);
    EXPECT_NEAR(taxiing.sample.airspeed, 12, 0.01);
    EXPECT_NEAR(trafficReader.dataTime.load(), live[0].reportTime, 1e-6);

    // While the slot is taken, newer batches are dropped.
    const std::size_t asked = standin().formsOf("traffic").size();
    ASSERT_TRUE(waitFor([&] { return standin().formsOf("traffic").size() >= asked + 2; }));
    EXPECT_EQ(slot().front().reportTime, airliner.reportTime);

    reader.stop();
    EXPECT_FALSE(test::logMentions("RT API"));
    EXPECT_FALSE(readerError);
    EXPECT_FALSE(weatherReader.stopRequested);

    // The forms: the history asks for 5 snapshots 6 s apart; every request for the box.
    const auto forms = standin().formsOf("history");
    ASSERT_EQ(forms.size(), 1u);
    EXPECT_EQ(forms[0].at("buffercount"), "5");
    EXPECT_EQ(forms[0].at("buffertime"), "6");
    EXPECT_EQ(forms[0].at("top"), "50.70");
    EXPECT_EQ(forms[0].at("bottom"), "49.37");
    EXPECT_EQ(forms[0].at("toffset"), "0");
}

// Once the main loop owns the live list, history the reader has not yet handed in is
// dropped instead of being written into that list from the reader's thread.
// The history reply of the session start begins the collection of the traffic seen, which
// the first parking calculation takes.
TEST_F(TrafficReaderTest, TheHistoryReplyStartsCollectingTheTrafficSeen) {
    openSession(eddfScenario());
    trafficReader.collectSeen = false;
    {
        const std::lock_guard lock(trafficReader.seenMutex);
        trafficReader.seenCallsigns.clear();
    }
    int status = 0;
    ASSERT_TRUE(trafficReader.buffer(status));
    EXPECT_TRUE(trafficReader.collectSeen);
    const std::lock_guard lock(trafficReader.seenMutex);
    EXPECT_TRUE(trafficReader.seenCallsigns.contains("DLH4AB"));
}

TEST_F(TrafficReaderTest, HistoryAfterTheMainLoopStartedIsDropped) {
    gf_setMainLoopStarted(true);
    openSession(eddfScenario());
    ReaderThread reader(trafficReader, gf_trafficReader);
    ASSERT_TRUE(gf_waitForHistoryHandOver(std::chrono::seconds(10)));
    EXPECT_TRUE(history().empty());
    gf_setMainLoopStarted(false);
}

TEST_F(TrafficReaderTest, WithoutSessionTheReaderEndsAtOnce) {
    serve(eddfScenario());
    ReaderThread reader(trafficReader, gf_trafficReader);
    ASSERT_TRUE(waitFor([&] { return reader.ended(); }));
    EXPECT_TRUE(trafficReader.historyHandedOver);
    EXPECT_TRUE(test::logMentions("===> Traffic RT API error: 0"));
    EXPECT_TRUE(weatherReader.stopRequested);
    EXPECT_TRUE(readerError);
    EXPECT_EQ(mainWindow.trafficLight.load(), 3);
    EXPECT_TRUE(standin().requests().empty());
}

TEST_F(TrafficReaderTest, EachFaultIsSurvivedOrEndsTheReaderWithItsLine) {
    struct Case {
        json fault;
        bool ends;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {{{"request", "traffic"}, {"number", 2}, {"status", 406}, {"message", "busy"}}, false, {"===> curl traffic msg busy"}},
        {{{"request", "traffic"}, {"number", 2}, {"body", "<html>"}}, false, {"===> receive: [json.exception.parse_error"}},
        {{{"request", "traffic"}, {"number", 2}, {"empty", true}}, false, {"===> traffic receive: empty content"}},
        {{{"request", "traffic"}, {"number", 2}, {"stall_s", 3}}, false, {" curl traffic code_t: Timeout was reached"}},
        {{{"request", "traffic"}, {"number", 2}, {"body", "{\"status\":200,\"data\":[1]}"}}, false, {"===> receive: "}},
        {{{"request", "history"}, {"status", 406}, {"message", "later"}}, false, {"===>  buffer traffic msg later", "===> buffer failed 406"}},
        {{{"request", "history"}, {"body", "{"}}, false, {"===> buffer: [json.exception.parse_error"}},
        // Valid JSON of 30 MB, within the size limit of a traffic reply: more values than a
        // reply may hold, reported as a reply that cannot be read.
        {{{"request", "traffic"}, {"number", 2}, {"zeros_mb", 30}}, false, {"===> receive: the reply holds more than 500000 values"}},
        {{{"request", "history"}, {"zeros_mb", 30}}, false, {"===> buffer: the reply holds more than 500000 values", "===> buffer failed 0"}},
        {{{"request", "traffic"}, {"number", 2}, {"status", 400}}, true, {"===> Traffic RT API: parameter fault"}},
        {{{"request", "traffic"}, {"number", 2}, {"status", 403}}, true, {"===> Traffic RT API: No data for this license type"}},
        {{{"request", "traffic"}, {"number", 2}, {"status", 402}}, true, {"===> Traffic RT API error: 402"}},
        {{{"request", "traffic"}, {"number", 2}, {"body", "{\"status\":\"ok\"}"}}, true, {"===> Traffic RT API error: 100"}},
        {{{"request", "traffic"}, {"number", 2}, {"status", 500}}, true, {"===> Traffic RT API error: 500"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault.dump());
        trafficReader.stopRequested = false;
        weatherReader.stopRequested = false;
        readerError = false;
        json scenario = eddfScenario();
        scenario["faults"] = json::array({c.fault});
        openSession(scenario);
        const test::RealRequestTimeLimit limit(c.fault.contains("zeros_mb"));
        ReaderThread reader(trafficReader, gf_trafficReader);
        if (c.ends) {
            ASSERT_TRUE(waitFor([&] { return reader.ended(); }));
            EXPECT_TRUE(weatherReader.stopRequested);
            EXPECT_TRUE(readerError);
            EXPECT_TRUE(test::logMentions("The Traffic Reader has stopped with an error"));
        } else {
            // The reader goes on: two more live requests after the fault.
            ASSERT_TRUE(waitFor([&] { return standin().formsOf("traffic").size() >= 4; }));
            EXPECT_FALSE(reader.ended());
            EXPECT_FALSE(readerError);
        }
        for (const std::string& line : c.lines)
            EXPECT_TRUE(test::logMentions(line)) << line;
        reader.stop();
    }
}

TEST_F(TrafficReaderTest, ThePaceHasAFloorAndACeilingAndAStopEndsAPause) {
    json scenario = eddfScenario();
    scenario["auth"]["rrl"] = 0;
    openSession(scenario);
    {
        ReaderThread reader(trafficReader, gf_trafficReader);
        std::this_thread::sleep_for(std::chrono::milliseconds(1600));
        reader.stop();
    }
    // At least 250 ms between requests: the history request and at most 6 live ones.
    EXPECT_LE(standin().formsOf("traffic").size(), 6u);
    EXPECT_GE(standin().formsOf("traffic").size(), 3u);

    trafficReader.stopRequested = false;
    scenario["auth"]["rrl"] = 3600000;
    openSession(scenario);
    ReaderThread reader(trafficReader, gf_trafficReader);
    ASSERT_TRUE(waitFor([] { return test::logMentions("RT API asks for a pause of 3600000 ms, 600000 ms taken"); }));
    const auto asked = std::chrono::steady_clock::now();
    reader.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(1));
    EXPECT_EQ(trafficReader.rrl.load(), 600000);
}

// The session start's wait for the history ends as soon as it gives up (on an exit
// request), long before its limit; without a reason to give up it waits the limit out.
TEST(HistoryHandOverWait, EndsWhenTheWaiterGivesUp) {
    static std::atomic<int> asked{0};
    asked = 0;
    const test::WatchedClock clock;
    trafficReader.historyHandedOver = false;
    EXPECT_FALSE(gf_waitForHistoryHandOver(std::chrono::seconds(20), [] { return ++asked > 5; }));
    EXPECT_LT(clock.slept(), std::chrono::seconds(1));
    EXPECT_FALSE(gf_waitForHistoryHandOver(std::chrono::seconds(20)));
    EXPECT_GE(clock.slept(), std::chrono::seconds(20));
}

} // namespace
} // namespace kiv

namespace kiv {
namespace {

// The demo's scenario keeps traffic departing, arriving and overflying around its user.
TEST_F(TrafficReaderTest, TheDemoScenarioHasTrafficAroundTheDemoUser) {
    std::ifstream in(std::filesystem::path(SKYVANE_SOURCE_DIR) / "scripts" / "demo-realtraffic.json");
    ASSERT_TRUE(in);
    const json scenario = json::parse(in);
    useKey(scenario.at("auth").at("license").get<std::string>());
    openSession(scenario);
    gf_setMainLoopRunning(true);
    ReaderThread reader(trafficReader, gf_trafficReader);
    ASSERT_TRUE(waitFor([] { return !slot().empty(); }));
    std::size_t airborne = 0, onGround = 0;
    for (const TrafficRecord& record : slot())
        ++(record.sample.airborne ? airborne : onGround);
    EXPECT_GE(airborne, 3u);
    EXPECT_GE(onGround, 1u);
    EXPECT_GE(history().size(), 15u);
}

} // namespace
} // namespace kiv
