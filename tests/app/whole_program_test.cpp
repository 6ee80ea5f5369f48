// The whole program as a process on all its stand-ins: the simulator stand-in from a
// scenario file with a trace, the RealTraffic stand-in with flights around the user, and
// the download stand-in. It starts, runs its session, restarts when the service asks for
// a new authentication, ends when the simulator quits or the window is closed, and
// leaves nothing running or half-written behind.

#include "core/parameters/parameter_table.hpp"
#include "core/program_folders.hpp"
#include "platform/files.hpp"
#include "support/airport_files.hpp"
#include "support/ai_library.hpp"
#include "support/dbase_writer.hpp"
#include "support/picture.hpp"
#include "support/program_process.hpp"
#include "support/program_window.hpp"
#include "support/rt_standin.hpp"
#include "support/sanitizers.hpp"
#include "support/sandbox.hpp"
#include "support/standin_server.hpp"

#include <signal.h>

#include <filesystem>
#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <optional>
#include <sstream>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace kiv {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using test::countLogLines;
using test::logHasLine;

// Flights around the user aircraft at Frankfurt, reported from before the start on.
json trafficAroundTheUser() {
    json scenario = test::rtScenario();
    scenario["flights"] = json::array({
        test::rtFlight("3c6444", "DLH4AB", "A320",
                       {{{-120, 50.00, 8.45, 1500, 160}}, {{900, 50.08, 8.68, 1500, 160}}}),
        test::rtFlight("484506", "KLM1802", "A320",
                       {{{-120, 50.08, 8.45, 1500, 160}}, {{900, 50.00, 8.68, 1500, 160}}}),
    });
    return scenario;
}

// The demo's flights around Frankfurt.
json demoTraffic() {
    std::ifstream in(std::filesystem::path(SKYVANE_SOURCE_DIR) / "scripts" / "demo-realtraffic.json");
    json demo = json::parse(in);
    demo["auth"]["license"] = test::rtTestKey;
    return demo;
}

// The user aircraft parked at Frankfurt; `events` are the simulator's timed events.
json simulatorAtFrankfurt(const json& events) {
    return {{"ground_elevation_ft", 364},
            {"user",
             {{"lat", 50.0379}, {"lon", 8.5622}, {"altitude_ft", 373}, {"heading_deg", 250}, {"on_ground", true},
              {"title", "Demo User A320"}, {"atc_model", "A320"}}},
            {"events", events}};
}

// The darkest pixel of the "Time shift:" caption in the window snapshot, as the brightest of
// its three colours: near 0 for black text, never below `greyCaption` for grey text on the
// light-blue band; `noCaption` while the snapshot is not there or the caption not drawn.
constexpr int noCaption = 255;
constexpr int greyCaption = 0xA0;
int darkestTimeShiftCaptionPixel(const std::filesystem::path& snapshot) {
    const test::Picture picture(snapshot);
    if (!picture.valid()) return noCaption;
    int darkest = noCaption;
    for (int x = 652; x < 745; ++x)
        for (int y = TIME_SHIFT_DAYS.row; y < TIME_SHIFT_DAYS.row + 22; ++y) {
            const test::Rgb pixel = picture.at(x, y);
            darkest = std::min(darkest, std::max({pixel.r, pixel.g, pixel.b}));
        }
    return darkest;
}

class WholeProgramTest : public ::testing::Test {
protected:
    WholeProgramTest() {
        test::installProgram(box_, downloads_);
        box_.writeFile("RealTraffic.lic", fmt::format("{{\"License\":\"{}\"}}", test::rtTestKey));
    }

    std::unique_ptr<test::ProgramProcess> start(const json& rtScenario, const json& simScenario,
                                                const test::ProgramProcess::Variables& more = {}) {
        rt_ = std::make_unique<test::RealTrafficStandin>(rtScenario, box_.root());
        const std::filesystem::path sim = box_.root() / "sim.json";
        test::writeNativeFile(sim, simScenario.dump(2));
        test::ProgramProcess::Variables variables{{"SKYVANE_MACHINE", box_.machine().string()},
                                                  {"SKYVANE_DOWNLOAD_BASE", downloads_.downloadBaseUrl()},
                                                  {"SKYVANE_RT_API_BASE", rt_->baseUrl()},
                                                  {"SKYVANE_SIM_SCENARIO", sim.string()},
                                                  {"SKYVANE_SIM_TRACE", tracePath().string()},
                                                  {"SKYVANE_SEED", "1"}};
        variables.insert(variables.end(), more.begin(), more.end());
        return std::make_unique<test::ProgramProcess>(box_.program(), variables, box_.root() / "output.txt");
    }

