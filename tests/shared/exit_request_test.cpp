#include "shared/exit_request.hpp"

#include "core/exceptions.hpp"
#include "core/log.hpp"
#include "core/program_folders.hpp"
#include "platform/files.hpp"
#include "support/program_sandbox.hpp"
#include "support/program_window.hpp"
#include "shared/main_window.hpp"
#include "shared/status_line.hpp"

#include <functional>
#include <latch>
#include <new>
#include <stdexcept>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace kiv {
namespace {

using test::countLogLines;

// The text is copied under the lock, as the exit may change it on another thread.
std::string errorText() {
    std::lock_guard lock(mainWindow.statusMutex);
    return mainWindow.errorText;
}

// Adds up the lines of the codes 0 to 5, so that an exit logged under an unexpected code is
// counted too. A code above 5 would be missed.
std::size_t exitingLines() {
    std::size_t count = 0;
    for (int code = 0; code <= 5; ++code)
        count += countLogLines("Exiting: " + gf_exitCodeName(static_cast<ExitCode>(code)));
    return count;
}

// The exit runs on a manual clock, so that its waits take no time, and ends at a stand-in
// main window.
class ExitRequestTest : public ::testing::Test {
protected:
    test::ProgramSandbox box_;
    // Each wait of the exit takes this much real time (none by default).
    std::atomic<int> realWait_ms_{0};
    // The clock's callback ignores the time asked for and sleeps realWait_ms_ instead. That member
    // has to be declared before the clock, since the callback reads it.
    test::WatchedClock clock_{[this](std::chrono::nanoseconds) {
        std::this_thread::sleep_for(std::chrono::milliseconds(realWait_ms_.load()));
    }};
    test::MainWindowStandIn window_;
};

TEST(ExitCodeNames, AreTheLoggedTexts) {
    const std::pair<ExitCode, const char*> names[] = {
        {ExitCode::notYetSet, "NOT_YET_SET"},
        {ExitCode::simWasClosed, "SIM WAS CLOSED"},
        {ExitCode::restart, "RESTART"},
        {ExitCode::restartIpp, "RESTART_IPP"},
        {ExitCode::userClosedSim, "USER CLOSED SIM"},
        {ExitCode::systemError, "SYSTEM ERROR"},
    };
    // The mix of blanks and underscores is part of the logged text and must match exactly.
    for (const auto& [code, name] : names)
        EXPECT_EQ(gf_exitCodeName(code), name);
}

// Requests from two threads at the same moment: one wins, one exit runs, with its code.
TEST_F(ExitRequestTest, OfTwoRacingRequestsOneExitRuns) {
    constexpr int rounds = 10;
    realWait_ms_ = 20; // the exit outlasts the later of the two requests
    for (int round = 1; round <= rounds; ++round) {
        SCOPED_TRACE(round);
        // Holds both threads until the second has arrived, so that the requests come as close
        // together as possible.
        std::latch start(2);
        const auto request = [&start](ExitCode code) {
            start.arrive_and_wait();
            gf_requestExit(code, 0);
        };
        std::thread first(request, ExitCode::userClosedSim);
        std::thread second(request, ExitCode::systemError);
        first.join();
        second.join();
        // The window's count runs on over all rounds, so round 3 waits for the third message.
        ASSERT_TRUE(window_.waitFor(WM_APP_FINAL_EXIT, static_cast<std::size_t>(round)));
        // Either thread may win. The name is therefore taken from the code that was stored, and
        // not from a fixed one.
        EXPECT_TRUE(countLogLines("Exiting: " + gf_exitCodeName(exitCode.load())) > 0);
        EXPECT_EQ(exitingLines(), static_cast<std::size_t>(round));
        userClosed = false;
    }
    // Leaves time for a surplus exit to show up before the final count.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(window_.count(WM_APP_FINAL_EXIT), static_cast<std::size_t>(rounds));
    EXPECT_EQ(window_.count(WM_APP_START_WORKER), 0u);
}

TEST_F(ExitRequestTest, ARequestDuringAnExitIsIgnored) {
    // Set by hand to look like a running exit, so no exit of its own is needed here.
    exitInProgress = true;
    for (const ExitCode code : {ExitCode::simWasClosed, ExitCode::restart, ExitCode::systemError})
        gf_requestExit(code, 0);
    // The refused requests must leave the code alone, or the exit under way would end with a wrong
    // one.
    EXPECT_EQ(exitCode.load(), ExitCode::notYetSet);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(exitingLines(), 0u);
}

TEST_F(ExitRequestTest, TheReporterShowsAndClassifies) {
    struct Case {
        const char* what;
        std::function<void()> raise;
        std::string shown;
        bool systemError;
    };
    // User errors show their number, "41: fix it", except 99, which shows the text alone.
    // Exceptions that count as system errors carry the place of the report in front, "mainLoop: ".
    // fmt::format_error is itself a std::runtime_error, so it has to be told apart before the
    // general case, or it would end the program.
    const Case cases[] = {
        {"user error", [] { throw UserErrorException(41, "fix it"); }, "41: fix it", false},
        {"user error 99", [] { throw UserErrorException(99, "New version"); }, "New version", false},
        {"format error", [] { throw fmt::format_error("invalid format string"); },
         "std::format error: invalid format string", false},
        {"allocation", [] { throw std::bad_alloc(); }, "mainLoop: std::bad_alloc", true},
        {"out of range", [] { throw std::out_of_range("stoi argument out of range"); },
         "mainLoop: stoi argument out of range", true},
        {"system error", [] { throw SysErrorException(7, "no reply"); }, "mainLoop: sys error 7: no reply",
         true},
        {"runtime error", [] { throw std::runtime_error("broke"); }, "mainLoop: broke", true},
        {"logic error", [] { throw std::logic_error("wrong"); }, "mainLoop: wrong", true},
        {"anything else", [] { throw 42; }, "Unknown exception", false},
    };
    std::size_t exits = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this, the text of the case before could pass for the new one.
        gf_clearError();
        try {
            c.raise();
        } catch (...) {
            // Takes no exception as an argument and finds the current one by itself, so it must be
            // called inside a catch block.
            gf_reportException("mainLoop");
        }
        EXPECT_EQ(errorText(), c.shown);
        EXPECT_EQ(countLogLines("Error " + c.shown), 1u);
        if (c.systemError) {
            ++exits;
            ASSERT_TRUE(window_.waitFor(WM_APP_FINAL_EXIT, exits));
            EXPECT_EQ(exitCode.load(), ExitCode::systemError);
            // Put back so that the next system error has to set the code again.
            exitCode = ExitCode::notYetSet;
        } else {
            EXPECT_FALSE(exitInProgress.load());
        }
        // Checked for each case: the count grows with a system error and stays as it was with the
        // others.
        EXPECT_EQ(countLogLines("Exiting: SYSTEM ERROR"), exits);
    }
}

TEST_F(ExitRequestTest, AStoppedReaderRestartsOrMarksAnError) {
    // With true, the stopped reader leads to a restart and is not marked as an error. The 15
    // seconds pass on the manual clock.
    gf_reportReaderStopped("Traffic Reader", true);
    EXPECT_TRUE(test::logHasLine("The Traffic Reader has stopped with an error"));
    ASSERT_TRUE(window_.waitFor(WM_APP_START_WORKER, 1));
    EXPECT_TRUE(test::logHasLine("Exiting: RESTART"));
    EXPECT_NE(test::logText().find("\nRestarting after 15 seconds\n\n\n\n\n\n"), std::string::npos);
    EXPECT_FALSE(readerError.load());

    gf_reportReaderStopped("Weather Reader", false);
    EXPECT_TRUE(test::logHasLine("The Weather Reader has stopped with an error"));
    EXPECT_TRUE(readerError.load());
    EXPECT_FALSE(exitInProgress.load());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // The one line is that of the restart above; the second reader has only set readerError.
    EXPECT_EQ(exitingLines(), 1u);
    EXPECT_EQ(window_.count(WM_APP_FINAL_EXIT), 0u);
}

} // namespace
} // namespace kiv
