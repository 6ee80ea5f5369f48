/*
 * Exercises sign-on, sign-off and shutdown of a RealTraffic session against a test server, then
 * checks the readers, the main window and the log. A test builds a scenario as JSON, often with
 * one fault that changes the answer to a request, hands it to serve or openSession and then calls
 * the client. Results land in the globals trafficReader, weatherReader and mainWindow, so a test
 * that repeats a call first resets what the call before left there. The write callback and the
 * form encoding are tested directly, without a server.
 */
#include "core/exceptions.hpp"
#include "platform/clock.hpp"
#include "rt_fixture.hpp"
#include "traffic/realtraffic/rt_api_client.hpp"
#include "shared/main_window.hpp"

#include <chrono>
#include <future>
#include <optional>

#include <fmt/format.h>

namespace kiv {
namespace {

using nlohmann::json;
using test::RtFixture;

// The text of the exception gf_authenticateRt raised, "" when it raised none.
std::string authenticationError() {
    try {
        gf_authenticateRt();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

// The fault is taken by value because the request name is written into it. A table entry therefore
// names just what differs, such as a status, and the scenario gets this one fault.
json withAuthFault(json fault) {
    json scenario = test::rtScenario();
    fault["request"] = "auth";
    scenario["faults"] = json::array({fault});
    return scenario;
}

class SessionTest : public RtFixture {
protected:
    // The 10-second wait after a refused key passes on a manual clock.
    platform::ManualClock clock_{std::chrono::system_clock::now()};
    // The clock is installed as a plain pointer to a member. The destructor body runs before
    // members are destroyed, so the pointer is taken back while clock_ still exists.
    SessionTest() { platform::setClock(&clock_); }
    ~SessionTest() override { platform::setClock(nullptr); }
};

// A refusal shows in two ways: 404 raises an exception, while 400 raises nothing and just leaves
// both GUIDs empty. Other statuses, such as 401, 403 and 406, still open the session, and so does
// a reply with a GUID but no status.
TEST_F(SessionTest, EachStatusOfTheAuthenticationOpensOrRefusesTheSession) {
    struct Case {
        json fault;
        std::string error;      // of gf_authenticateRt; "" for none
        bool session;           // both readers got the GUID
        const char* logged;     // a line of the log, or nullptr
    };
    const Case cases[] = {
        {json::object(), "", true, "Authenticated at RT server \"standin\""},
        {{{"status", 400}}, "", false, nullptr},
        {{{"status", 401}}, "", true, "Authenticated at RT server \"?\""},
        {{{"status", 402}}, "402: Your RT license is expired", false, "Your RT license is expired"},
        {{{"status", 403}}, "", true, nullptr},
        {{{"status", 404}}, "404: RT did not recognize your license", false, nullptr},
        {{{"status", 405}},
         "405: More than one RealTraffic session is not possible, do not run the RealTraffic app",
         false,
         nullptr},
        {{{"status", 406}, {"message", "later"}}, "", true, nullptr},
        {{{"status", 500}}, "sys error 500: No RT database connection", false, nullptr},
        {{{"body", "{\"GUID\": \"no-status\"}"}}, "", true, nullptr},
        {{{"body", "<html>gateway</html>"}}, "", false, "===> authenticate: "},
        {{{"empty", true}}, "", false, "===> authenticate: "},
        {{{"stall_s", 3}}, "", false, " Authentication code: Timeout was reached"},
        {{{"zeros_mb", 30}}, "", false, " Authentication code: Failed writing received data"},
        {{{"zeros_mb", test::zerosBeyondTheValueBound_mb()}}, "", false, "===> authenticate: the reply holds more than 500000 values"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault.dump());
        // Both readers are globals and keep the GUID of the case before, which would look like a
        // session in a case that must open none.
        weatherReader.guid.clear();
        trafficReader.guid.clear();
        // The empty object means no fault at all; passed to withAuthFault it would become a fault
        // that holds just a request name.
        serve(c.fault.empty() ? test::rtScenario() : withAuthFault(c.fault));
        // The guard gets true for the cases whose replies are megabytes in size, and it lasts
        // until the end of this pass.
        const test::RealRequestTimeLimit limit(c.fault.contains("zeros_mb"));
        EXPECT_EQ(authenticationError(), c.error);
        EXPECT_EQ(!trafficReader.guid.empty(), c.session);
        EXPECT_EQ(trafficReader.guid, weatherReader.guid);
        // A null entry means that the log is not checked, not that it must be silent.
        if (c.logged != nullptr) {
            EXPECT_TRUE(test::logMentions(c.logged));
        }
    }
}

// The text put in place of the missing GUID is not empty, so a test of guid.empty() takes the
// session as open. The status here is a string, not a number, and is accepted as well.
TEST_F(SessionTest, AReplyWithoutGuidOpensTheSessionAsEmptyGuid) {
    serve(withAuthFault({{"body", "{\"status\": \"200\"}"}}));
    gf_authenticateRt();
    EXPECT_EQ(trafficReader.guid, "empty GUID?");
}

// The fraction of a day is cut towards zero, so 3.5 gives 3 and -1.5 gives -1, not -2. The
// singular "day" is used for 1 and for the negative counts, the plural for 0 and 3.
TEST_F(SessionTest, TheAccountLineCountsTheDaysLeftAndWarnsFromTwo) {
    struct Case {
        std::optional<double> days;
        std::string account;
        bool warned;
    };
    // An expiry of null counts as the start of Unix time, so the days left are minus the whole
    // days since then: at 1700000000 seconds that is -19675.
    const std::int64_t now = platform::utcSeconds();
    const Case cases[] = {
        {3.5, "RT professional license, 3 days left", false},
        {1.5, "RT professional license, 1 day left", true},
        {0.5, "RT professional license, 0 days left", true},
        {-1.5, "RT professional license, -1 day left", true},
        {std::nullopt, fmt::format("RT professional license, {} day left", -(now / 86400)), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.account);
        json scenario = test::rtScenario();
        // A case without days sends an explicit JSON null; the key stays in the scenario.
        scenario["auth"]["expiry_days"] = c.days ? json(*c.days) : json();
        // The mark keeps a warning logged by an earlier case out of the lines checked below.
        box_.markLog();
        serve(scenario);
        gf_authenticateRt();
        {
            // The account text is shared under textMutex; the inner block gives the lock back
            // before the other checks.
            const std::lock_guard lock(mainWindow.textMutex);
            EXPECT_EQ(mainWindow.rtAccountText, c.account);
        }
        EXPECT_TRUE(mainWindow.rtAuthenticated);
        EXPECT_TRUE(rtProfessional);
        const auto lines = box_.logLinesSinceMark();
        EXPECT_EQ(std::find(lines.begin(), lines.end(), "Warning: Your RT license will expire soon") != lines.end(),
                  c.warned);
    }
}

// The pause the service asks for after the authentication (up to 10 minutes) runs on the
// start-up worker, which the exit waits for: an exit request ends it.
TEST_F(SessionTest, AnExitRequestEndsThePauseAfterTheAuthentication) {
    platform::setClock(nullptr); // the pause must take real time here
    json scenario = test::rtScenario();
    scenario["auth"]["wrrl"] = 600000;
    serve(scenario);
    int status = 0;
    std::future<bool> authenticated =
        std::async(std::launch::async, [&status] { return weatherReader.authenticate(status); });
    // Once wrrl holds the longest pause, the reply has been read, so the exit request below cannot
    // come before it.
    ASSERT_TRUE(test::waitFor([] { return weatherReader.wrrl.load() == maximumPause_ms; }));
    // Still waiting after 300 ms shows that the call really pauses; otherwise a quick end below
    // would prove nothing about userClosed.
    EXPECT_EQ(authenticated.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout) << "pausing";
    userClosed = true;
    // The outcome is stored before stopRequested is set, because that flag ends the pause too and
    // would hide a missing reaction to userClosed.
    const bool ended = authenticated.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    weatherReader.stopRequested = true; // ends the pause however the test went
    // The task writes to the local status by reference, so it must have finished before the test
    // returns; get waits for that.
    EXPECT_TRUE(authenticated.get());
    userClosed = false;
    EXPECT_TRUE(ended);
}

TEST_F(SessionTest, KeyAndGuidWithFormCharactersReachTheServiceUnchanged) {
    // Sent raw, the ampersand would start a second license field, the plus would be read as a
    // space and %20 would be decoded.
    const std::string key = "k+y&license=x%20 y";
    useKey(key);
    json scenario = test::rtScenario();
    scenario["auth"]["license"] = key;
    scenario["auth"]["guid"] = "g+u&i=d";
    openSession(scenario);
    EXPECT_EQ(trafficReader.guid, "g+u&i=d");
    const auto auth = standin().formsOf("auth");
    ASSERT_EQ(auth.size(), 1u);
    EXPECT_EQ(auth[0].at("license"), key);
    EXPECT_EQ(auth[0].at("software"), "SKVN_P3D_10.9.8");
    // The stand-in answers 400 to a GUID that reached it changed.
    trafficReader.deauthenticate();
    EXPECT_TRUE(trafficReader.guid.empty());
    EXPECT_TRUE(test::logMentions("Deauth success RT server \"standin\""));
    EXPECT_FALSE(mainWindow.rtAuthenticated);
}

// The server sends the key back twice, once in the message of a refusal and once in a body that is
// no JSON. Neither way may carry it into the log.
TEST_F(SessionTest, TheKeyNeverReachesTheLog) {
    const std::string key = "s3cret-key-77";
    useKey(key);
    json scenario = withAuthFault({{"status", 406}, {"message", "unknown key " + key}});
    scenario["auth"]["license"] = key;
    serve(scenario);
    gf_authenticateRt();
    serve(withAuthFault({{"body", "not json " + key}}));
    gf_authenticateRt();
    EXPECT_FALSE(test::logMentions(key));
}

// Whatever goes wrong, the GUID must stay as it was: after a refused GUID, a transfer cut off, a
// reply that cannot be read and a server that is gone.
TEST_F(SessionTest, DeauthenticationThatFailsKeepsTheSession) {
    openSession(test::rtScenario());
    const std::string guid = trafficReader.guid;
    trafficReader.guid = "not-a-session";
    trafficReader.deauthenticate();
    EXPECT_TRUE(test::logMentions("===> Deauthentication failed, status: 400"));
    EXPECT_EQ(trafficReader.guid, "not-a-session");
    trafficReader.guid = guid;
    // Valid JSON of 30 MB fails the transfer; under the size limit, more values than a
    // reply may hold fail as a reply that cannot be read.
    for (const auto& [megabytes, logged] :
         {std::pair{30.0, " Deauthentication code: Failed writing received data"},
          std::pair{test::zerosBeyondTheValueBound_mb(), "===> deauthenticate: the reply holds more than 500000 values"}}) {
        SCOPED_TRACE(logged);
        json scenario = test::rtScenario();
        scenario["faults"] = json::array({{{"request", "deauth"}, {"zeros_mb", megabytes}}});
        openSession(scenario);
        const test::RealRequestTimeLimit limit(true);
        // openSession has just signed on again, so the GUID to compare with is read anew for each
        // fault.
        const std::string session = trafficReader.guid;
        trafficReader.deauthenticate();
        EXPECT_TRUE(test::logMentions(logged));
        EXPECT_EQ(trafficReader.guid, session);
    }
    // With the server destroyed the request itself fails. Just the start of the line is checked,
    // since the text after it depends on how the connection fails.
    standin_.reset();
    trafficReader.deauthenticate();
    EXPECT_TRUE(test::logMentions(" Deauthentication code: "));
}

// libcurl takes a result other than size times count as a failed write and ends the transfer, so a
// stored block of 2 times 2 must return 4.
TEST(RtCallbackWriter, AWriteThatCannotBeStoredFailsTheTransfer) {
    test::ProgramSandbox box;
    char data[4] = {'a', 'b', 'c', 'd'};
    std::string target;
    EXPECT_EQ(lf_callbackwriter(data, 2, 2, &target, maximumReply_bytes), 4u);
    EXPECT_EQ(target, "abcd");
    EXPECT_EQ(lf_callbackwriter(data, 2, 2, nullptr, maximumReply_bytes), 0u);
    // A block whose size overflows cannot be stored: 0 makes libcurl end with a write error.
    EXPECT_EQ(lf_callbackwriter(data, SIZE_MAX / 2, 3, &target, maximumReply_bytes), 0u);
    // The refused block leaves the text stored earlier untouched.
    EXPECT_EQ(target, "abcd");
    EXPECT_TRUE(test::logMentions("===> lf_callbackwriter: "));
}

// The reserved characters plus, ampersand and equals sign are encoded, while hyphen, dot,
// underscore and tilde stay. -0.475 becomes -0.47 because the nearest double lies slightly closer
// to zero than the decimal number.
TEST(RtForm, ValuesArePercentEncodedAndPlainOnesStayAsTheyAre) {
    RtForm form;
    form.add("GUID", "a+b&c=d").add("plain", "abc-123_x.y~").addFixed("top", -0.475, 2).add("toffset", std::int64_t{5});
    EXPECT_EQ(form.text(), "GUID=a%2Bb%26c%3Dd&plain=abc-123_x.y~&top=-0.47&toffset=5");
}

} // namespace
} // namespace kiv

namespace kiv {
namespace {

// Derives from RtFixture directly, so the manual clock of SessionTest is not installed while the
// two reader threads run.
class SessionEndTest : public test::RtFixture {};

TEST_F(SessionEndTest, TheExitStopsBothReadersAndDeauthenticates) {
    EXPECT_EQ(gf_endRtSession(), RtSessionEnd::noSession); // no session: nothing to end
    openSession(test::rtScenario());
    test::ReaderThread traffic(trafficReader, gf_trafficReader);
    test::ReaderThread weather(weatherReader, gf_weatherReader);
    // Both readers must have done real work first; otherwise the test could pass with readers that
    // never got going.
    ASSERT_TRUE(test::waitFor([] { return weatherReader.weatherOk.load() && trafficReader.historyHandedOver.load(); }));
    EXPECT_EQ(gf_endRtSession(), RtSessionEnd::ended);
    EXPECT_TRUE(traffic.ended());
    EXPECT_TRUE(weather.ended());
    EXPECT_TRUE(trafficReader.guid.empty());
    EXPECT_TRUE(test::logMentions("Deauth success RT server \"standin\""));
    // The readers' own failure lines contain this text, so its absence, with readerError unset,
    // shows that a requested stop is not reported as an error.
    EXPECT_FALSE(test::logMentions("RT API"));
    EXPECT_FALSE(readerError);

    // A restart then starts from a fresh client state.
    weatherReader.qnh = 1003;
    gf_resetRtClients();
    EXPECT_TRUE(weatherReader.guid.empty());
    EXPECT_FALSE(weatherReader.stopRequested);
    EXPECT_FALSE(trafficReader.stopRequested);
    EXPECT_EQ(weatherReader.qnh, 1013);
    EXPECT_TRUE(weatherReader.lightGreen);
    EXPECT_TRUE(trafficReader.blockAnnounce);
    EXPECT_EQ(trafficReader.liveBox.top, 52.44);
}

} // namespace
} // namespace kiv