    // Frankfurt's stock airport file with two stands on the download server: the static
    // parking of the user's airport asks for the parked traffic.
    void serveFrankfurtStands() const {
        downloads_.serve("P3D/archive/stock/EDDF.xml",
                         test::airportFileXml({{"airport_name", "Frankfurt"}, {"altitude", "364"}},
                                              "<parkpos id=\"A1\" latitude=\"50.0450\" longitude=\"8.5800\" radius=\"20\"/>"
                                              "<parkpos id=\"A2\" latitude=\"50.0453\" longitude=\"8.5805\" radius=\"20\"/>"));
    }

    std::filesystem::path snapshotPath() const { return box_.root() / "window.png"; }

    std::filesystem::path tracePath() const { return box_.root() / "trace.csv"; }

    // The events of the trace (its second column), in order.
    std::vector<std::string> traceEvents() const {
        std::ifstream in(tracePath());
        std::vector<std::string> events;
        std::string line;
        std::getline(in, line);
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string time, event;
            std::getline(fields, time, ',');
            std::getline(fields, event, ',');
            events.push_back(event);
        }
        return events;
    }

    // How often the event is in the trace.
    std::size_t traceCount(std::string_view event) const {
        const std::vector<std::string> events = traceEvents();
        return static_cast<std::size_t>(std::count(events.begin(), events.end(), event));
    }

    std::string traceText() const {
        std::ifstream trace(tracePath());
        return {std::istreambuf_iterator<char>(trace), {}};
    }

    static bool waitForLogLine(std::string_view line, std::size_t count = 1,
                               std::chrono::milliseconds limit = std::chrono::seconds(40)) {
        return test::waitUntil([line, count] { return countLogLines(line) >= count; }, limit);
    }

    // Nothing the program writes through a temporary file was left half-written.
    void expectNoTemporaryFiles() const {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(box_.root()))
            EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
    }

    // The fields of every line of the trace after its header.
    std::vector<std::vector<std::string>> traceRows() const {
        std::ifstream in(tracePath());
        std::vector<std::vector<std::string>> rows;
        std::string line;
        std::getline(in, line);
        while (std::getline(in, line)) rows.push_back(csvFields(line));
        return rows;
    }

    // The positions the trace gives each AI object (once per simulated second), in order.
    std::map<std::string, std::vector<std::string>> tracePositions() const {
        std::map<std::string, std::vector<std::string>> positions;
        for (const std::vector<std::string>& fields : traceRows())
            if (fields.size() >= 7 && fields[1] == "position") positions[fields[2]].push_back(fields[5] + " " + fields[6]);
        return positions;
    }

    // The objects the trace shows created as statics: their tail, the callsign, ends with "*".
    std::set<std::string> staticObjects() const {
        std::set<std::string> statics;
        for (const std::vector<std::string>& fields : traceRows())
            if (fields.size() >= 5 && fields[1] == "created" && fields[4].ends_with('*')) statics.insert(fields[2]);
        return statics;
    }

    static std::vector<std::string> csvFields(const std::string& line) {
        std::vector<std::string> fields(1);
        bool quoted = false;
        for (std::size_t i = 0; i < line.size(); ++i) {
            const char c = line[i];
            if (c == '"' && quoted && i + 1 < line.size() && line[i + 1] == '"') {
                fields.back() += '"';
                ++i;
            } else if (c == '"') {
                quoted = !quoted;
            } else if (c == ',' && !quoted) {
                fields.emplace_back();
            } else {
                fields.back() += c;
            }
        }
        return fields;
    }

    test::Sandbox box_;
    test::ProgramLockFile lock_{box_.machine()};
    test::ServedDownloads downloads_{box_.root()};
    std::unique_ptr<test::RealTrafficStandin> rt_;
};

