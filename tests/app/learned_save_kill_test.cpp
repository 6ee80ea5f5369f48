// A kill of the whole program in the middle of the save of a learned airport file: the file
// is afterwards the old one or the new one, whole. The program runs on the demo's machine
// (the park airport EDDF with its learned file, the AI library, the data base); a close of
// the window saves the learned file, and the kill lands the moment the save's temporary
// file appears beside it.

#include "support/program_process.hpp"
#include "support/rt_standin.hpp"
#include "support/sandbox.hpp"
#include "support/standin_server.hpp"

#include <signal.h>
#include <sys/inotify.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>

namespace kiv {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::string readNative(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

bool runCommand(const std::string& command) { return std::system(command.c_str()) == 0; }

class LearnedSaveKillTest : public ::testing::Test {
protected:
    // The demo's machine and program folder, made as the demo's set-up makes them.
    void installDemo() {
        const fs::path source = SKYVANE_SOURCE_DIR;
        const fs::path tools = fs::path(SKYVANE_BINARY_DIR) / "bin";
        const fs::path p3d = box_.machine() / "drives/C/Program Files/Lockheed Martin/Prepar3D v5";
        for (const fs::path& folder : {box_.program() / "docs", box_.program() / "input", p3d / "SimObjects/Airplanes",
                                       p3d / "Scenery"})
            fs::create_directories(folder);
        test::writeNativeFile(box_.machine() / "registry.ini",
                              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Lockheed Martin\\Prepar3D v5]\r\n"
                              "\"SetupPath\"=\"C:\\\\Program Files\\\\Lockheed Martin\\\\Prepar3D v5\\\\\"\r\n");
        test::writeNativeFile(box_.machine() / "drives/C/Users/pilot/AppData/Roaming/InsideSystems/RealTraffic.lic",
                              fmt::format("{{\"License\":\"{}\"}}", test::rtTestKey));
        ASSERT_TRUE(runCommand(fmt::format("'{}' '{}' >/dev/null", (source / "scripts/demo-ai-library").string(),
                                           box_.machine().string())));
        downloads_.serve("release/version_P3D.json", "10.9.8\n");
        ASSERT_TRUE(runCommand(fmt::format("'{}' '{}' >/dev/null", (tools / "make-demo-dbase").string(),
                                           downloads_.folder().string())));
        ASSERT_TRUE(runCommand(fmt::format("'{}' '{}' '{}' '{}' >/dev/null", (tools / "make-demo-airport").string(),
                                           downloads_.folder().string(), box_.program().string(),
                                           box_.machine().string())));
        test::writeNativeFile(box_.machine() / "drives/C/ProgramData/Lockheed Martin/Prepar3D v5/scenery.cfg",
                              "[General]\r\nTitle=Prepar3D Scenery\r\n\r\n[Area.001]\r\nTitle=Skyvane Demo EDDF\r\n"
                              "Local=D:\\Addon Scenery\\Skyvane Demo EDDF\r\nLayer=1\r\nActive=TRUE\r\n"
                              "Required=FALSE\r\n");
    }

    std::unique_ptr<test::ProgramProcess> start() {
        std::ifstream in(fs::path(SKYVANE_SOURCE_DIR) / "scripts" / "demo-realtraffic.json");
        nlohmann::json traffic = nlohmann::json::parse(in);
        traffic["auth"]["license"] = test::rtTestKey;
        rt_ = std::make_unique<test::RealTrafficStandin>(traffic, box_.root());
        return std::make_unique<test::ProgramProcess>(
            box_.program(),
            test::ProgramProcess::Variables{
                {"SKYVANE_MACHINE", box_.machine().string()},
                {"SKYVANE_DOWNLOAD_BASE", downloads_.downloadBaseUrl()},
                {"SKYVANE_RT_API_BASE", rt_->baseUrl()},
                {"SKYVANE_SIM_SCENARIO", (fs::path(SKYVANE_SOURCE_DIR) / "scripts" / "demo-sim.json").string()},
                {"SKYVANE_SEED", "1"}},
            box_.root() / "output.txt");
    }

    std::string log() const { return readNative(box_.program() / "Log.txt"); }

    bool waitForLog(std::string_view text, std::chrono::seconds limit) const {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (log().find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(50ms);
        }
        return true;
    }

    test::Sandbox box_;
    test::ProgramLockFile lock_{box_.machine()};
    test::ServedDownloads downloads_{box_.root()};
    std::unique_ptr<test::RealTrafficStandin> rt_;
};

TEST_F(LearnedSaveKillTest, AKillDuringTheSaveLeavesTheOldOrTheNewFileWhole) {
    installDemo();
    const fs::path folder = box_.program() / "airports" / "learned" / "thirdparty" / "unknown";
    const fs::path learned = folder / "EDDF.xml";
    ASSERT_TRUE(fs::exists(learned));
    const std::string before = readNative(learned);

    const auto program = start();
    // The park airport is taken and its static parking placed.
    ASSERT_TRUE(waitForLog(" parked\r\n", 60s)) << log();
    std::this_thread::sleep_for(2s);

    // The save writes a temporary file beside the learned file and renames it over it: the
    // program is stopped the moment that file appears, then killed.
    const int watch = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, folder.c_str(), IN_CREATE), 0);
    program->sendSignal(SIGTERM);
    bool caught = false;
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (!caught && std::chrono::steady_clock::now() < end) {
        pollfd ready{watch, POLLIN, 0};
        if (::poll(&ready, 1, 100) <= 0) continue;
        alignas(inotify_event) char events[4096];
        const ssize_t got = ::read(watch, events, sizeof events);
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + at);
            const std::string name = event->len > 0 ? event->name : "";
            if (name.starts_with("EDDF.xml.") && name.ends_with(".tmp")) caught = true;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
        if (caught) {
            program->sendSignal(SIGSTOP);
            program->sendSignal(SIGKILL);
        }
    }
    ::close(watch);
    ASSERT_TRUE(caught) << "the learned file was not saved at the close\n" << log();
    EXPECT_TRUE(program->waitForExit(10s).has_value());

    const std::string after = readNative(learned);
    if (after != before) {
        pugi::xml_document document;
        EXPECT_TRUE(document.load_string(after.c_str())) << "the new file is whole";
        EXPECT_TRUE(document.document_element()) << after;
    }
    // The temporary file a kill leaves is the only other file, and the next start removes it.
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "EDDF.xml" || (name.starts_with("EDDF.xml.") && name.ends_with(".tmp"))) << name;
    }
}

} // namespace
} // namespace kiv
