// The main window as a person sees it: the program draws its whole window into the PNG
// that SKYVANE_WINDOW_SNAPSHOT names, headless or not, and with a display (an Xvfb server
// here) it shows the same window on the screen.

#include "support/picture.hpp"
#include "support/program_process.hpp"
#include "support/program_window.hpp"
#include "support/sandbox.hpp"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include <fmt/format.h>
#include <gtest/gtest.h>

extern char** environ;

namespace kiv {
namespace {

using namespace std::chrono_literals;

using test::describe;
using test::Picture;
using test::Rgb;

constexpr Rgb black{0, 0, 0}, lightBlue{0x99, 0xCC, 0xFF}, red{0xFF, 0, 0}, white{0xFF, 0xFF, 0xFF};

// Places inside each band where nothing is written, and one inside a check box.
struct Spot {
    const char* what;
    int x, y;
    Rgb colour;
};
const Spot spots[] = {
    {"top band", 300, 2, black},
    {"info band", 600, 50, black},
    {"controls band", 870, 380, lightBlue},
    {"statistics band", 440, 420, black},
    {"status band with the start-up error", 860, 470, red},
    {"SCAN_LIVERIES check box", 8, 152, white},
};

// The program started in an empty folder: the start-up stops at once with an error on the
// status line, and the window stays open.
class WindowDisplayTest : public ::testing::Test {
protected:
    std::unique_ptr<test::ProgramProcess> start(const std::string& display) const {
        return std::make_unique<test::ProgramProcess>(
            box_.program(),
            test::ProgramProcess::Variables{{"SKYVANE_MACHINE", box_.machine().string()},
                                            {"SKYVANE_WINDOW_SNAPSHOT", snapshot().string()},
                                            {"DISPLAY", display}},
            box_.root() / "output.txt");
    }
    std::filesystem::path snapshot() const { return box_.root() / "window.png"; }

    // Waits until the snapshot shows the start-up error.
    bool waitForErrorShown() const {
        return test::waitUntil(
            [this] {
                const Picture picture(snapshot());
                return picture.valid() && picture.at(860, 470) == red;
            },
            20s);
    }

    test::Sandbox box_;
};

TEST_F(WindowDisplayTest, TheSnapshotShowsTheWholeWindowWithoutADisplay) {
    const auto program = start("");
    ASSERT_TRUE(waitForErrorShown()) << test::logText();
    const Picture picture(snapshot());
    // The client area, which the bands fill to the bottom of the status band.
    EXPECT_EQ(picture.width(), 880);
    EXPECT_EQ(picture.height(), 476);
    for (const Spot& spot : spots)
        EXPECT_EQ(picture.at(spot.x, spot.y), spot.colour) << spot.what << " " << describe(picture.at(spot.x, spot.y));
    // The owner line at the top right is drawn whole: its text ends before the window's edge.
    const auto ownerColumns = [&picture](int fromX, int toX) {
        int drawn = 0;
        for (int x = fromX; x < toX; ++x)
            for (int y = 2; y < 26; ++y)
                if (picture.at(x, y) != black) ++drawn;
        return drawn;
    };
    EXPECT_GT(ownerColumns(632, 860), 0);
    EXPECT_EQ(ownerColumns(870, 880), 0) << "the owner line is cut at the right edge";
    program->sendSignal(SIGTERM);
    EXPECT_TRUE(program->waitForExit(20s).has_value());
}

std::optional<std::string> onPath(const char* tool) {
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "";
    for (std::size_t start = 0; start <= folders.size();) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const std::filesystem::path candidate = std::filesystem::path(folders.substr(start, end - start)) / tool;
        if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
        start = end + 1;
    }
    return std::nullopt;
}

// An X server without a screen of its own, for the time of a test.
class VirtualScreen {
public:
    VirtualScreen(const std::string& xvfb, int number) : number_(number) {
        const std::string display = fmt::format(":{}", number);
        const char* argv[] = {xvfb.c_str(), display.c_str(), "-screen", "0", "1400x700x24", "-nolisten", "tcp",
                              nullptr};
        if (posix_spawn(&pid_, xvfb.c_str(), nullptr, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = -1;
    }
    ~VirtualScreen() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    VirtualScreen(const VirtualScreen&) = delete;
    VirtualScreen& operator=(const VirtualScreen&) = delete;

    bool ready() const {
        const std::string socket = fmt::format("/tmp/.X11-unix/X{}", number_);
        return pid_ > 0 && test::waitUntil([&] { return std::filesystem::exists(socket); }, 10s);
    }
    std::string display() const { return fmt::format(":{}", number_); }

private:
    int number_;
    pid_t pid_ = -1;
};

TEST_F(WindowDisplayTest, TheWindowOnTheScreenShowsWhatTheSnapshotShows) {
    const std::optional<std::string> xvfb = onPath("Xvfb");
    const std::optional<std::string> import = onPath("import");
    if (!xvfb || !import) GTEST_SKIP() << "Xvfb or ImageMagick's import is not installed (scripts/install-deps installs them)";
    const int number = 90 + static_cast<int>(getpid() % 500);
    const VirtualScreen screen(*xvfb, number);
    ASSERT_TRUE(screen.ready()) << "Xvfb did not start on " << screen.display();

    const auto program = start(screen.display());
    ASSERT_TRUE(waitForErrorShown()) << test::logText();
    const Picture snapshot(this->snapshot());
    ASSERT_TRUE(snapshot.valid());

    // Without a window manager the window stands at its saved place, 400, 20 by default.
    const std::filesystem::path shot = box_.root() / "screen.png";
    std::string mismatch = "no screenshot";
    const bool same = test::waitUntil(
        [&] {
            const std::string command =
                fmt::format("'{}' -display {} -window root '{}' 2>/dev/null", *import, screen.display(), shot.string());
            if (std::system(command.c_str()) != 0) return false;
            const Picture picture(shot);
            if (!picture.valid()) return false;
            mismatch.clear();
            for (const Spot& spot : spots) {
                const Rgb seen = picture.at(400 + spot.x, 20 + spot.y);
                if (seen != snapshot.at(spot.x, spot.y)) mismatch += fmt::format("{}: {}; ", spot.what, describe(seen));
            }
            return mismatch.empty();
        },
        20s);
    EXPECT_TRUE(same) << mismatch;
    program->sendSignal(SIGTERM);
    EXPECT_TRUE(program->waitForExit(20s).has_value());
}

} // namespace
} // namespace kiv