// Start, session, a restart asked for by the service (status 401), a second session, and
// the end when the simulator quits.
TEST_F(WholeProgramTest, ItRestartsOnANewAuthenticationAndEndsWhenTheSimulatorQuits) {
    json rt = trafficAroundTheUser();
    rt["faults"] = json::array({{{"request", "traffic"}, {"number", 3}, {"count", 1}, {"status", 401}}});
    const auto program = start(rt, simulatorAtFrankfurt(json::array({{{"t", 60}, {"kind", "quit"}}})));

    ASSERT_TRUE(waitForLogLine("Authenticated at RT server \"standin\"")) << test::logText();
    EXPECT_TRUE(waitForLogLine("          Traffic Reader connected")) << test::logText();
    ASSERT_TRUE(waitForLogLine("The Traffic Reader has stopped with an error")) << test::logText();
    ASSERT_TRUE(waitForLogLine("Exiting: RESTART")) << test::logText();
    EXPECT_TRUE(waitForLogLine("Restarting after 15 seconds")) << test::logText();
    ASSERT_TRUE(waitForLogLine("Authenticated at RT server \"standin\"", 2)) << test::logText();
    ASSERT_TRUE(waitForLogLine("Exiting: SIM WAS CLOSED", 1, 60s)) << test::logText();

    // Exit code 1: the program ends, with status 0 (the simulator was closed).
    EXPECT_EQ(program->waitForExit(20s), 0) << test::logText();
    const std::string log = test::logText();
    // The first session was ended and deauthenticated before the second began.
    EXPECT_EQ(countLogLines("Deauth success RT server \"standin\""), 2u) << log;
    EXPECT_LT(log.find("Deauth success"), log.rfind("Authenticated at RT server")) << log;
    EXPECT_EQ(countLogLines("Lockheed Martin Prepar3D v5 (5.4.9.28482) connected"), 2u) << log;
    EXPECT_EQ(log.find("has not stopped"), std::string::npos) << log;
    EXPECT_EQ(log.find("\nError "), std::string::npos) << log;
    std::vector<std::string> forms;
    for (const json& request : rt_->requests())
        forms.push_back(request.at("request").get<std::string>());
    EXPECT_EQ(std::count(forms.begin(), forms.end(), "auth"), 2) << rt_->requests().dump();
    EXPECT_EQ(std::count(forms.begin(), forms.end(), "deauth"), 2) << rt_->requests().dump();
    // No request follows the last deauthentication: both readers had stopped.
    EXPECT_EQ(forms.back(), "deauth") << rt_->requests().dump();
    expectNoTemporaryFiles();
}

// The traffic around the user is injected with its liveries and moved; a close of the
// window then ends the session: every injected aircraft is removed from the simulator, the
// readers stop, the session is closed at the service, and the process ends with status 0.
TEST_F(WholeProgramTest, TrafficIsInjectedMovedAndRemovedAtTheClose) {
    const auto program = start(demoTraffic(), simulatorAtFrankfurt(json::array()));
    ASSERT_TRUE(
        test::waitUntil([this] { return traceCount("created") >= 1 && traceCount("position") >= 5; }, 60s))
        << test::logText();
    program->sendSignal(SIGTERM);
    EXPECT_EQ(program->waitForExit(30s), 0) << test::logText();
    const std::string log = test::logText();
    EXPECT_TRUE(logHasLine("Exiting: USER CLOSED SIM")) << log;
    EXPECT_TRUE(logHasLine("Deauth success RT server \"standin\"")) << log;
    EXPECT_EQ(log.find("\nError "), std::string::npos) << log;
    EXPECT_EQ(rt_->requests().back().at("request"), "deauth") << rt_->requests().dump();
    // Nothing the program created stays in the simulator.
    EXPECT_EQ(traceCount("removed"), traceCount("created")) << traceText();
    expectNoTemporaryFiles();
}

