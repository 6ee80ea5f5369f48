/*
 * Creates windows whose shared procedure records each message before anything handles it. The
 * record is one list for the whole process, guarded by a mutex, and a window's view of it is
 * picked out by handle. The handler is kept per thread, so it needs no lock.
 */
#include "support/test_window.hpp"

#include "platform/window/gdi.hpp"

#include <mutex>
#include <stdexcept>

namespace kiv::test {

using namespace platform;

namespace {

std::mutex logMutex;
std::vector<ReceivedMessage> messageLog;
// A window's procedure runs on the thread that created it, so each GUI thread has its own.
thread_local TestHandler testHandler;

LRESULT testWindowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    {
        // The lock ends with this block, before the handler runs: a handler that sends a message
        // or calls received() would otherwise lock the same mutex twice and hang.
        std::lock_guard lock(logMutex);
        messageLog.push_back(ReceivedMessage{std::this_thread::get_id(), hwnd, message, wParam, lParam});
    }
    if (testHandler)
        if (const std::optional<LRESULT> result = testHandler(hwnd, message, wParam, lParam)) return *result;
    return DefWindowProc(hwnd, message, wParam, lParam);
}

} // namespace

TestWindow::TestWindow(TestHandler handler, DWORD style) {
    // Made once per process, because the class is registered once and keeps the brush it was
    // given.
    static HBRUSH const backgroundBrush = CreateSolidBrush(background);
    WNDCLASSEX windowClass;
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = testWindowProcedure;
    windowClass.hInstance = GetModuleHandle(nullptr);
    windowClass.hbrBackground = backgroundBrush;
    windowClass.lpszClassName = className;
    RegisterClassEx(&windowClass); // 0 when an earlier window registered it
    // Replaces the thread's handler for its earlier windows too, even when the new one is empty.
    testHandler = std::move(handler);
    handle_ = CreateWindowEx(WS_EX_LEFT, className, className, style, 400, 20, 880, 516, nullptr, nullptr,
                             GetModuleHandle(nullptr), nullptr);
    if (handle_ == nullptr) throw std::runtime_error("the test window could not be created");
}

std::vector<ReceivedMessage> TestWindow::received() const {
    std::lock_guard lock(logMutex);
    std::vector<ReceivedMessage> mine;
    for (const ReceivedMessage& m : messageLog)
        if (m.hwnd == handle_) mine.push_back(m);
    return mine;
}

std::vector<ReceivedMessage> TestWindow::received(UINT message) const {
    std::vector<ReceivedMessage> matching;
    // received() takes the lock itself, so this overload must not hold it.
    for (const ReceivedMessage& m : received())
        if (m.message == message) matching.push_back(m);
    return matching;
}

void TestWindow::clearReceived() const {
    std::lock_guard lock(logMutex);
    std::erase_if(messageLog, [&](const ReceivedMessage& m) { return m.hwnd == handle_; });
}

} // namespace kiv::test
