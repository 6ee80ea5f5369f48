// Replies of the service with numbers out of every sensible range, and replies too large
// to keep: each is read without undefined behaviour and ends as a failed or absent value.

#include "core/main_loop_state.hpp"
#include "core/time_of_week.hpp"
#include "rt_fixture.hpp"
#include "support/gzip.hpp"
#include "support/standin_server.hpp"
#include "traffic/realtraffic/traffic_handover.hpp"
#include "shared/main_window.hpp"
#include "ui/time_shift.hpp"

#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <sstream>

namespace kiv {
namespace {

using nlohmann::json;

// An input of ../shared/findings that once showed undefined behaviour.
std::string finding(const std::string& name) {
    std::ifstream in(test::realDataFolder().parent_path() / "findings" / name);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

json answering(const std::string& kind, const std::string& body) {
    json scenario = test::rtScenario();
    scenario["faults"] = json::array({{{"request", kind}, {"count", 0}, {"body", body}}});
    return scenario;
}

class OutsideNumbersTest : public test::RtFixture {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(test::realDataFolder().parent_path() / "findings"))
            GTEST_SKIP() << "the findings folder is not there";
    }
};

TEST_F(OutsideNumbersTest, AParkedReportTimeOutOfRangeDropsItsRowWithALine) {
    for (const char* name : {"parked-reply-time-1e19.json", "parked-reply-time-int64-min.json"}) {
        SCOPED_TRACE(name);
        openSession(answering("parked", finding(name)));
        box_.markLog();
        ASSERT_TRUE(test::readParkedTraffic());
        EXPECT_TRUE(trafficReader.parkedTraffic.empty());
        EXPECT_TRUE(test::logMentions("===> processParkedTrafficLine: the report time is out of range"));
    }
}

// A live row's time of 1e300 is no data time: "now" stays the wall clock even for a
// professional account replaying past traffic, and the session start still waits.
TEST_F(OutsideNumbersTest, ALiveRowTimeOutOfRangeIsNoDataTime) {
    const LatLon rowPosition{51.257366, 6.702499};
    gf_setUserAircraftPosition({rowPosition, 3650});
    {
        const std::lock_guard lock(trafficReader.boxMutex);
        trafficReader.referencePos = rowPosition;
    }
    openSession(answering("traffic", finding("live-reply-time-1e300.json")));
    trafficReader.dataTime = 0;
    rtProfessional = true;
    timeShiftActive = true;
    gf_setMainLoopRunning(true);
    {
        test::ReaderThread reader(trafficReader, gf_trafficReader);
        ASSERT_TRUE(test::waitFor([this] { return standin().formsOf("traffic").size() >= 2; }));
    }
    EXPECT_GT(trafficReader.liveCount.load(), 0) << "the row was read";
    EXPECT_EQ(trafficReader.dataTime.load(), 0.0);
    EXPECT_NEAR(static_cast<double>(gf_nowSeconds()), static_cast<double>(platform::utcSeconds()), 2);
    timeShiftActive = false;
    gf_setMainLoopRunning(false);
}

TEST_F(OutsideNumbersTest, AnExpiryOutOfRangeReadsAsAMissingOne) {
    serve(answering("auth", R"({"status": 200})"));
    gf_authenticateRt();
    std::string missing;
    {
        const std::lock_guard lock(mainWindow.textMutex);
        missing = mainWindow.rtAccountText;
    }
    serve(answering("auth", finding("auth-reply-expiry-int64-min.json")));
    gf_authenticateRt();
    const std::lock_guard lock(mainWindow.textMutex);
    EXPECT_EQ(mainWindow.rtAccountText, missing);
}

// A gzip body of a few hundred kilobytes that decodes to 40 MB: the transfer fails with a
// line that says why, and the reply's memory is given back.
TEST_F(OutsideNumbersTest, AReplyBeyondTheLimitFailsAndGivesItsMemoryBack) {
    const std::string padding(40u << 20, ' ');
    const std::string body =
        test::gzipped(R"({"status": 200, "rrl": 2000, "GUID": "g", "pad": ")" + padding + "\"}");
    ASSERT_LT(body.size(), 1u << 20);
    test::CannedServer server(
        fmt::format("HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: {}\r\n"
                    "Connection: close\r\n\r\n{}",
                    body.size(), body));
    const test::ScopedEnvironment base(rtApiBaseVariable, server.baseUrl());
    int status = 0;
    EXPECT_FALSE(weatherReader.authenticate(status));
    EXPECT_TRUE(weatherReader.guid.empty());
    EXPECT_LT(weatherReader.response.capacity(), 1u << 20);
    EXPECT_TRUE(test::logMentions(fmt::format("the reply exceeds {} bytes", maximumSmallReply_bytes)));

    trafficReader.guid = "g";
    box_.markLog();
    EXPECT_FALSE(test::readParkedTraffic());
    EXPECT_TRUE(test::logMentions(fmt::format("the reply exceeds {} bytes", maximumParkedReply_bytes)));
    EXPECT_TRUE(test::logMentions(" curl parkedtraffic code_pt: "));
}

} // namespace
} // namespace kiv
