/*
 * Feeds JSON texts to gf_parseScenario and checks the Scenario that comes back or the error that
 * is thrown. The accepted texts range from one that fills many keys to one with only a position,
 * which shows the defaults. The refused ones must throw a std::runtime_error whose message
 * contains a given piece of text, so wording around that piece may change freely.
 */
#include "platform/simconnect/sim_scenario.hpp"

#include "support/sandbox.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace kiv::platform::sim {
namespace {

TEST(SimScenario, ReadsEveryKey) {
    const Scenario s = gf_parseScenario(R"({
      "application": {"name": "Lockheed Martin® Prepar3D® v6", "version": [6, 0, 34, 31011]},
      "ground_elevation_ft": 364, "frame_rate": 30,
      "user": {"lat": 50.0379, "lon": 8.5622, "altitude_ft": 373, "heading_deg": 250, "on_ground": true,
               "title": "Demo User A320", "atc_model": "A320",
               "path": [{"t": 0, "lat": 50.0379, "lon": 8.5622, "altitude_ft": 373, "heading_deg": 250, "on_ground": true},
                        {"t": 60, "lat": 50.05, "lon": 8.6, "altitude_ft": 2000, "heading_deg": 255, "on_ground": false}]},
      "static_cg_ft": {"default": 9, "titles": {"Some Title": 7.5}},
      "unknown_titles": ["A Title The Simulator Does Not Have"],
      "events": [{"t": 600, "kind": "quit"}, {"t": 5, "kind": "exception", "number": 22},
                 {"t": 7, "kind": "frame_rate", "value": 55}]})");
    EXPECT_EQ(s.applicationName, "Lockheed Martin® Prepar3D® v6");
    EXPECT_EQ(s.version, (std::array<std::uint32_t, 4>{6, 0, 34, 31011}));
    EXPECT_EQ(s.groundElevation_ft, 364);
    EXPECT_EQ(s.user.altitude_ft, 373);
    EXPECT_EQ(s.user.atcModel, "A320");
    // ASSERT stops the test here if the size is wrong, because indexing past the end of the vector
    // below would be undefined.
    ASSERT_EQ(s.user.path.size(), 2u);
    EXPECT_FALSE(s.user.path[1].onGround);
    // With at, a title that was not read throws and fails the test instead of silently adding an
    // entry.
    EXPECT_EQ(s.staticCgByTitle.at("Some Title"), 7.5);
    EXPECT_EQ(s.unknownTitles.size(), 1u);
    ASSERT_EQ(s.events.size(), 3u);
    // Events keep the order of the text and are not sorted by time: the exception at t 5 comes
    // second, after the quit at t 600.
    EXPECT_EQ(s.events[1].kind, EventKind::exception);
    EXPECT_EQ(s.events[1].number, 22u);
    EXPECT_EQ(s.events[2].value, 55);
}

TEST(SimScenario, OnlyTheUserPositionIsRequired) {
    const Scenario s = gf_parseScenario(R"({"user": {"lat": 1.5, "lon": 2.5}})");
    EXPECT_EQ(s.user.lat, 1.5);
    // An altitude that is not given stays an empty optional, so it can be told apart from an
    // altitude of 0.
    EXPECT_FALSE(s.user.altitude_ft.has_value());
    EXPECT_EQ(s.frameRate, 30);
    EXPECT_EQ(s.staticCgDefault_ft, 9);
}

TEST(SimScenario, TheLargestNumbersAreTaken) {
    // 4294967295 is 2^32 - 1, the most a 32-bit unsigned integer holds. The version part 2.0 is
    // written as a fraction but has a whole value, so it is accepted as 2.
    const Scenario s = gf_parseScenario(
        R"({"user": {"lat": 1, "lon": 1}, "application": {"version": [4294967295, 0, 1, 2.0]},
            "events": [{"t": 0, "kind": "exception", "number": 4294967295}]})");
    EXPECT_EQ(s.version[0], 4294967295u);
    EXPECT_EQ(s.version[3], 2u);
    EXPECT_EQ(s.events.at(0).number, 4294967295u);
}

