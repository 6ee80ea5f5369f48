// Every reply of the service kept in the real data folder, read by the readers over HTTP
// from the stand-in, which serves the file as it is.

#include "aircraftdata/dbase.hpp"
#include "airfields/parking/park_airport.hpp"
#include "core/main_loop_state.hpp"
#include "rt_fixture.hpp"
#include "support/dbase_writer.hpp"
#include "traffic/realtraffic/parked_traffic.hpp"
#include "traffic/realtraffic/traffic_handover.hpp"
#include "shared/main_window.hpp"

#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

#include <fmt/format.h>

namespace kiv {
namespace {

using nlohmann::json;
using test::ReaderThread;
using test::waitFor;

// Starting place of the fixture: the user's aircraft, the reader's reference position and the park
// airport are put here unless a test moves them.
constexpr LatLon eddl{51.2895, 6.7668};

// The two subfolders are tried in the order given, so a name present in both is taken from the
// captured replies. A name found in neither raises an exception, which fails the test with the
// file's name instead of serving an empty body.
std::string realReply(const std::string& name) {
    const std::filesystem::path folder = test::realDataFolder() / "realtraffic";
    for (const char* sub : {"livetraffic_captured", "doc_examples"}) {
        std::ifstream in(folder / sub / name);
        if (in) {
            std::ostringstream text;
            text << in.rdbuf();
            return text.str();
        }
    }
    throw std::runtime_error("no real reply " + name);
}

// A scenario whose answers of one kind are the file, every time.
json servingReply(const std::string& kind, const std::string& name) {
    json scenario = test::rtScenario();
    // The braces nest three deep: the array, the single object in it, and that object's key and
    // value pairs. The ordinary scenario stays beneath, so requests of other kinds, such as the
    // authentication in openSession, keep their usual answers.
    scenario["faults"] = json::array({{{"request", kind}, {"count", 0}, {"body", realReply(name)}}});
    return scenario;
}

class RealRepliesTest : public test::RtFixture {
protected:
    void SetUp() override { SKYVANE_REQUIRE_REALDATA(); }

    RealRepliesTest() {
        gf_setUserAircraftPosition({eddl, 150});
        {
            // The reader's thread works on the same object, so the reference position is written
            // under its mutex.
            const std::lock_guard lock(trafficReader.boxMutex);
            trafficReader.referencePos = eddl;
        }
        gf_setParkAirport("EDDL", eddl, 147);
        // Due ticks are counted from this pass count at 100 ticks a second: a record due in 30 s
        // is expected at 200 + 3000 = 3200. The literal 200 in the tests below has to follow a
        // change here.
        mainLoopPassCount = 200;
        // Records arrive on the reader's thread while the test body runs on another, hence the
        // lock around history_.
        gf_setTrafficIntake([this](const TrafficRecord& record) {
            const std::lock_guard lock(mutex_);
            history_.push_back(record);
        });
    }
    // The intake holds this, so it is taken back in the destructor body, which runs before
    // history_ and mutex_ are destroyed.
    ~RealRepliesTest() override { gf_setTrafficIntake({}); }

    // The first live batch of the reply, or nothing when the reply gave none.
    std::vector<TrafficRecord> firstLiveBatch(const std::string& name) {
        {
            // The slot outlives a single reply. A batch left over from an earlier one would pass
            // for the new one, which matters most where an empty batch is expected.
            const std::lock_guard lock(trafficHandOverMutex);
            trafficSlot.clear();
        }
        openSession(servingReply("traffic", name));
        gf_setMainLoopRunning(true);
        ReaderThread reader(trafficReader, gf_trafficReader);
        // A second request shows that the reader is through with the first reply; looking earlier
        // could find the slot not yet filled.
        waitFor([this] { return standin().formsOf("traffic").size() >= 2; });
        // Declared after the reader on purpose: locals are destroyed in reverse order, so the
        // mutex is free again before the reader's destructor joins a thread that may be waiting
        // for it. The returned copy is made while the lock is still held.
        const std::lock_guard lock(trafficHandOverMutex);
        return trafficSlot;
    }