// The parked-traffic request of the static parking stalls for 25 seconds: meanwhile the
// live aircraft are created and move on every simulated second, and the parking is
// completed once the reply has come.
TEST_F(WholeProgramTest, TheLiveAircraftMoveWhileTheParkedTrafficRequestStalls) {
    json rt = demoTraffic();
    rt["faults"] = json::array({{{"request", "parked"}, {"number", 1}, {"count", 1}, {"stall_s", 25}}});
    serveFrankfurtStands();
    const auto program = start(rt, simulatorAtFrankfurt(json::array()));
    const auto parkingCompleted = [] {
        const std::string log = test::logText();
        return log.find("from PT") != std::string::npos || log.find("no parking positions found") != std::string::npos;
    };
    const auto longestTrack = [this] {
        std::size_t longest = 0;
        for (const auto& [object, positions] : tracePositions()) longest = std::max(longest, positions.size());
        return longest;
    };
    // The start-up, the connection, the probe of the park airport's file (asked at the first
    // check) and the load (on the pass that has the probe's answer): on a busy machine with
    // a sanitizer build this takes about a minute.
    ASSERT_TRUE(test::waitUntil([this] { return !rt_->formsOf("parked").empty(); }, 75s)) << test::logText();
    ASSERT_TRUE(test::waitUntil([&] { return longestTrack() >= 10; }, 40s)) << test::logText();
    EXPECT_FALSE(parkingCompleted()) << "the reply of the parked request is not in yet\n" << test::logText();
    // Every simulated second each aircraft stands somewhere else (from its fourth second on,
    // once its first samples are in): it was moved meanwhile.
    for (const auto& [object, positions] : tracePositions())
        for (std::size_t i = 4; i < positions.size(); ++i)
            EXPECT_NE(positions[i], positions[i - 1]) << object << " stood still at second " << i;
    EXPECT_TRUE(test::waitUntil(parkingCompleted, 40s)) << test::logText();
    program->sendSignal(SIGTERM);
    EXPECT_EQ(program->waitForExit(30s), 0) << test::logText();
}

// The park airport's stock file on the download server holds 20,000 stands on one spot,
// beside a parked-traffic report, each overlapping all others and each with an occupation
// of a whole day today and tomorrow (UTC): the file is read, its stands numbered and
// their neighbours found, the parking calculated and its statics placed, while the live
// aircraft move on every simulated second, and the program stays under 300 MB. A sanitizer
// build reads 2,000 such stands: it looks for faults of memory and threads on the way, not
// at what the file costs, and would take minutes over 20,000.
TEST_F(WholeProgramTest, AnAirportFileOfTwentyThousandStandsOnOneSpotNeitherHoldsNorFloodsTheProgram) {
    const int standCount = test::sanitizedBuild ? 2000 : 20000;
    std::string wholeDay = "0";
    for (int halfHour = 1; halfHour < 48; ++halfHour) wholeDay += fmt::format(",{}", halfHour);
    const unsigned today =
        std::chrono::weekday(std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now())).iso_encoding();
    std::string stands;
    for (int i = 0; i < standCount; ++i) {
        stands += fmt::format("<parkpos id=\"S{}\" latitude=\"50.0475\" longitude=\"8.5790\" radius=\"20\">", i);
        for (const unsigned day : {today, today % 7 + 1})
            stands += fmt::format("<opt reg=\"D-A{}\" airl=\"DLH\" type=\"A320\" day=\"{}\" hh=\"{}\" cs=\"DLH{}\"/>",
                                  i, day, wholeDay, i);
        stands += "</parkpos>";
    }
    downloads_.serve("P3D/archive/stock/EDDF.xml",
                     test::airportFileXml({{"airport_name", "Frankfurt"}, {"altitude", "364"}}, stands));
    const auto program = start(demoTraffic(), simulatorAtFrankfurt(json::array()));
    const auto parkingCompleted = [] {
        const std::string log = test::logText();
        return log.find("from PT") != std::string::npos || log.find("no parking positions found") != std::string::npos;
    };
    ASSERT_TRUE(waitForLogLine(fmt::format("          num_parkpos             : {}", standCount), 1, 75s))
        << test::logText();
    ASSERT_TRUE(test::waitUntil(parkingCompleted, 40s)) << test::logText();
    EXPECT_FALSE(logHasLine("no parking positions found")) << test::logText();
    // Ten more simulated seconds, while the statics are placed.
    const auto longestTrack = [this] {
        std::size_t longest = 0;
        for (const auto& [object, positions] : tracePositions()) longest = std::max(longest, positions.size());
        return longest;
    };
    const std::size_t seconds = longestTrack();
    ASSERT_TRUE(test::waitUntil([&] { return longestTrack() >= seconds + 10; }, 30s)) << test::logText();
    const std::optional<std::size_t> peak = program->peakResidentBytes();
    ASSERT_TRUE(peak);
    if (!test::sanitizedBuild) {
        EXPECT_LT(*peak, 300u << 20) << "peak resident memory: " << (*peak >> 20) << " MB";
    }
    // Every simulated second each live aircraft stands somewhere else (from its fourth second
    // on, once its first samples are in): it was moved meanwhile.
    const std::set<std::string> statics = staticObjects();
    std::size_t live = 0;
    for (const auto& [object, positions] : tracePositions()) {
        if (statics.contains(object)) continue;
        ++live;
        for (std::size_t i = 4; i < positions.size(); ++i)
            EXPECT_NE(positions[i], positions[i - 1]) << object << " stood still at second " << i;
    }
    EXPECT_GE(live, 1u) << traceText();
    program->sendSignal(SIGTERM);
    EXPECT_EQ(program->waitForExit(30s), 0) << test::logText();
}

