#include "airfields/airportfiles/apf_locations.hpp"

#include "platform/files.hpp"
#include "support/program_sandbox.hpp"
#include "support/standin_server.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace kiv {
namespace {

class ApfLocationTest : public ::testing::Test {
protected:
    ApfLocationTest() { gf_forgetStockProbe(); }
    ~ApfLocationTest() override { gf_forgetStockProbe(); }

    // Asks until the probe, which runs on a thread of its own, has answered.
    static std::optional<bool> answerFor(const std::string& icao) {
        for (int i = 0; i < 2000; ++i) {
            if (const std::optional<bool> found = lf_existsStockApfOnServer(icao)) return found;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return std::nullopt;
    }

    // Asks for the airport's file until the answer is in.
    static std::optional<std::string> pathFor(const std::string& icao) {
        for (int i = 0; i < 2000; ++i) {
            if (std::optional<std::string> path = gf_findApf(icao)) return path;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return std::nullopt;
    }

    bool loggedSinceMark(std::string_view start) const {
        const std::vector<std::string> lines = box_.logLinesSinceMark();
        return std::any_of(lines.begin(), lines.end(), [start](const std::string& line) { return line.starts_with(start); });
    }

    test::ProgramSandbox box_;
    test::ServedDownloads downloads_{box_.root()};
};

TEST_F(ApfLocationTest, TheFirstFileInSearchOrderWins) {
    struct Case {
        std::vector<std::pair<const char*, const char*>> files;
        const char* expected;
    };
    const Case cases[] = {
        {{{"airports\\my_thirdparty\\EGLL.txt", "archive/thirdparty/Some%20Pub/EGLL.xml  \r\nsecond\r\n"},
          {"airports\\my_ORBX\\EGLL.xml", "x"}},
         "archive/thirdparty/Some%20Pub/EGLL.xml"},
        {{{"airports\\my_thirdparty\\EGLL.xml", "x"}, {"airports\\my_ORBX\\EGLL.txt", "archive/simaddon/EGLL.xml"}},
         "airports\\my_thirdparty\\EGLL.xml"},
        {{{"airports\\my_ORBX\\EGLL.txt", "archive/simaddon/EGLL.xml\n"}, {"airports\\my_ORBX\\EGLL.xml", "x"}},
         "archive/simaddon/EGLL.xml"},
        {{{"airports\\my_ORBX\\EGLL.xml", "x"}}, "airports\\my_ORBX\\EGLL.xml"},
        // An empty link file is passed over; a line without 'l' ends the search with nothing.
        {{{"airports\\my_thirdparty\\EGLL.txt", ""}, {"airports\\my_ORBX\\EGLL.xml", "x"}},
         "airports\\my_ORBX\\EGLL.xml"},
        {{{"airports\\my_thirdparty\\EGLL.txt", "nothing here"}, {"airports\\my_ORBX\\EGLL.xml", "x"}}, ""},
        // Lines that are no archive path are reported and ignored.
        {{{"airports\\my_thirdparty\\EGLL.txt", "archive/../../secret.xml"}, {"airports\\my_ORBX\\EGLL.xml", "x"}},
         "airports\\my_ORBX\\EGLL.xml"},
        {{{"airports\\my_thirdparty\\EGLL.txt", "C:\\Windows\\win.ini.xml"}}, ""},
        {{{"airports\\my_thirdparty\\EGLL.txt", "archive/thirdparty/a/b/EGLL.xml"}}, ""},
        {{{"airports\\my_thirdparty\\EGLL.txt", "http://elsewhere/archive/stock/EGLL.xml"}}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        platform::removeAll("airports");
        for (const auto& [path, content] : c.files) box_.writeFile(path, content);
        EXPECT_EQ(pathFor("EGLL"), c.expected);
        EXPECT_TRUE(gf_isApfAvailable("EGLL"));
    }
    EXPECT_NE(box_.readFile("Log.txt").find("===> link file airports\\my_thirdparty\\EGLL.txt holds no archive path, "
                                            "ignored: \"archive/../../secret.xml\""),
              std::string::npos);
}

TEST_F(ApfLocationTest, TheStockFileIsFoundOnTheServerAndTheAnswerIsRemembered) {
    box_.markLog();
    EXPECT_EQ(gf_findApf("EDDF"), std::nullopt); // the server is being asked
    EXPECT_EQ(answerFor("EDDF"), false);         // 404: not on the server
    EXPECT_EQ(gf_isApfAvailable("EDDF"), false);
    EXPECT_EQ(gf_findApf("EDDF"), "");
    EXPECT_FALSE(platform::exists("EDDF.xml"));
    // The server's "no such file" is an answer, not a problem.
    EXPECT_FALSE(loggedSinceMark("===> ")) << box_.readFile("Log.txt");
    downloads_.serve("P3D/archive/stock/EDDF.xml", "<parkpositions/>");
    downloads_.serve("P3D/archive/stock/EGLL.xml", "<parkpositions/>");
    // Each airport's answer stays until the reset, also while another airport is asked about.
    EXPECT_EQ(answerFor("EGLL"), true);
    EXPECT_EQ(gf_findApf("EDDF"), "");
    EXPECT_EQ(gf_findApf("EGLL"), "archive/stock/EGLL.xml");
    gf_forgetStockProbe();
    EXPECT_EQ(pathFor("EDDF"), "archive/stock/EDDF.xml");
    EXPECT_FALSE(platform::exists("EDDF.xml"));
    downloads_.withdraw("P3D/archive/stock/EDDF.xml");
    gf_forgetStockProbe();
    EXPECT_EQ(answerFor("EDDF"), false);
}

// A failed transfer counts as no file for the question it answers, and the failure is
// logged; the next question asks the server again, so a brief outage does not turn
// parking off for the session.
TEST_F(ApfLocationTest, AFailedProbeAnswersNoOnceAndIsAskedAgain) {
    downloads_.serve("P3D/archive/stock/EDDF.xml", "<parkpositions/>");
    {
        const test::CannedServer failing("HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\n\r\n");
        const test::ScopedEnvironment base("SKYVANE_DOWNLOAD_BASE", failing.baseUrl());
        box_.markLog();
        EXPECT_EQ(pathFor("EDDF"), "");
        EXPECT_TRUE(loggedSinceMark("===> transfer of "));
        EXPECT_FALSE(platform::exists("EDDF.xml"));
    }
    EXPECT_EQ(pathFor("EDDF"), "archive/stock/EDDF.xml");
}

// A server that stalls in the middle of the file never holds the caller, and the reset
// ends the transfer.
TEST_F(ApfLocationTest, AStalledServerHoldsNoCaller) {
    const test::CannedServer stalling("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n<park");
    const test::ScopedEnvironment base("SKYVANE_DOWNLOAD_BASE", stalling.baseUrl());
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(gf_isApfAvailable("EDDF"), std::nullopt);
        EXPECT_EQ(gf_findApf("EDDF"), std::nullopt);
    }
    gf_forgetStockProbe();
    EXPECT_FALSE(platform::exists("EDDF.xml"));
}

TEST_F(ApfLocationTest, LearnedFilesLieBesideTheirAirportFilesKind) {
    struct Case {
        const char* path;
        const char* publisher;
        const char* expected;
    };
    const Case cases[] = {
        {"", "x", ""},
        {"archive/stock/EGLL.xml", "x", "airports\\learned\\stock\\EGLL.xml"},
        {"archive/simaddon/EGLL.xml", "x", "airports\\learned\\simaddon\\EGLL.xml"},
        {"archive/thirdparty/Some%20Publisher/EGLL.xml", "x", "airports\\learned\\thirdparty\\Some Publisher\\EGLL.xml"},
        {"archive/thirdparty/../EGLL.xml", "x", ""},
        {"airports\\my_thirdparty\\EGLL.xml", "Some Publisher", "airports\\learned\\thirdparty\\Some Publisher\\EGLL.xml"},
        {"airports\\my_thirdparty2024\\EGLL.xml", "P", "airports\\learned\\thirdparty\\P\\EGLL.xml"},
        {"airports\\my_thirdparty\\EGLL.xml", "", "airports\\learned\\thirdparty\\EGLL.xml"},
        {"airports\\my_ORBX\\EGLL.xml", "anything", "airports\\learned\\simaddon\\EGLL.xml"},
        // A publisher is one folder name: separators, drives and dots do not make folders.
        {"airports\\my_thirdparty\\EGLL.xml", "..\\..\\Windows", "airports\\learned\\thirdparty\\unknown\\EGLL.xml"},
        {"airports\\my_thirdparty\\EGLL.xml", "C:", "airports\\learned\\thirdparty\\unknown\\EGLL.xml"},
        {"airports\\my_thirdparty\\EGLL.xml", "..", "airports\\learned\\thirdparty\\unknown\\EGLL.xml"},
        {"elsewhere\\EGLL.xml", "x", "elsewhere\\EGLL.xml"},
    };
    for (const Case& c : cases) EXPECT_EQ(gf_learnedApfPath(c.path, c.publisher), c.expected) << c.path << c.publisher;
}

TEST_F(ApfLocationTest, StandsOverlapWhenTheirRadiiReachEachOther) {
    // 0.0001 degrees of latitude is 11.119 m: centres 36 m and 37 m apart.
    const double degreesPerMetre = 0.0001 / 11.119492664455873;
    struct Case {
        double apart_m;
        bool overlap;
    };
    for (const Case& c : {Case{36, true}, Case{37, false}}) {
        std::vector<ParkPosition> stands;
        stands.emplace_back("A", std::vector<ParkPosOption>{}, 50.0, 8.0, 0, 20, false, false, false);
        stands.emplace_back("B", std::vector<ParkPosOption>{}, 50.0 + c.apart_m * degreesPerMetre, 8.0, 0, 20, false,
                            false, false);
        stands.emplace_back("C", std::vector<ParkPosOption>{}, 51.0, 8.0, 0, 20, false, false, false);
        for (std::size_t i = 0; i < stands.size(); ++i) stands[i].standId = static_cast<std::int32_t>(i + 1);
        lf_findOverlappingStands(stands);
        EXPECT_EQ(stands[0].adjacentIds, c.overlap ? std::vector<std::int32_t>{2} : std::vector<std::int32_t>{});
        EXPECT_EQ(stands[1].adjacentIds, c.overlap ? std::vector<std::int32_t>{1} : std::vector<std::int32_t>{});
        EXPECT_TRUE(stands[2].adjacentIds.empty());
    }
}

} // namespace
} // namespace kiv
