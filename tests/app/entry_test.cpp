// The whole program as a process: bin/skyvane of the build folder, run in a sandbox
// program folder on a stand-in machine with the download stand-in.

#include "core/program_folders.hpp"
#include "platform/files.hpp"
#include "support/airport_files.hpp"
#include "support/ai_library.hpp"
#include "support/dbase_writer.hpp"
#include "support/program_process.hpp"
#include "support/program_window.hpp"
#include "support/sandbox.hpp"
#include "support/standin_server.hpp"

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace kiv {
namespace {

using namespace std::chrono_literals;
using test::logHasLine;

constexpr const char* appCredential = "C:\\Users\\pilot\\AppData\\Roaming\\InsideSystems\\RealTraffic.lic";
// The start-up's last step, the session, begins by waiting for the simulator.
constexpr const char* lastStartStep = "Waiting for Prepar3Dv5 ...";

class ProgramTest : public ::testing::Test {
protected:
    ProgramTest() {
        test::installProgram(box_, downloads_);
    }

    std::unique_ptr<test::ProgramProcess> start(const std::string& outputName = "output.txt") const {
        return std::make_unique<test::ProgramProcess>(
            box_.program(),
            test::ProgramProcess::Variables{{"SKYVANE_MACHINE", box_.machine().string()},
                                            {"SKYVANE_DOWNLOAD_BASE", downloads_.downloadBaseUrl()}},
            box_.root() / outputName);
    }

    // What the program wrote to its standard output and error.
    std::string output(const std::string& name = "output.txt") const {
        std::ifstream in(box_.root() / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    static bool waitForLogLine(std::string_view line) {
        return test::waitUntil([line] { return logHasLine(line); }, 20s);
    }

    test::Sandbox box_;
    test::ProgramLockFile lock_{box_.machine()};
    test::ServedDownloads downloads_{box_.root()};
};

TEST_F(ProgramTest, AFirstRunStartsUpAndEndsOnATermSignal) {
    box_.writeFile(appCredential, "{\"License\":\"k3y-0f-the-app\",\"Name\":\"pilot\"}");
    const auto program = start();
    ASSERT_TRUE(waitForLogLine(lastStartStep)) << test::logText();

    const std::string log = test::logText();
    EXPECT_TRUE(std::regex_search(
        log,
        std::regex(
            R"(^\w{3} \w{3} \d\d \d\d:\d\d:\d\d \d{4} \(utc\) SKVN_P3D version 10\.9\.8 for Prepar3D v5/v6\n)")))
        << log;
    EXPECT_TRUE(platform::isRegularFile(gf_parametersFilePath()));
    // The livery scan removes output\errors, and a scan without errors leaves it away.
    for (const std::string_view folder : createdFolders)
        EXPECT_EQ(platform::isDirectory(folder), folder != outputErrorsFolder) << folder;
    EXPECT_EQ(box_.readFile("RealTraffic.lic"), box_.readFile(appCredential));
    EXPECT_TRUE(logHasLine(fmt::format("copied your \"{}\" to here", appCredential)));
    EXPECT_TRUE(logHasLine(fmt::format("Your RealTraffic license was taken from \"{}\"", appCredential)));
    EXPECT_EQ(log.find("k3y-0f-the-app"), std::string::npos);
    EXPECT_TRUE(logHasLine("P3Dv5detected"));
    EXPECT_FALSE(logHasLine("===> Program Version file not found?"));
    EXPECT_TRUE(logHasLine("2 airports read from \"input\\airports_p3d.xml\""));
    EXPECT_TRUE(logHasLine("Warning: Scan has not found any add-on airports"));
    EXPECT_TRUE(logHasLine("airports\\my_park_airports.txt not found"));
    // The first run scans the user's AI aircraft into the livery list and loads it.
    EXPECT_TRUE(logHasLine("2 liveries in output\\LiveriesScanned.xml"));
    EXPECT_TRUE(logHasLine("2 liveries read from output\\LiveriesScanned.xml"));
    EXPECT_TRUE(platform::isRegularFile(liveriesScannedFile));
    EXPECT_EQ(log.find("\nError "), std::string::npos) << log;

    program->sendSignal(SIGTERM);
    EXPECT_EQ(program->waitForExit(6s), 0);
    EXPECT_TRUE(logHasLine("Exiting: USER CLOSED SIM"));
    EXPECT_TRUE(logHasLine("User closed SKVN_P3D"));
    EXPECT_EQ(test::savedParameter("SIM_INSTALL_PATH"), "C:\\Program Files\\Lockheed Martin\\Prepar3D v5\\");
    EXPECT_EQ(test::savedParameter("PROGRAM_VERSION"), "10.9.8");
    EXPECT_EQ(test::savedParameter("SCAN_LIVERIES"), "false");
}

TEST_F(ProgramTest, WithoutACredentialTheTemplateIsWrittenAndTheErrorShown) {
    const auto program = start();
    const std::string error = "Error 899: No RealTraffic license found, note that no license usage of "
                              "SKVN_P3D has been discontinued ...";
    ASSERT_TRUE(waitForLogLine(error)) << test::logText();
    EXPECT_EQ(box_.readFile("RealTraffic.lic"),
              "{\"License\":\"fill in your license here\",\"Name\":\"not relevant\"}");
    EXPECT_TRUE(logHasLine("A RealTraffic license file \"RealTraffic.lic\" created to fill in your license"));
    EXPECT_FALSE(logHasLine(lastStartStep));

    program->sendSignal(SIGTERM);
    EXPECT_EQ(program->waitForExit(6s), 0);
    EXPECT_TRUE(logHasLine("Exiting: USER CLOSED SIM"));
}

TEST_F(ProgramTest, ASecondInstanceEndsAtOnceAndLeavesTheLogAlone) {
    box_.writeFile("RealTraffic.lic", "{\"License\":\"k3y\"}");
    const auto first = start();
    ASSERT_TRUE(waitForLogLine(lastStartStep)) << test::logText();
    const std::string log = box_.readFile("Log.txt");

    const auto second = start("second-output.txt");
    EXPECT_EQ(second->waitForExit(5s), 255); // -1
    EXPECT_EQ(box_.readFile("Log.txt"), log);
    EXPECT_FALSE(platform::exists("Log0.txt"));

    first->sendSignal(SIGTERM);
    EXPECT_EQ(first->waitForExit(6s), 0);
}

// A start from a folder that is no program folder tells why on standard error, as the
// window's status line would, instead of looking like a hang.
TEST_F(ProgramTest, AStartFromTheWrongFolderSaysWhyOnStandardError) {
    platform::removeAll("docs");
    const auto program = start();
    const std::string error = "Error 41: SKVN_P3D must be run from the SKVN_P3D folder!";
    ASSERT_TRUE(waitForLogLine(error)) << test::logText();
    ASSERT_TRUE(test::waitUntil([&] { return output().find(error + "\n") != std::string::npos; }, 5s)) << output();
    program->sendSignal(SIGTERM);
    EXPECT_EQ(program->waitForExit(6s), 0);
}

// A run that ends on a system error (here: the data base cannot be downloaded) ends the
// process with status 5, so that no script takes it for success.
TEST_F(ProgramTest, ASystemErrorEndsTheProcessWithANonZeroStatus) {
    box_.writeFile("RealTraffic.lic", "{\"License\":\"k3y\"}");
    downloads_.withdraw("dbase.zip");
    const auto program = start();
    EXPECT_EQ(program->waitForExit(30s), 5) << test::logText();
    EXPECT_TRUE(logHasLine("Exiting: SYSTEM ERROR"));
}

// SIGHUP (the terminal was closed) closes the program as SIGINT and SIGTERM do. The log
// names the stand-in machine in use once, right after its header.
TEST_F(ProgramTest, AHangUpClosesTheProgramAndTheLogNamesTheMachine) {
    box_.writeFile("RealTraffic.lic", "{\"License\":\"k3y\"}");
    const auto program = start();
    ASSERT_TRUE(waitForLogLine(lastStartStep)) << test::logText();
    program->sendSignal(SIGHUP);
    EXPECT_EQ(program->waitForExit(6s), 0);
    EXPECT_TRUE(logHasLine("Exiting: USER CLOSED SIM"));
    const std::string log = test::logText();
    const std::size_t second = log.find('\n') + 1;
    EXPECT_EQ(log.substr(second, log.find('\n', second) - second),
              "Stand-in Windows machine: " + box_.machine().string());
    EXPECT_EQ(test::countLogLines("Stand-in Windows machine: " + box_.machine().string()), 1u);
}

// SKYVANE_MACHINE naming a file is said on standard error, and the program stops before it
// writes anything.
TEST_F(ProgramTest, AMachineVariableNamingAFileStopsTheStart) {
    test::writeNativeFile(box_.root() / "machine-file", "not a folder");
    test::ProgramProcess program(box_.program(),
                                 {{"SKYVANE_MACHINE", (box_.root() / "machine-file").string()},
                                  {"SKYVANE_DOWNLOAD_BASE", downloads_.downloadBaseUrl()}},
                                 box_.root() / "output.txt");
    EXPECT_EQ(program.waitForExit(5s), 1);
    EXPECT_EQ(output(),
              "Skyvane: SKYVANE_MACHINE names \"" + (box_.root() / "machine-file").string() +
                  "\", which is not a folder\n");
    EXPECT_FALSE(platform::exists("Log.txt"));
}

// The lock file a run of the program makes for its machine goes with the test.
TEST_F(ProgramTest, TheLockFileOfARunGoesWithTheTest) {
    box_.writeFile("RealTraffic.lic", "{\"License\":\"k3y\"}");
    std::string lockFile;
    {
        const test::ProgramLockFile lock(box_.machine());
        lockFile = lock.path();
        const auto program = start();
        ASSERT_TRUE(waitForLogLine(lastStartStep)) << test::logText();
        program->sendSignal(SIGTERM);
        EXPECT_EQ(program->waitForExit(6s), 0);
        EXPECT_TRUE(std::filesystem::exists(lockFile));
    }
    EXPECT_FALSE(std::filesystem::exists(lockFile));
}

// Without a log the program ends at once, with a code that tells it from a normal end.
TEST_F(ProgramTest, ALogThatCannotBeOpenedEndsTheProgram) {
    platform::createDirectory("Log.txt");
    const auto program = start();
    EXPECT_EQ(program->waitForExit(5s), 1);
    EXPECT_TRUE(platform::isDirectory("Log.txt"));
    EXPECT_FALSE(platform::exists(gf_parametersFilePath()));
}

} // namespace
} // namespace kiv