// Valid JSON replies of 30 MB (one array of zeros, some 30 KB gzip-compressed on the wire)
// to every request of a session: the history, every live request, the nearest station after
// the first, every weather request, the parked traffic and the deauthentication at the
// close. Each is reported as a failed reply, the readers go on, and the whole program stays
// under 300 MB (measured in a plain build).
TEST_F(WholeProgramTest, RepliesOf30MbOfValidJsonFailAndKeepTheProgramUnder300Mb) {
    constexpr std::size_t limit_bytes = 300u << 20;
    json rt = demoTraffic();
    rt["faults"] = json::array();
    for (const auto& [request, number] : {std::pair{"history", 1}, std::pair{"traffic", 1}, std::pair{"nearestmetar", 2},
                                          std::pair{"weather", 1}, std::pair{"parked", 1}, std::pair{"deauth", 1}})
        rt["faults"].push_back({{"request", request}, {"number", number}, {"count", 0}, {"zeros_mb", 30}});
    serveFrankfurtStands();
    const auto program = start(rt, simulatorAtFrankfurt(json::array()));
    const auto logMentions = [](std::string_view text) { return test::logText().find(text) != std::string::npos; };
    for (const char* failed :
         {"===> buffer: the reply holds more than 500000 values", "===> receive: the reply holds more than 500000 values",
          " nearestmetar code_w: Failed writing received data", " weather code_w: Failed writing received data",
          " curl parkedtraffic code_pt: Failed writing received data"})
        EXPECT_TRUE(test::waitUntil([&] { return logMentions(failed); }, 60s)) << failed;
    // The readers go on asking.
    const std::size_t live = rt_->formsOf("traffic").size();
    EXPECT_TRUE(test::waitUntil([&] { return rt_->formsOf("traffic").size() >= live + 2; }, 30s));
    // The peak so far (the whole life's peak, should the program have ended meanwhile).
    EXPECT_FALSE(program->waitForExit(0ms).has_value()) << test::logText();
    if (!test::sanitizedBuild) {
        EXPECT_LT(program->peakResidentBytes().value_or(limit_bytes), limit_bytes);
    }
    program->sendSignal(SIGTERM);
    EXPECT_EQ(program->waitForExit(30s), 0) << test::logText();
    const std::string log = test::logText();
    EXPECT_NE(log.find(" Deauthentication code: Failed writing received data"), std::string::npos) << log;
    EXPECT_EQ(log.find("has stopped with an error"), std::string::npos) << log;
    if (!test::sanitizedBuild) {
        EXPECT_LT(program->peakResidentBytes().value_or(limit_bytes), limit_bytes);
    }
}

