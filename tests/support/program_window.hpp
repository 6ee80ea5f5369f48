#pragma once
// The program's own main window and settings for in-process tests of the start-up, the
// exit and the window's handlers, and a clock whose sleeps a test can watch.

#include "platform/clock.hpp"
#include "platform/window/win_types.hpp"
#include "support/test_window.hpp"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kiv::test {

// Registers the main window's class and creates the program's main window with its
// controls on the calling thread, which becomes its GUI thread, as the entry does.
platform::HWND createMainWindow();

// A test window that stands in for the main window while it lives: the messages that the
// program posts to its main window (WM_APP+1, WM_APP+2) and its redraw requests reach it
// and are recorded, without starting anything.
class MainWindowStandIn {
public:
    MainWindowStandIn();
    ~MainWindowStandIn();
    MainWindowStandIn(const MainWindowStandIn&) = delete;
    MainWindowStandIn& operator=(const MainWindowStandIn&) = delete;

    // How many of the message it got so far (pumps the calling thread's messages first).
    std::size_t count(platform::UINT message) const;
    // Pumps until it got `n` of the message; false when the limit passed.
    bool waitFor(platform::UINT message, std::size_t n,
                 std::chrono::milliseconds limit = std::chrono::seconds(20)) const;

private:
    TestWindow window_;
    platform::HWND previous_;
};

// The value parameters.xml holds for a key; nullopt when the file or the key is missing.
std::optional<std::string> savedParameter(std::string_view key);

// Writes parameters.xml (creating the data folder) with these keys and values only.
void writeParameters(const std::vector<std::pair<std::string_view, std::string>>& values);

// The information text the status line shows now.
std::string infoText();

// Log.txt of the program folder as lines (CR LF removed); empty when there is none.
std::string logText();
bool logHasLine(std::string_view line);
std::size_t countLogLines(std::string_view line);

// A manual clock that calls a hook before each sleep (on the sleeping thread) and then
// moves its time on by the sleep. Installed for the life of the object.
class WatchedClock final : public platform::Clock {
public:
    using SleepHook = std::function<void(std::chrono::nanoseconds)>;

    explicit WatchedClock(SleepHook hook = {},
                          std::chrono::system_clock::time_point start = std::chrono::system_clock::now());
    ~WatchedClock() override;
    WatchedClock(const WatchedClock&) = delete;
    WatchedClock& operator=(const WatchedClock&) = delete;

    std::chrono::system_clock::time_point utcNow() override { return time_.utcNow(); }
    std::chrono::steady_clock::time_point steadyNow() override { return time_.steadyNow(); }
    void sleepFor(std::chrono::nanoseconds duration) override;

    // Time slept so far on this clock.
    std::chrono::nanoseconds slept() const;

private:
    SleepHook hook_;
    mutable platform::ManualClock time_;
    std::chrono::steady_clock::time_point start_;
};

// Polls `done` every 10 ms of real time until it holds or the limit passes.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10));

} // namespace kiv::test
