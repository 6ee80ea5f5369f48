// The window system between threads: posting from anywhere, calls carried to the GUI
// thread, and the cases in which such a call must give up instead of hanging.

#include "platform/window/inspect.hpp"
#include "platform/window/testing.hpp"
#include "platform/window/window.hpp"
#include "support/test_window.hpp"

#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <map>
#include <thread>

namespace kiv::platform {
namespace {

using test::TestWindow;

// The reset also runs before each test because the tests change state that outlives their local
// objects, such as a WM_QUIT that was taken or a hung timeout that was set.
class WindowThreadsTest : public ::testing::Test {
protected:
    void SetUp() override { resetWindowSystem(); }
    void TearDown() override { resetWindowSystem(); }
};

// The wParam names the poster and the lParam counts its messages from 0, so the order can be
// checked for each poster alone. How the posters interleave is left open.
TEST_F(WindowThreadsTest, PostedMessagesFromManyThreadsAllArriveInTheirOrder) {
    constexpr int posters = 4;
    constexpr int perPoster = 500;
    const TestWindow window;
    std::vector<std::thread> threads;
    for (int p = 0; p < posters; ++p)
        threads.emplace_back([&, p] {
            // A failed ASSERT_TRUE returns from this lambda only, so it ends one poster and not
            // the whole test.
            for (int i = 0; i < perPoster; ++i)
                ASSERT_TRUE(PostMessage(window.handle(), WM_APP + 3, static_cast<WPARAM>(p), i));
        });

    // The pump runs while the posters are still at work and ends once 4 * 500 = 2000 messages have
    // been handled.
    ASSERT_TRUE(pumpUntil([&] { return window.received(WM_APP + 3).size() == posters * perPoster; }));
    for (std::thread& t : threads)
        t.join();
    // A missing key starts at 0, so each poster's first message must carry lParam 0 and each later
    // one exactly one more. A lost, doubled or swapped message breaks the count.
    std::map<WPARAM, LPARAM> next;
    for (const test::ReceivedMessage& m : window.received(WM_APP + 3)) {
        EXPECT_EQ(m.lParam, next[m.wParam]++) << "poster " << m.wParam;
        EXPECT_EQ(m.thread, std::this_thread::get_id());
    }
}

// The handler keeps the GUI thread blocked until the other thread has made both of its calls. If
// either of them waited for the GUI thread, the two would wait for each other.
TEST_F(WindowThreadsTest, PostingNeverWaitsForABusyGuiThread) {
    std::promise<void> posted;
    const TestWindow window([&](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message != WM_APP + 7) return std::nullopt;
        // get_future() may be called only once per promise, so WM_APP + 7 must not be posted a
        // second time.
        posted.get_future().wait(); // busy in a handler while the other thread posts
        return 0;
    });
    PostMessage(window.handle(), WM_APP + 7, 0, 0);
    std::thread poster([&] {
        const RECT band{0, 448, 880, 476};
        EXPECT_TRUE(InvalidateRect(window.handle(), &band, true));
        EXPECT_TRUE(PostMessage(window.handle(), WM_APP + 8, 0, 0));
        posted.set_value();
    });
    pumpUntilIdle();
    poster.join();
    pumpUntilIdle();
    EXPECT_EQ(window.received(WM_APP + 8).size(), 1u);
}

// A worker that changes controls as the start-up does, and checks that each call has
// been carried out by the time it returns.
void changeControlsFromAWorker(HWND window, HWND edit, HWND checkBox) {
    // EnableWindow returns whether the window was disabled before, not whether it succeeded. The
    // edit box is created with WS_DISABLED, hence true.
    EXPECT_TRUE(EnableWindow(edit, true));
    EXPECT_TRUE(windowSnapshot(edit)->enabled);
    SendMessage(checkBox, BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_TRUE(windowSnapshot(checkBox)->checked);
    EXPECT_TRUE(SetWindowText(edit, "4"));
    EXPECT_EQ(windowSnapshot(edit)->text, "4");
    EXPECT_EQ(GetWindowText(edit), "4");
    EXPECT_TRUE(SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
    EXPECT_TRUE(windowSnapshot(window)->topmost);
    // 55 is the answer of the test's handler, so the result has come back from the GUI thread.
    EXPECT_EQ(SendMessage(window, WM_APP + 5, 0, 0), 55);
    // Must stay the last call: it leads to WM_QUIT, and calls that wait for the GUI thread fail
    // once its loop has taken that.
    PostMessage(window, WM_APP + 2, 0, 0); // the final exit
}

TEST_F(WindowThreadsTest, CallsFromAWorkerRunOnTheGuiThreadAndWaitForIt) {
    const TestWindow window([](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_APP + 5) return 55;
        // PostQuitMessage ends the loop of the thread that calls it. The worker therefore posts a
        // message and leaves the call to this handler.
        if (message == WM_APP + 2) PostQuitMessage(0);
        return std::nullopt;
    });
    // Both controls are created here, before the worker starts, so they belong to the GUI thread
    // and each change has to cross over to it.
    const HWND edit = CreateWindowEx(0, "Edit", "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_DISABLED, 217, 203,
                                     24, 16, window.handle(), controlIdAsMenu(32808), nullptr, nullptr);
    const HWND checkBox = CreateWindowEx(0, "button", "", WS_CHILD | WS_VISIBLE | BS_CHECKBOX, 5, 149, 12, 12,
                                         window.handle(), controlIdAsMenu(32797), nullptr, nullptr);
    std::thread worker(changeControlsFromAWorker, window.handle(), edit, checkBox);
    MSG msg;
    // The loop must run while the worker does, as the worker's calls wait for this thread. Joining
    // first would leave them unanswered.
    while (GetMessage(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    worker.join();
    const auto handled = window.received(WM_APP + 5);
    ASSERT_EQ(handled.size(), 1u);
    EXPECT_EQ(handled[0].thread, std::this_thread::get_id());
}

TEST_F(WindowThreadsTest, CallsFailAtOnceAfterTheLoopTookWmQuit) {
    const TestWindow window;
    PostQuitMessage(0);
    // The pump returns the exit code of the WM_QUIT it took. Without one it would return an empty
    // optional, which does not equal 0.
    ASSERT_EQ(pumpUntilIdle(), 0);

    std::thread worker([&] {
        // False alone could also mean that the window was enabled before. The error code and the
        // state checked after the join show that the call was not carried out.
        EXPECT_FALSE(EnableWindow(window.handle(), false));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_THREAD_ID);
        EXPECT_FALSE(SetWindowText(window.handle(), "late"));
        EXPECT_EQ(GetWindowText(window.handle()), "");
        EXPECT_TRUE(PostMessage(window.handle(), WM_APP, 0, 0)) << "posting still works";
        EXPECT_TRUE(InvalidateRect(window.handle(), nullptr, true));
    });
    worker.join();
    EXPECT_TRUE(IsWindowEnabled(window.handle()));
    EXPECT_EQ(windowSnapshot(window.handle())->text, TestWindow::className);
}

TEST_F(WindowThreadsTest, CallsGiveUpOnAGuiThreadThatTakesNoMessages) {
    // Kept short because the main thread sits in join() for as long as the worker's calls wait.
    setHungTimeout(std::chrono::milliseconds(100));
    const TestWindow window;
    // The GUI thread waits for the worker without taking messages: in Win32 a deadlock.
    std::thread worker([&] {
        EXPECT_FALSE(EnableWindow(window.handle(), false));
        EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
        EXPECT_FALSE(SendMessage(window.handle(), WM_APP + 6, 0, 0));
    });
    worker.join();
    EXPECT_TRUE(IsWindowEnabled(window.handle()));
    // Only now does the GUI thread take messages. A call left behind in the queue would run here
    // and disable the window or reach the handler.
    pumpUntilIdle();
    EXPECT_TRUE(window.received(WM_APP + 6).empty()) << "a call given up on does not run later";
    EXPECT_TRUE(IsWindowEnabled(window.handle()));
}

TEST_F(WindowThreadsTest, CallsToTheWindowsOfAnEndedThreadFail) {
    HWND orphan = nullptr;
    // The handle is written on the other thread and read only after join(), so it needs no lock.
    std::thread gui([&] { orphan = TestWindow().handle(); });
    gui.join();
    EXPECT_FALSE(IsWindow(orphan)) << "a thread's windows end with it";
    EXPECT_FALSE(EnableWindow(orphan, false));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(WindowThreadsTest, TwoGuiThreadsCallingEachOtherDoNotDeadlock) {
    // Long enough that a slow machine does not make a send give up. Threads that really blocked
    // each other would fail the check for 55 after this time.
    setHungTimeout(std::chrono::seconds(30));
    std::promise<HWND> firstWindow;
    std::promise<HWND> secondWindow;
    std::atomic<int> finished = 0;
    // Each thread owns a window and sends to the other's while the other sends to its own.
    auto gui = [&](std::promise<HWND>& mine, std::promise<HWND>& theirs) {
        const TestWindow window([](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (message == WM_APP + 5) return 55;
            return std::nullopt;
        });
        // Each thread publishes its own handle before it waits for the other's. The other way
        // round, both would wait forever.
        mine.set_value(window.handle());
        const HWND other = theirs.get_future().get();
        EXPECT_EQ(SendMessage(other, WM_APP + 5, 0, 0), 55);
        ++finished;
        // The thread keeps pumping after its own send has returned, because the other may still be
        // sending to its window, and that window ends with this thread.
        pumpUntil([&] { return finished == 2; });
    };
    std::thread first(gui, std::ref(firstWindow), std::ref(secondWindow));
    std::thread second(gui, std::ref(secondWindow), std::ref(firstWindow));
    first.join();
    second.join();
    EXPECT_EQ(finished, 2);
}

} // namespace
} // namespace kiv::platform
