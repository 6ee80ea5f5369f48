/*
 * Drives the window system from a test: it pumps the calling thread's messages, plays user input
 * into controls and puts the shared state back between tests. The pump functions work on the
 * calling thread's queue, while clicks and typing go through SendMessage and so also reach windows
 * of other threads. Those windows answer only while their thread pumps messages or waits in a send
 * of its own.
 */
#include "platform/window/testing.hpp"

#include "platform/unicode.hpp"
#include "platform/window/inspect.hpp"
#include "platform/window/window.hpp"
#include "platform/window/window_internal.hpp"

#include <algorithm>
#include <stdexcept>

namespace kiv::platform {

namespace {

// A window that repaints itself on every paint would keep the pump busy for ever.
constexpr int pumpLimit = 100000;

bool takesInput(HWND hwnd) {
    const std::optional<WindowSnapshot> window = windowSnapshot(hwnd);
    return window && window->enabled && window->visible;
}

} // namespace

// Gives the exit code when WM_QUIT is taken and nullopt when the queue has run empty. Messages
// posted by the handlers are handled in the same run.
std::optional<int> pumpUntilIdle() {
    MSG msg;
    for (int handled = 0; PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE); ++handled) {
        if (msg.message == WM_QUIT) return static_cast<int>(msg.wParam);
        // Checked before the dispatch: 100000 messages are handled and the next one throws.
        if (handled == pumpLimit)
            throw std::runtime_error("pumpUntilIdle: the message queue never runs empty");
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return std::nullopt;
}

bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // A quit ends the wait at once, and the answer is whatever the condition says at that
        // moment.
        if (pumpUntilIdle()) return done();
        if (done()) return true;
        const auto now = std::chrono::steady_clock::now();
        // Tested after pumping and asking once, so even a limit of 0 gives the condition one
        // chance.
        if (now >= deadline) return false;
        // Wake now and then: `done` may turn true through another thread's work alone.
        detail::waitForMessages(std::min(deadline, now + std::chrono::milliseconds(10)));
    }
}

bool clickControl(HWND control) {
    if (!takesInput(control)) return false;
    const HWND parent = GetParent(control);
    // The control's id goes into the low word and the notification code into the high word. The
    // parent is told directly; the control's own procedure gets no message from here.
    const WPARAM command = MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(control)), BN_CLICKED);
    SendMessage(parent, WM_COMMAND, command, reinterpret_cast<LPARAM>(control));
    return true;
}

bool typeIntoEdit(HWND edit, std::string_view text, bool pressEnter) {
    if (!takesInput(edit)) return false;
    // One message for each UTF-16 unit, so a character outside the basic plane arrives as two
    // WM_CHAR messages.
    for (const char16_t unit : utf8ToUtf16(text))
        SendMessage(edit, WM_CHAR, unit, 1);
    if (pressEnter) {
        constexpr LPARAM enterDown = 0x001C0001; // repeat count 1, scan code of Enter
        constexpr LPARAM enterUp = static_cast<LPARAM>(0xC01C0001u);
        SendMessage(edit, WM_KEYDOWN, VK_RETURN, enterDown);
        // Sent messages bypass TranslateMessage, so the WM_CHAR it would post for Enter is sent by
        // hand between key down and key up.
        SendMessage(edit, WM_CHAR, VK_RETURN, enterDown);
        SendMessage(edit, WM_KEYUP, VK_RETURN, enterUp);
    }
    return true;
}

void setHungTimeout(std::chrono::milliseconds timeout) {
    detail::WindowSystem& system = detail::windowSystem();
    std::lock_guard lock(system.mutex);
    // awaitCall reads this in each round, so a sender already waiting may pick up the new value
    // too.
    system.hungTimeout = timeout;
}

void resetWindowSystem() {
    const std::shared_ptr<detail::ThreadQueue>& own = detail::currentQueue();
    detail::WindowSystem& system = detail::windowSystem();
    std::lock_guard lock(system.mutex);
    // Must come before the windows are cleared, since their records lead to the queues of the
    // other threads. Senders still waiting then fail instead of timing out.
    for (auto& [key, window] : system.windows)
        detail::failQueuedCalls(system, *window.owner);
    system.windows.clear();
    system.classes.clear();
    detail::registerBuiltInClasses(system);
    system.hungTimeout = detail::defaultHungTimeout;
    // The calling thread may own no window, so its queue is reset separately. Posted messages and
    // quit flags of other threads are left alone, and the painting counter keeps its value.
    detail::failQueuedCalls(system, *own);
    own->posted.clear();
    own->quitPending = false;
    own->loopEnded = false;
}

} // namespace kiv::platform
