#pragma once
// A top-level test window of the headless window system whose procedure logs every
// message it gets (with the thread it ran on) and lets a test handle messages itself.

#include "platform/window/window.hpp"

#include <functional>
#include <optional>
#include <thread>
#include <vector>

namespace kiv::test {

struct ReceivedMessage {
    std::thread::id thread;
    platform::HWND hwnd = nullptr;
    platform::UINT message = 0;
    platform::WPARAM wParam = 0;
    platform::LPARAM lParam = 0;
};

// Returns a result to take the message; nullopt passes it on to DefWindowProc.
using TestHandler = std::function<std::optional<platform::LRESULT>(platform::HWND, platform::UINT,
                                                                   platform::WPARAM, platform::LPARAM)>;

class TestWindow {
public:
    static constexpr const char* className = "SkyvaneTestWindow";
    static constexpr platform::COLORREF background = 0x000000;

    // Registers the class when needed and creates the window on the calling thread, which
    // becomes its GUI thread. The handler (set before creation, so it sees WM_CREATE) serves
    // every test window of that thread.
    explicit TestWindow(TestHandler handler = {}, platform::DWORD style = platform::WS_CAPTION |
                                                                          platform::WS_SYSMENU |
                                                                          platform::WS_VISIBLE);

    platform::HWND handle() const { return handle_; }

    // The messages this window got, in order; optionally only those of one kind.
    std::vector<ReceivedMessage> received() const;
    std::vector<ReceivedMessage> received(platform::UINT message) const;
    void clearReceived() const;

private:
    platform::HWND handle_ = nullptr;
};

} // namespace kiv::test
