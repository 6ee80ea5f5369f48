#include "core/main_loop_state.hpp"
#include "rt_fixture.hpp"
#include "shared/main_window.hpp"

#include <chrono>
#include <future>
#include <optional>

namespace kiv {
namespace {

using nlohmann::json;
using test::ReaderThread;
using test::waitFor;

class WeatherReaderTest : public test::RtFixture {
protected:
    // The last digits are chosen to show how the request is formatted: 50.03791 and 8.56219 are
    // sent rounded to four decimals as 50.0379 and 8.5622, while the altitude 300.9 is cut to 300.
    WeatherReaderTest() { gf_setUserAircraftPosition({{50.03791, 8.56219}, 300.9}); }

    // Runs the Weather Reader until it has taken `replies` weather replies.
    void runUntilWeatherReplies(std::size_t replies) {
        ReaderThread reader(weatherReader, gf_weatherReader);
        // Waits for one request more than `replies`. A request is counted when it arrives, so only
        // the next one shows that the reader has finished with the reply before it.
        ASSERT_TRUE(waitFor([&] { return standin().formsOf("weather").size() > replies; }));
    }

    // Gives all four copies of the QNH the same start value, so that a copy which was missed, or
    // changed by mistake, stands out afterwards.
    static void setQnhEverywhere(std::int32_t qnh) {
        weatherReader.qnh = qnh;
        trafficReader.qnh = qnh;
        qnhForMotion = qnh;
        mainWindow.qnh = qnh;
    }
};

TEST_F(WeatherReaderTest, TheQnhOfAReplyIsCheckedAndSpread) {
    struct Case {
        // Kept as JSON because the service may send a number, a string, null or some other type.
        json qnh;
        std::optional<std::int32_t> taken; // nullopt: the QNH stays
        // nullptr: the log is not looked at for this case.
        const char* logged;
    };
    // Values up to 1080 are taken as hPa and rounded, so 1019.7 gives 1020. From 1090 on they are
    // read as hundredths of an inch of mercury, at about 0.33864 hPa each: 2992 gives 1013, 3010
    // gives 1019, and 1090 gives 369, which is refused as too low, like 925. Text is read by its
    // leading digits. Text without a usable number, or a value of another type such as true, falls
    // back to 1013, whereas null leaves the QNH alone.
    const Case cases[] = {
        {1003, 1003, nullptr},
        {1019.7, 1020, nullptr},
        {2992, 1013, nullptr},
        {3010, 1019, nullptr},
        {930, 930, nullptr},
        {1080, 1080, nullptr},
        {925, std::nullopt, "===> Strange QNH 925 found in {"},
        {1090, std::nullopt, "===> Strange QNH 369 found in {"},
        {"1003 hPa", 1003, nullptr},
        {"hPa", 1013, "===> QNH string invalid arg: invalid stoi argument"},
        {"99999999999", 1013, "===> QNH string out of range: stoi argument out of range"},
        {nullptr, std::nullopt, "===> No QNH found in {"},
        {true, 1013, "===> No QNH found in {"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.qnh.dump());
        weatherReader.stopRequested = false;
        // No case expects 1000, so a copy that still holds it was not written.
        setQnhEverywhere(1000);
        json scenario = test::rtScenario();
        scenario["weather"]["qnh"] = c.qnh;
        openSession(scenario);
        runUntilWeatherReplies(1);
        const std::int32_t expected = c.taken.value_or(1000);
        EXPECT_EQ(weatherReader.qnh, expected);
        EXPECT_EQ(trafficReader.qnh.load(), expected);
        EXPECT_EQ(qnhForMotion.load(), expected);
        EXPECT_EQ(mainWindow.qnh.load(), expected);
        // A refused QNH does not make the reply a bad one: the weather still counts as received.
        EXPECT_TRUE(weatherReader.weatherOk);
        if (c.logged != nullptr) {
            EXPECT_TRUE(test::logMentions(c.logged));
        }
    }
}

// 1013 is stored and shown again with every reply that gives it (another reader may have
// changed the copies meanwhile); any other value only when it changes.
TEST_F(WeatherReaderTest, Qnh1013IsStoredOnEveryReplyAnotherValueOnlyOnAChange) {
    for (const std::int32_t replied : {1013, 1003}) {
        SCOPED_TRACE(replied);
        weatherReader.stopRequested = false;
        setQnhEverywhere(1000);
        weatherReader.qnh = replied; // the last accepted value is the one replied
        json scenario = test::rtScenario();
        scenario["weather"]["qnh"] = replied;
        openSession(scenario);
        runUntilWeatherReplies(1);
        // With 1003 the reader already holds the value, so the other copies keep their 1000 even
        // though they differ from it. The comparison is with weatherReader.qnh alone, not with the
        // copies. With 1013 they are overwritten all the same.
        const std::int32_t stored = replied == 1013 ? 1013 : 1000;
        EXPECT_EQ(trafficReader.qnh.load(), stored);
        EXPECT_EQ(qnhForMotion.load(), stored);
        EXPECT_EQ(mainWindow.qnh.load(), stored);
    }
}

// The service wants a new session: the loop ends with the status (the reader's body then
// asks for the restart) rather than asking on.
TEST_F(WeatherReaderTest, A401OfTheNearestStationEndsTheLoop) {
    json scenario = test::rtScenario();
    scenario["faults"] = json::array({{{"request", "nearestmetar"}, {"status", 401}}});
    openSession(scenario);
    weatherReader.stopRequested = false;
    int status = 0;
    // receive() is called directly, without the reader's body around it, and on another thread so
    // that the test can limit how long it waits.
    std::future<bool> loop = std::async(std::launch::async, [&status] { return weatherReader.receive(status); });
    const bool ended = loop.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    // If the loop did not end by itself, this lets it leave, so that wait() cannot hang the test.
    // `ended` was taken before, so it still tells whether the status alone ended the loop.
    weatherReader.stopRequested = true;
    loop.wait();
    EXPECT_TRUE(ended);
    EXPECT_EQ(status, 401);
    // One request only: the 401 is not followed by another try, nor by a weather request without a
    // station.
    EXPECT_EQ(standin().formsOf("nearestmetar").size(), 1u);
    EXPECT_TRUE(standin().formsOf("weather").empty());
}

TEST_F(WeatherReaderTest, TheQnhFollowsTheWeatherAtTheNearestStation) {
    json scenario = test::rtScenario();
    scenario["weather"] = {{"icao", "EDDF"}, {"qnh", 1013}, {"changes", {{{"t", 1.5}, {"qnh", 1003}}}}};
    openSession(scenario);
    ReaderThread reader(weatherReader, gf_weatherReader);
    // The first value must be seen before the change, otherwise the 1003 below would not prove
    // that a later reply is followed.
    ASSERT_TRUE(waitFor([] { return trafficReader.qnh.load() == 1013 && weatherReader.weatherOk; }));
    ASSERT_TRUE(waitFor([] { return trafficReader.qnh.load() == 1003; }));
    EXPECT_EQ(qnhForMotion.load(), 1003);
    reader.stop();
    // The lines that end the reader in the fault test contain this text, so its absence means that
    // no such error came up here.
    EXPECT_FALSE(test::logMentions("RT API"));
    const auto station = standin().formsOf("nearestmetar");
    ASSERT_FALSE(station.empty());
    EXPECT_EQ(station[0], json({{"GUID", trafficReader.guid}, {"toffset", "0"}, {"lat", "50.0379"}, {"lon", "8.5622"}}));
    const auto weather = standin().formsOf("weather");
    ASSERT_FALSE(weather.empty());
    EXPECT_EQ(weather[0].at("alt"), "300");
    EXPECT_EQ(weather[0].at("airports"), "EDDF");
    EXPECT_EQ(weather[0].at("querytype"), "locwx");
}

TEST_F(WeatherReaderTest, EachFaultIsSurvivedOrEndsTheReaderWithItsLine) {
    struct Case {
        json fault;
        bool ends;
        const char* logged;
    };
    // What a status does depends on the request: 403 ends the reader when it answers weather, but
    // is survived when it answers nearestmetar. Among the weather errors, 406 and 500 are survived
    // while 402 ends the reader. An empty data array is accepted as no station, while an object in
    // its place raises a type error that is logged. A null status is treated as error 100.
    const Case cases[] = {
        {{{"request", "nearestmetar"}, {"status", 403}}, false, nullptr},
        {{{"request", "nearestmetar"}, {"status", 406}, {"message", "wait"}}, false, "===> 406 json nearestmetar wait"},
        {{{"request", "nearestmetar"}, {"body", "{\"status\":200,\"data\":[]}"}}, false, nullptr},
        {{{"request", "nearestmetar"}, {"body", "{\"status\":200,\"data\":{\"ICAO\":\"EDDF\"}}"}}, false, "===> nearestmetar: [json.exception.type_error"},
        {{{"request", "nearestmetar"}, {"empty", true}}, false, "===> nearest metar: empty content"},
        {{{"request", "nearestmetar"}, {"stall_s", 3}}, false, " nearestmetar code_w: Timeout was reached"},
        {{{"request", "weather"}, {"status", 406}, {"message", "busy"}}, false, "===> 406 json weather busy"},
        {{{"request", "weather"}, {"status", 500}}, false, "===> 500 json weather "},
        {{{"request", "weather"}, {"empty", true}}, false, "===> Empty content?, no QNH to be found"},
        {{{"request", "weather"}, {"body", "QNH 1013"}}, false, "===> receive: [json.exception.parse_error"},
        {{{"request", "weather"}, {"stall_s", 3}}, false, " weather code_w: Timeout was reached"},
        // Valid JSON of 30 MB fails the transfer; under the size limit, more values than a
        // reply may hold fail as a reply that cannot be read.
        {{{"request", "nearestmetar"}, {"zeros_mb", 30}}, false, " nearestmetar code_w: Failed writing received data"},
        {{{"request", "nearestmetar"}, {"zeros_mb", test::zerosBeyondTheValueBound_mb()}}, false, "===> nearestmetar: the reply holds more than 500000 values"},
        {{{"request", "weather"}, {"zeros_mb", 30}}, false, " weather code_w: Failed writing received data"},
        {{{"request", "weather"}, {"zeros_mb", test::zerosBeyondTheValueBound_mb()}}, false, "===> receive: the reply holds more than 500000 values"},
        {{{"request", "nearestmetar"}, {"status", 400}}, true, "===> Weather RT API: parameter fault"},
        {{{"request", "weather"}, {"status", 402}}, true, "===> Weather RT API error: 402"},
        {{{"request", "weather"}, {"status", 403}}, true, "===> Weather RT API: No data for this license type"},
        {{{"request", "weather"}, {"body", "{\"status\":null}"}}, true, "===> Weather RT API error: 100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault.dump());
        // A case that ends the reader leaves both stop flags and readerError set. Without this
        // reset the next case would start stopped, or pass on the old error.
        weatherReader.stopRequested = false;
        trafficReader.stopRequested = false;
        readerError = false;
        json scenario = test::rtScenario();
        scenario["faults"] = json::array({c.fault});
        openSession(scenario);
        // Asked for only with the bodies of many megabytes; the cases that stall for 3 s must
        // still run into the timeout. It is declared before the reader and so outlives it.
        const test::RealRequestTimeLimit limit(c.fault.contains("zeros_mb"));
        ReaderThread reader(weatherReader, gf_weatherReader);
        if (c.ends) {
            ASSERT_TRUE(waitFor([&] { return reader.ended(); }));
            // A fatal weather error stops the traffic reader as well, not just the reader that met
            // it.
            EXPECT_TRUE(trafficReader.stopRequested);
            EXPECT_TRUE(readerError);
            EXPECT_TRUE(test::logMentions("The Weather Reader has stopped with an error"));
            EXPECT_EQ(mainWindow.weatherLight.load(), 3);
        } else {
            // The reader goes on to a weather reply that it takes.
            ASSERT_TRUE(waitFor([&] { return standin().formsOf("weather").size() >= 2; }));
            EXPECT_FALSE(reader.ended());
            EXPECT_FALSE(readerError);
        }
        if (c.logged != nullptr) {
            EXPECT_TRUE(test::logMentions(c.logged));
        }
    }
}

TEST(ReaderLights, TheLightsFollowTheReadersOnlyOnAChange) {
    struct Case {
        bool authenticated, weatherOk, weatherGreen;
        std::int64_t liveCount;
        bool trafficGreen;
        int weatherLight, trafficLight; // after, from 9 before
    };
    // The 9 is a marker that no update writes, so a 9 afterwards means the light was not touched.
    // Without authentication nothing changes. Row two turns from not green to good and gets 1, row
    // four from green to bad and gets 2. Rows three and five already show the right state and are
    // left alone.
    const Case cases[] = {
        {false, true, false, 5, false, 9, 9},
        {true, true, false, 5, false, 1, 1},
        {true, true, true, 5, true, 9, 9},
        {true, false, true, 0, true, 2, 2},
        {true, false, false, 0, false, 9, 9},
    };
    for (const Case& c : cases) {
        mainWindow.rtAuthenticated = c.authenticated;
        weatherReader.weatherOk = c.weatherOk;
        weatherReader.lightGreen = c.weatherGreen;
        trafficReader.liveCount = c.liveCount;
        trafficReader.lightGreen = c.trafficGreen;
        mainWindow.weatherLight = 9;
        mainWindow.trafficLight = 9;
        gf_updateReaderLights();
        EXPECT_EQ(mainWindow.weatherLight.load(), c.weatherLight);
        EXPECT_EQ(mainWindow.trafficLight.load(), c.trafficLight);
        if (c.authenticated) {
            // lightGreen remembers the state last shown. It has to follow the current state, or
            // the next call would see the same change again.
            EXPECT_EQ(weatherReader.lightGreen, c.weatherOk);
            EXPECT_EQ(trafficReader.lightGreen, c.liveCount > 0);
        }
    }
}

} // namespace
} // namespace kiv
