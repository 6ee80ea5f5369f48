/*
 * Checks how the process ends: a signal becomes WM_CLOSE for the main window, or ends the process
 * when there is none, and endProcess flushes output but skips static destructors. Endings run as
 * death tests in a child process, judged by exit code and stderr.
 */
#include "platform/window/closing.hpp"
#include "platform/window/testing.hpp"
#include "platform/window/window.hpp"
#include "support/test_window.hpp"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <thread>
#include <unistd.h>

namespace kiv::platform {
namespace {

using test::TestWindow;

class ClosingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // This style starts the test program anew for the child instead of only forking, which
        // matters once threads are running.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        resetWindowSystem();
    }
};

// Atomic because the signal thread may read it while the test sets it.
std::atomic<HWND> mainWindow = nullptr;

void waitForTheEnd() {
    // 500 waits of 10 ms give the signal about 5 seconds.
    for (int i = 0; i < 500; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::exit(99); // the signal did not end the process
}

TEST_F(ClosingTest, SignalsAskTheMainWindowToClose) {
    startCloseSignalThread([] { return mainWindow.load(); });
    const TestWindow window([](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_CLOSE) return 0; // the program turns it into an exit request
        return std::nullopt;
    });
    mainWindow = window.handle();
    ::kill(::getpid(), SIGTERM);
    EXPECT_TRUE(pumpUntil([&] { return window.received(WM_CLOSE).size() == 1; }));
    ::kill(::getpid(), SIGINT);
    EXPECT_TRUE(pumpUntil([&] { return window.received(WM_CLOSE).size() == 2; }));
    // The window survives because its procedure answers WM_CLOSE itself, so the default handling
    // does not destroy it.
    EXPECT_TRUE(IsWindow(window.handle()));
}

TEST_F(ClosingTest, ASignalBeforeTheWindowExistsEndsTheProcess) {
    EXPECT_EXIT(
        {
            startCloseSignalThread([] { return HWND{}; });
            ::kill(::getpid(), SIGINT);
            waitForTheEnd();
        },
        ::testing::ExitedWithCode(0), "");
}

struct Farewell {
    ~Farewell() { std::fputs("static destructor ran", stderr); }
};

// "last words" fits in the 256-byte buffer, so it reaches the parent only if endProcess flushes.
TEST_F(ClosingTest, EndProcessFlushesAndSkipsStaticDestructors) {
    EXPECT_EXIT(
        {
            static Farewell farewell;
            static char buffer[256];
            std::setvbuf(stderr, buffer, _IOFBF, sizeof buffer); // written only when flushed
            std::fputs("last words", stderr);
            endProcess(3);
        },
        ::testing::ExitedWithCode(3),
        ::testing::AllOf(::testing::HasSubstr("last words"),
                         ::testing::Not(::testing::HasSubstr("destructor"))));
}

} // namespace
} // namespace kiv::platform
