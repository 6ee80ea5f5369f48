#pragma once
// The state of the headless window system, shared by its source files only. Everything
// here is guarded by WindowSystem::mutex; `changed` is notified on every change that a
// waiting thread may look for (a posted message, a queued or finished call, an invalid
// region, the end of a loop or a thread).

#include "platform/window/gdi.hpp"
#include "platform/window/win_types.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kiv::platform::detail {

using SteadyTime = std::chrono::steady_clock::time_point;

inline constexpr std::chrono::milliseconds defaultHungTimeout{5000};

// A call carried to a window's thread. The job owns copies of all it uses, so the caller
// may give up on it at any time.
struct CrossCall {
    enum class State { queued, running, done, failed, abandoned };
    std::function<LRESULT()> job;
    State state = State::queued;
    LRESULT result = 0;
    DWORD error = 0; // why it failed
    SteadyTime queuedAt;
};

// The message queue of one thread.
struct ThreadQueue {
    std::thread::id thread;
    std::deque<MSG> posted;
    std::deque<std::shared_ptr<CrossCall>> calls;
    bool quitPending = false;
    int quitCode = 0;
    bool loopEnded = false; // took WM_QUIT and has not asked for messages since
    bool threadEnded = false;
    bool waiting = false;    // blocked waiting for messages, so it answers calls at once
    SteadyTime lastActivity; // when it last asked for messages or took a call
};

struct WindowClass {
    std::string name;
    UINT style = 0;
    WNDPROC procedure = nullptr;
    HBRUSH background = nullptr;
    HINSTANCE instance = nullptr;
};

struct WindowRecord {
    HWND handle = nullptr;
    std::shared_ptr<ThreadQueue> owner;
    std::string className;
    UINT classStyle = 0;
    HBRUSH classBackground = nullptr;
    WNDPROC procedure = nullptr;
    HINSTANCE instance = nullptr;
    HWND parent = nullptr;
    int controlId = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    RECT rect; // in the parent's client area; on the screen for a top-level window
    std::string text;
    WPARAM check = BST_UNCHECKED;
    LONG_PTR userData = 0;
    char16_t pendingHighSurrogate = 0; // edit boxes: first half of a character being typed
    std::vector<RECT> invalid;
    bool eraseNeeded = false;
    bool destroying = false;
    unsigned long paintsBegun = 0;
    unsigned long paintSerial = 0;
    std::optional<Painting> lastPainting;
};

struct WindowSystem {
    WindowSystem();

    std::mutex mutex;
    std::condition_variable changed;
    std::map<std::uintptr_t, WindowRecord> windows; // in the order of creation
    std::uintptr_t nextHandle = 1;
    std::vector<WindowClass> classes;
    std::chrono::milliseconds hungTimeout = defaultHungTimeout;
};

// The one window system; never destroyed, so detached threads may use it to the end.
WindowSystem& windowSystem();

// Counts the paintings of all windows: a display redraws when it has moved.
inline std::atomic<unsigned long> paintingGeneration{0};

// The calling thread's queue, made on first use.
const std::shared_ptr<ThreadQueue>& currentQueue();

// With the lock held:
WindowRecord* findWindow(WindowSystem& system, HWND hwnd);
bool isOwnerThread(const WindowRecord& window);
bool isShown(WindowSystem& system, const WindowRecord& window); // it and all its parents visible
// The non-client area of a window with a caption: a title bar of this height above the
// client area (the stand-in leaves the frame's borders out). The outer size a program
// gives such a window is its client area plus the title bar, as on Windows.
inline constexpr LONG captionHeight = 40;
// The client area of a window, (0, 0) at its top left.
RECT clientRect(const WindowRecord& window);
void invalidateLocked(WindowSystem& system, WindowRecord& window, const RECT* rect, bool erase);
void registerBuiltInClasses(WindowSystem& system);
// Fails and drops every call queued to the thread and wakes their callers.
void failQueuedCalls(WindowSystem& system, ThreadQueue& queue);

// Calls the window's procedure without the lock; 0 when the window is gone.
LRESULT callProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Runs the job on the thread of the window (see window.hpp for when it fails); the job's
// result, or nullopt with the last error set.
std::optional<LRESULT> runOnWindowThread(HWND hwnd, std::function<LRESULT()> job);

// Handles the calls queued to the thread; gives the lock up while a call runs.
void serveCalls(std::unique_lock<std::mutex>& lock, ThreadQueue& queue);

// Waits until something arrives for the calling thread or the deadline passes.
void waitForMessages(SteadyTime deadline);

// Paints the window now when it has an invalid region (UpdateWindow); window's thread only.
void paintNow(HWND hwnd);

// The procedures of the built-in classes.
LRESULT buttonProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT editProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// The system colour of button faces and static controls (COLOR_BTNFACE).
HBRUSH buttonFaceBrush();

} // namespace kiv::platform::detail