TEST(SimScenario, ErrorsNameWhatIsWrong) {
    // Each pair holds a text and a piece its error must contain. Unknown keys are collected and
    // named together with their path, as in "colour, wind" or user.path[0].alt. The number cases
    // sit on both sides of the allowed range and between whole values: -1, 2.5, 1e20 and
    // 4294967296, which is one more than the largest accepted number.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"user": {"lat": 1, "lon": 2}, "colour": 1, "wind": 2})", "unknown keys: colour, wind"},
        {R"({"user": {"lat": 1, "lon": 2, "speed": 3}})", "unknown keys: user.speed"},
        {R"({"user": {"lat": 1, "lon": 2, "path": [{"t": 0, "lat": 1, "lon": 2, "alt": 3}]}})",
         "unknown keys: user.path[0].alt"},
        {R"({"user": {"lat": 1, "lon": 2}, "static_cg_ft": {"default": 9, "heli": 3}})",
         "unknown keys: static_cg_ft.heli"},
        {R"({"user": {"lat": 1, "lon": 2}, "events": [{"t": 1, "kind": "quit", "when": 2}]})",
         "unknown keys: events[0].when"},
        {R"({"user": {"lat": 1}})", "user.lon is missing"},
        {R"({"ground_elevation_ft": 3})", "user is missing"},
        {R"({"user": {"lat": 1, "lon": 2}, "events": [{"t": 1, "kind": "crash"}]})", "unknown event kind \"crash\""},
        {R"({"user": {"lat": "north", "lon": 2}})", "\"lat\" must be a number"},
        {"{not json", "not a JSON text"},
        {R"({"user": {"lat": 1, "lon": 1}, "events": [{"t": 0, "kind": "exception", "number": -1}]})",
         "events[0].number must be a whole number from 0 to 4294967295"},
        {R"({"user": {"lat": 1, "lon": 1}, "events": [{"t": 0, "kind": "exception", "number": 2.5}]})",
         "events[0].number must be a whole number"},
        {R"({"user": {"lat": 1, "lon": 1}, "application": {"version": [1e20, 1, 1, 1]}})",
         "application.version[0] must be a whole number from 0 to 4294967295"},
        {R"({"user": {"lat": 1, "lon": 1}, "application": {"version": [5, 4294967296, 1, 1]}})",
         "application.version[1] must be a whole number"},
        {R"({"user": {"lat": 1, "lon": 1}, "application": {"version": [5, 4, -9, 1]}})",
         "application.version[2] must be a whole number"},
    };
    // The text itself is the trace, so a failure shows which input caused it. An exception of
    // another type is not caught here and fails the test.
    for (const auto& [json, message] : cases) {
        SCOPED_TRACE(json);
        try {
            gf_parseScenario(json);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
}

// The scenarios of ../shared/findings that once cast an event number of -1 and a version of
// 1e20 into unsigned integers.
TEST(SimScenario, TheFoundScenariosAreRefusedWithAClearError) {
    // The findings folder lies beside the real data folder. The test is skipped only when the
    // whole folder is absent, not when one of the two files is.
    const std::filesystem::path findings = test::realDataFolder().parent_path() / "findings";
    if (!std::filesystem::exists(findings)) GTEST_SKIP() << "the findings folder is not there";
    for (const char* name : {"sim-scenario-event-number-minus-1.json", "sim-scenario-version-1e20.json"}) {
        SCOPED_TRACE(name);
        std::ifstream in(findings / name);
        std::ostringstream text;
        text << in.rdbuf();
        try {
            gf_parseScenario(text.str());
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            // The files fail on different keys, an event number and a version part, so only the
            // wording that both messages share is compared.
            EXPECT_NE(std::string(e.what()).find("must be a whole number from 0 to 4294967295"), std::string::npos)
                << e.what();
        }
    }
}

} // namespace
} // namespace kiv::platform::sim