    std::mutex mutex_;
    std::vector<TrafficRecord> history_;
};

TEST_F(RealRepliesTest, ALiveReplyWithNullItemsStringSquawksAndWholeSecondTimes) {
    const std::vector<TrafficRecord> batch = firstLiveBatch("Traffic__746213911.74435.json");
    std::vector<std::string> hexIds;
    for (const TrafficRecord& r : batch)
        hexIds.push_back(fmt::format("{:06x}", r.hexId));
    // Gliders (ASW20) and ground traffic away from EDDL are left out.
    const std::vector<std::string> expected = {"3986e0", "3d0972", "3d1543", "3d18a1", "3d2a5c", "3d37cd", "3e5e47",
                                               "3ffa97", "4008f2", "48c122", "4ba8c3", "4ba976", "4bb84d", "896456"};
    EXPECT_EQ(hexIds, expected);
    EXPECT_EQ(trafficReader.liveCount.load(), 14);
    // The indexes follow the list above: 10 is 4ba8c3 and 13 is 896456. A due tick may be
    // negative: here 3200 - 5100 = -1900, which is 21 s before the current pass count of 200.
    const TrafficRecord& wholeSecond = batch[10];
    EXPECT_EQ(wholeSecond.reportTime, 1724517608.0);
    EXPECT_FALSE(wholeSecond.sample.airborne);
    // The median report (1724517659.05) is due in 30 s; this one 51 s earlier.
    EXPECT_EQ(wholeSecond.sample.dueTick, 3000 + 200 - 5100);
    EXPECT_EQ(batch[13].type, "A388");
    EXPECT_EQ(batch[13].sample.altitude, 25825);
    EXPECT_EQ(batch[13].callsign, "UAE31V");
    EXPECT_NE(trafficReader.dataTime.load(), 0);
}

TEST_F(RealRepliesTest, OlderRepliesWithoutDataGiveEmptyBatches) {
    for (const char* name : {"Traffic_Response_2023__725578599.580375.json", "traffic_2024__742250820.109163.json"}) {
        SCOPED_TRACE(name);
        // A value other than 0, so that the 0 expected below proves the reader has reset it.
        trafficReader.dataTime = 12345;
        // The ReaderThread of the previous pass left this flag set when it stopped, and the
        // fixture's constructor clears it just once per test. Left set, it would tell the new
        // reader to stop at once.
        trafficReader.stopRequested = false;
        EXPECT_TRUE(firstLiveBatch(name).empty());
        EXPECT_EQ(trafficReader.liveCount.load(), 0);
        EXPECT_EQ(trafficReader.dataTime.load(), 0);
        EXPECT_FALSE(test::logMentions("RT API"));
    }
}

TEST_F(RealRepliesTest, TheDocumentedLiveReplyTakesTheAdsbHeading) {
    const LatLon cairns{-16.8858, 145.7555};
    // Both places set by the fixture's constructor have to move, the user's aircraft and the
    // reference position; otherwise the reader would go on looking around EDDL.
    gf_setUserAircraftPosition({cairns, 150});
    {
        const std::lock_guard lock(trafficReader.boxMutex);
        trafficReader.referencePos = cairns;
    }
    const std::vector<TrafficRecord> batch = firstLiveBatch("v5_traffic_obtaining_traffic.json");
    // Fatal on purpose, because the lines below index both records.
    ASSERT_EQ(batch.size(), 2u);
    EXPECT_TRUE(batch[0].sample.adsbHeading);
    // Samples hold angles in radians while the reply has degrees: 100.46 degrees become about
    // 1.7534.
    EXPECT_NEAR(*batch[0].sample.heading, 100.46 * degreesToRadians, 1e-9);
    EXPECT_NEAR(*batch[0].sample.bank, -7.38 * degreesToRadians, 1e-9);
    EXPECT_EQ(batch[1].callsign, "QFA1926");
}

TEST_F(RealRepliesTest, ABufferedReplyGivesFourHistoryBatchesAndAnEmptyOne) {
    json scenario = servingReply("history", "Traffic_buffered__746214863.95976.json");
    openSession(scenario);
    trafficReader.dataTime = 12345;
    ReaderThread reader(trafficReader, gf_trafficReader);
    ASSERT_TRUE(waitFor([] { return trafficReader.historyHandedOver.load(); }));
    // Joined before mutex_ is taken: the intake needs that mutex on the reader's thread, so
    // joining while holding it could block for good. After the join history_ no longer grows.
    reader.stop();
    const std::lock_guard lock(mutex_);
    ASSERT_FALSE(history_.empty());
    std::map<std::int32_t, int> perDelay;
    for (const TrafficRecord& record : history_) {
        // Rounds to the nearest second, then down to a multiple of 6. A due tick of 1640 gives
        // 1490 / 100 = 14, and 14 / 6 * 6 = 12. Integer division truncates toward zero, so a
        // record slightly overdue lands under 0, where the check after the loop finds it.
        const std::int32_t delay = (record.sample.dueTick - 200 + 50) / 100 / 6 * 6;
        ++perDelay[delay];
        EXPECT_NEAR(record.sample.dueTick, 200 + delay * 100, 1000) << record.hexId;
    }
    // "buffer_4" is missing: nothing is due at once; buffer_3 .. buffer_0 at 6 .. 24 s.
    EXPECT_EQ(perDelay.count(0), 0u);
    for (const std::int32_t delay : {6, 12, 18, 24})
        EXPECT_GT(perDelay[delay], 0) << delay;
    // One aircraft followed through the history: four records, as many as there are batches with
    // data.
    const auto kl1803 = std::count_if(history_.begin(), history_.end(),
                                      [](const TrafficRecord& r) { return r.callsign == "KLM56A"; });
    EXPECT_EQ(kl1803, 4);
}

TEST_F(RealRepliesTest, ParkedTrafficAtHeathrow) {
    const LatLon egll{51.4700, -0.4543};
    gf_setParkAirport("EGLL", egll, 83);
    test::DbaseContent content = test::demoDbase();
    // The types have to be in the data base before the reply is read, because parked aircraft of
    // unknown types are dropped.
    for (const char* type : {"B789", "A20N", "A21N", "A333", "B788", "A359", "A35K", "B78X", "B744", "B763", "B752"}) {
        content.aircrafts.push_back(type);
        content.heavy.push_back(type);
    }
    box_.writeFile("dbase.xml", test::dbaseXml(content));
    DbaseTables tables;
    gf_readDbaseFile("dbase.xml", tables);
    gf_installDbaseTables(std::move(tables));
    openSession(servingReply("parked", "Traffic_parked__746828180.600688.json"));
    ASSERT_TRUE(test::readParkedTraffic());
    // A reference to the reader's own list, so it changes with the second request below.
    const std::vector<ParkedTrafficRecord>& list = trafficReader.parkedTraffic;
    ASSERT_GT(list.size(), 40u);
    std::set<std::string> stands, callsigns;
    for (const ParkedTrafficRecord& record : list) {
        EXPECT_TRUE(stands.insert(record.stand).second) << record.stand;
        // Parked aircraft may lack a callsign, so empty ones are kept out of the duplicate check;
        // a stand must be unique in any case.
        if (!record.callsign.empty()) {
            EXPECT_TRUE(callsigns.insert(record.callsign).second) << record.callsign;
        }
        // Reported in 2024: far older than a day, kept as the oldest.
        EXPECT_EQ(record.age, 47);
    }
    // The documented reply: of a GLEX, a GLF5 and a B738 only the type the data base knows stays.
    openSession(servingReply("parked", "v5_parkedtraffic.json"));
    ASSERT_TRUE(test::readParkedTraffic());
    // One record and not one more than before: a new reply replaces the list instead of adding to
    // it.
    ASSERT_EQ(trafficReader.parkedTraffic.size(), 1u);
    EXPECT_EQ(trafficReader.parkedTraffic[0].stand, "YSSY_D12");
    EXPECT_EQ(trafficReader.parkedTraffic[0].callsign, "QFA460");
}

TEST_F(RealRepliesTest, WeatherRepliesGiveTheirQnh) {
    struct Case {
        const char* file;
        std::int32_t qnh;
    };
    const Case cases[] = {
        {"Weather_Error_File_requested__729379088.21102.json", 1013},
        {"Weather_Info_TinyDelta__729379133.463946.json", 1013},
        {"Weather_Response_EDLE__725717638.083122.json", 1013},
        {"weather_31_JUL__744148113.273644.json", 1013},
        {"weather_KLAX_13_JUL_2230__742607783.227589.json", 1014},
        {"weather__742250820.107324.json", 1012},
        {"weather_with_Info_Error__746312457.328537.json", 1022},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        weatherReader.stopRequested = false;
        // No case expects 999, so the wait below can end only on a value the reader has written.
        // Without it the rows sharing 1013 would pass on the value of the row before.
        trafficReader.qnh = 999;
        openSession(servingReply("weather", c.file));
        ReaderThread reader(weatherReader, gf_weatherReader);
        ASSERT_TRUE(waitFor([&] { return trafficReader.qnh.load() == c.qnh; }));
        EXPECT_TRUE(weatherReader.weatherOk);
    }
    // The documented weather replies carry no status: the reader ends.
    for (const char* file : {"v5_weather_obtaining_weather.json", "v5_udp_weather_broadcasts.json"}) {
        weatherReader.stopRequested = false;
        openSession(servingReply("weather", file));
        ReaderThread reader(weatherReader, gf_weatherReader);
        // Nobody has asked the reader to stop at this point, so ended() turning true means its
        // body returned by itself.
        ASSERT_TRUE(waitFor([&] { return reader.ended(); }));
        EXPECT_TRUE(test::logMentions("===> Weather RT API error: 100"));
    }
}

TEST_F(RealRepliesTest, NearestMetarRepliesNameTheStation) {
    for (const char* file : {"nearestMetar__744148065.431184.json", "nearestmetar_old__742555946.884103.json"}) {
        SCOPED_TRACE(file);
        weatherReader.stopRequested = false;
        openSession(servingReply("nearestmetar", file));
        ReaderThread reader(weatherReader, gf_weatherReader);
        // A weather request is made once a station is known, so its arrival shows that the
        // nearestmetar reply has been taken in.
        ASSERT_TRUE(waitFor([&] { return !standin().formsOf("weather").empty(); }));
        // metarIcao belongs to the reader's thread; joining it first makes the reads below free of
        // a race.
        reader.stop();
        EXPECT_EQ(weatherReader.metarIcao, "EDDL");
        EXPECT_EQ(standin().formsOf("weather")[0].at("airports"), weatherReader.metarIcao);
    }
    // The documented replies carry no status: no station, no weather asked for, the reader goes on.
    for (const char* file :
         {"v5_nearestmetar_nearest_airports_with_metars.json", "v5_nearestmetar_nearest_airports_with_metars_2.json"}) {
        SCOPED_TRACE(file);
        // Emptied so that a station left from the replies above cannot hide what this reply does.
        weatherReader.metarIcao.clear();
        weatherReader.stopRequested = false;
        openSession(servingReply("nearestmetar", file));
        ReaderThread reader(weatherReader, gf_weatherReader);
        // The second request for a station shows both that the first reply has been handled and
        // that the reader carried on.
        ASSERT_TRUE(waitFor([&] { return standin().formsOf("nearestmetar").size() >= 2; }));
        EXPECT_FALSE(reader.ended());
        EXPECT_TRUE(standin().formsOf("weather").empty());
        EXPECT_EQ(weatherReader.metarIcao, "");
    }
}

TEST_F(RealRepliesTest, AuthenticationAndDeauthenticationReplies) {
    // Uses serve and not openSession, since the authentication itself is under test and is called
    // by hand.
    serve(servingReply("auth", "auth__742250820.106701.json"));
    gf_authenticateRt();
    EXPECT_EQ(trafficReader.guid, "45518882-b1ed-40bd-91c1-8e13662d28d6");
    EXPECT_TRUE(test::logMentions("Authenticated at RT server \"rtw02a\""));
    EXPECT_TRUE(rtProfessional);
    EXPECT_TRUE(test::logMentions("Warning: Your RT license will expire soon")); // expired in 2025
    serve(servingReply("auth", "v5_auth_authentication.json"));
    gf_authenticateRt();
    EXPECT_EQ(trafficReader.guid, "c0245e11-8840-46f9-9cf9-985183612495");
    serve(servingReply("deauth", "v5_deauth_deauthentication.json"));
    trafficReader.deauthenticate();
    EXPECT_TRUE(trafficReader.guid.empty());
    EXPECT_TRUE(test::logMentions("Deauth success RT server \"rtw01a\""));
}

} // namespace
} // namespace kiv