// The authentication answered by 30 MB of valid JSON fails as any failed reply does: no
// session, the session start reports the reader error and the program ends, under 300 MB
// (measured in a plain build).
TEST_F(WholeProgramTest, AnAuthenticationReplyOf30MbOfValidJsonFailsTheStartUnder300Mb) {
    json rt = trafficAroundTheUser();
    rt["faults"] = json::array({{{"request", "auth"}, {"count", 0}, {"zeros_mb", 30}}});
    const auto program = start(rt, simulatorAtFrankfurt(json::array()));
    ASSERT_TRUE(waitForLogLine("Error Reader error")) << test::logText();
    EXPECT_EQ(program->waitForExit(30s), 5) << test::logText();
    EXPECT_NE(test::logText().find(" Authentication code: Failed writing received data"), std::string::npos)
        << test::logText();
    if (!test::sanitizedBuild) {
        EXPECT_LT(program->peakResidentBytes().value_or(300u << 20), 300u << 20);
    }
}

// An account without time shifting: the session start switches a kept simulator time off
// and stores it, shows the time shift of 0, and greys the time-shift captions in the window.
TEST_F(WholeProgramTest, AStandardAccountSwitchesTheKeptSimulatorTimeOff) {
    test::writeParameters({{"SIM_INSTALL_PATH", "C:\\Program Files\\Lockheed Martin\\Prepar3D v5\\"},
                           {"PROGRAM_VERSION", "10.9.8"},
                           {"KEEP_SIM_TIME_PAR", "true"},
                           {"TIME_SHIFT_HOURS", "3"}});
    json rt = trafficAroundTheUser();
    rt["auth"]["type"] = 1;
    const auto program =
        start(rt, simulatorAtFrankfurt(json::array()), {{"SKYVANE_WINDOW_SNAPSHOT", snapshotPath().string()}});
    ASSERT_TRUE(waitForLogLine("          Traffic Reader connected")) << test::logText();
    EXPECT_EQ(test::savedParameter("KEEP_SIM_TIME_PAR"), "false");
    EXPECT_TRUE(logHasLine("Time shift = 0")) << test::logText();
    int darkest = noCaption;
    EXPECT_TRUE(test::waitUntil(
        [&] {
            darkest = darkestTimeShiftCaptionPixel(snapshotPath());
            return darkest >= greyCaption && darkest != noCaption;
        },
        20s))
        << "the time-shift caption is not greyed: its darkest pixel is " << darkest;
    program->sendSignal(SIGTERM);
    EXPECT_EQ(program->waitForExit(30s), 0) << test::logText();
}

// A login that gives no session: the Weather Reader stops at once, the session start shows
// "Reader error" and asks for exit code 5, and the program ends on a failure status.
TEST_F(WholeProgramTest, AReaderErrorAtTheSessionStartEndsTheProgram) {
    json rt = trafficAroundTheUser();
    rt["faults"] = json::array({{{"request", "auth"}, {"number", 1}, {"count", 0}, {"status", 400}}});
    const auto program = start(rt, simulatorAtFrankfurt(json::array()));
    ASSERT_TRUE(waitForLogLine("Error Reader error")) << test::logText();
    ASSERT_TRUE(waitForLogLine("Exiting: SYSTEM ERROR")) << test::logText();
    EXPECT_EQ(program->waitForExit(30s), 5) << test::logText();
    EXPECT_EQ(test::countLogLines("Exiting: SYSTEM ERROR"), 1u) << test::logText();
}

// The window is closed between the simulator's report of an aircraft and the aircraft's
// set-up: the report is taken at the next request for the aircraft around the user (once
// in 100 passes of 10 ms), the set-up follows 200 passes (2 s) later, and the main loop
// ends at its next second after the close. Closed 1.2 s after the creation, the session
// most often ends in that window; the aircraft waiting for its set-up is removed too.
TEST_F(WholeProgramTest, AnAircraftWaitingForItsSetUpAtTheCloseIsRemovedToo) {
    const auto program = start(demoTraffic(), simulatorAtFrankfurt(json::array()));
    ASSERT_TRUE(test::waitUntil([this] { return traceCount("created") >= 1; }, 60s)) << test::logText();
    std::this_thread::sleep_for(1200ms);
    program->sendSignal(SIGTERM);
    EXPECT_EQ(program->waitForExit(30s), 0) << test::logText();
    EXPECT_TRUE(logHasLine("Exiting: USER CLOSED SIM")) << test::logText();
    EXPECT_GE(traceCount("created"), 1u);
    EXPECT_EQ(traceCount("removed"), traceCount("created")) << traceText();
}

} // namespace
} // namespace kiv
