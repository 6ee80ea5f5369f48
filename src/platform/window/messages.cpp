// The message queues of the headless window system: posting, sending across threads,
// and the loop (GetMessage, PeekMessage, TranslateMessage, DispatchMessage).

#include "platform/window/window.hpp"
#include "platform/window/window_internal.hpp"

#include <atomic>

#include <algorithm>

namespace kiv::platform {

namespace detail {

namespace {

// Ends the queue with its thread: calls still queued fail, and the thread's windows go,
// as Win32 destroys a thread's windows when the thread ends.
struct QueueHolder {
    // Shared with the records of the thread's windows and with senders waiting in awaitCall, so
    // the queue object can outlive its thread.
    std::shared_ptr<ThreadQueue> queue;
    ~QueueHolder() {
        if (!queue) return;
        WindowSystem& system = windowSystem();
        std::lock_guard lock(system.mutex);
        // Set under the mutex before the calls fail, so runOnWindowThread refuses later senders
        // that already hold this queue as their target.
        queue->threadEnded = true;
        failQueuedCalls(system, *queue);
        std::erase_if(system.windows, [&](const auto& entry) { return entry.second.owner == queue; });
        system.changed.notify_all();
    }
};

thread_local QueueHolder threadQueue;
// Each thread has its own value. An error met while a call runs on the owner's thread stays there;
// the sender gets only what awaitCall sets from the call.
thread_local DWORD lastError = 0;

// Atomic because setIdleHook stores it without the mutex while a message loop on another thread
// may be reading it.
std::atomic<IdleHook> idleHook{nullptr};
constexpr std::chrono::milliseconds idlePollInterval{15};

SteadyTime now() {
    return std::chrono::steady_clock::now();
}

// A range of 0 to 0 means no filter. Otherwise both ends belong to the range, so a filter from 5
// to 7 lets 5, 6 and 7 through.
bool inFilter(UINT message, UINT filterMin, UINT filterMax) {
    return (filterMin == 0 && filterMax == 0) || (message >= filterMin && message <= filterMax);
}

// Finds the first window in map order that belongs to this queue, has something invalid and is
// shown. A hidden window keeps its invalid rectangles and becomes a candidate once it is shown.
// The pointer is good only while the caller holds the mutex.
WindowRecord* windowToPaint(WindowSystem& system, const ThreadQueue& queue, HWND filter) {
    for (auto& [key, window] : system.windows) {
        if (window.owner.get() != &queue || window.invalid.empty()) continue;
        if ((filter == nullptr || window.handle == filter) && isShown(system, window)) return &window;
    }
    return nullptr;
}

// Takes the next message in Win32's order: posted messages, WM_QUIT, WM_PAINT.
bool takeMessage(WindowSystem& system, ThreadQueue& queue, HWND filter, UINT filterMin, UINT filterMax,
                 bool remove, MSG& out) {
    for (auto it = queue.posted.begin(); it != queue.posted.end();) {
        // Messages of destroyed windows are dropped here whatever the filter, and even when the
        // caller only peeks. Messages without a window belong to the thread and stay.
        if (it->hwnd != nullptr && findWindow(system, it->hwnd) == nullptr) {
            it = queue.posted.erase(it); // its window is gone
            continue;
        }
        if ((filter == nullptr || it->hwnd == filter) && inFilter(it->message, filterMin, filterMax)) {
            out = *it;
            if (remove) queue.posted.erase(it);
            return true;
        }
        ++it;
    }
    // Reached only when no posted message matched, so messages posted before or after
    // PostQuitMessage are still handled ahead of the quit.
    if (queue.quitPending && filter == nullptr && inFilter(WM_QUIT, filterMin, filterMax)) {
        out = MSG{};
        out.message = WM_QUIT;
        out.wParam = static_cast<WPARAM>(queue.quitCode);
        if (remove) {
            queue.quitPending = false;
            // From here on runOnWindowThread refuses calls to this thread, and the calls still
            // queued fail, so no sender waits for a loop that has ended. A peek that leaves
            // WM_QUIT in place changes none of this.
            queue.loopEnded = true;
            failQueuedCalls(system, queue);
        }
        return true;
    }
    // WM_PAINT is never stored in the queue; it is made up from the window's invalid rectangles.
    // Taking it does not clear them, so the same message comes again until the window is
    // validated.
    if (inFilter(WM_PAINT, filterMin, filterMax)) {
        if (const WindowRecord* window = windowToPaint(system, queue, filter)) {
            out = MSG{};
            out.hwnd = window->handle;
            out.message = WM_PAINT;
            return true;
        }
    }
    return false;
}

// The wake-up test for a sleeping thread. It ignores message filters, and it must cover each
// source that serveCalls and takeMessage draw from, or a thread would sleep through that kind of
// work.
bool hasWork(WindowSystem& system, ThreadQueue& queue) {
    return !queue.calls.empty() || !queue.posted.empty() || queue.quitPending ||
           windowToPaint(system, queue, nullptr) != nullptr;
}

std::shared_ptr<CrossCall> queueCall(WindowSystem& system, ThreadQueue& owner, std::function<LRESULT()> job) {
    auto call = std::make_shared<CrossCall>();
    call->job = std::move(job);
    call->queuedAt = now();
    owner.calls.push_back(call);
    // All threads share one condition variable, so everyone is woken and each checks its own
    // condition again.
    system.changed.notify_all();
    return call;
}

// Waits for a queued call, answering the calls sent to the caller's own windows meanwhile.
std::optional<LRESULT> awaitCall(std::unique_lock<std::mutex>& lock, WindowSystem& system, ThreadQueue& owner,
                                 const std::shared_ptr<CrossCall>& call) {
    // Null for a thread that never needed a queue. Such a thread owns no windows, so nobody can
    // send it calls and it just waits.
    ThreadQueue* own = threadQueue.queue.get();
    const bool ownWasWaiting = own != nullptr && own->waiting;
    for (;;) {
        if (call->state == CrossCall::State::done) break;
        if (call->state == CrossCall::State::failed) {
            lastError = call->error;
            break;
        }
        // Without this, two threads that send to each other would both wait for ever: A waits for
        // B while B's procedure waits for A. The waiting flag is cleared first because the thread
        // is now busy running a job.
        if (own != nullptr && !own->calls.empty()) {
            own->waiting = false;
            serveCalls(lock, *own);
            continue;
        }
        if (own != nullptr) own->waiting = true;
        // An owner that is itself waiting will wake and take the call, so it is not counted as
        // hung and no deadline applies.
        if (owner.waiting) {
            system.changed.wait(lock);
            continue;
        }
        // The time runs from the owner's last sign of life or from the queueing, whichever is
        // later. With a timeout of 1000 ms, activity at 200 and a call queued at 500, the deadline
        // is 1500; activity at 900 moves it to 1900 in the next round.
        const SteadyTime deadline = std::max(owner.lastActivity, call->queuedAt) + system.hungTimeout;
        if (now() >= deadline) {
            // A call not yet started is removed and will never run. One already running is no
            // longer in the queue; its abandoned state tells serveCalls to throw the result away.
            std::erase(owner.calls, call);
            call->state = CrossCall::State::abandoned;
            lastError = ERROR_TIMEOUT;
            break;
        }
        system.changed.wait_until(lock, deadline);
    }
    if (own != nullptr) {
        own->waiting = ownWasWaiting;
        // The time spent waiting here must not count as silence against this thread when others
        // send to it.
        own->lastActivity = now();
    }
    if (call->state != CrossCall::State::done) return std::nullopt;
    return call->result;
}

} // namespace

WindowSystem& windowSystem() {
    // Allocated once and never destroyed, so a thread that ends late during program exit can still
    // lock the mutex in its QueueHolder.
    static WindowSystem* const system = new WindowSystem;
    return *system;
}

WindowSystem::WindowSystem() {
    // Passes itself on because windowSystem() is still initialising its static at this point and
    // must not be entered again.
    registerBuiltInClasses(*this);
}

// Creates the queue on first use by a thread. The reference points to thread-local storage, so it
// must not be handed to another thread; copy the shared pointer for that.
const std::shared_ptr<ThreadQueue>& currentQueue() {
    if (!threadQueue.queue) {
        auto queue = std::make_shared<ThreadQueue>();
        queue->thread = std::this_thread::get_id();
        queue->lastActivity = now();
        threadQueue.queue = std::move(queue);
    }
    return threadQueue.queue;
}

// The caller holds the mutex. Only calls that have not started are affected, since serveCalls
// takes a call out of the queue before running it.
void failQueuedCalls(WindowSystem& system, ThreadQueue& queue) {
    for (const auto& call : queue.calls) {
        call->state = CrossCall::State::failed;
        call->error = ERROR_INVALID_THREAD_ID;
    }
    queue.calls.clear();
    system.changed.notify_all();
}

// Runs the calls sent by other threads, oldest first. The lock is held on entry and on return but
// released around each job, so callers must look up any window again afterwards.
void serveCalls(std::unique_lock<std::mutex>& lock, ThreadQueue& queue) {
    WindowSystem& system = windowSystem();
    while (!queue.calls.empty()) {
        const std::shared_ptr<CrossCall> call = queue.calls.front();
        queue.calls.pop_front();
        call->state = CrossCall::State::running;
        queue.lastActivity = now();
        // The job runs a window procedure, which takes the same mutex through callProcedure and
        // most likely through its own calls; holding it here would deadlock.
        lock.unlock();
        LRESULT result = 0;
        try {
            result = call->job();
        } catch (...) {
            // The exception goes on through the owner's message loop, not to the sender. The
            // sender only sees a failed call, and the lock is taken again so that the caller's
            // unique_lock is in the state it expects.
            lock.lock();
            if (call->state == CrossCall::State::running) call->state = CrossCall::State::failed;
            system.changed.notify_all();
            throw;
        }
        lock.lock();
        // The sender may have given up while the job ran. Its abandoned state must stay, and the
        // result is dropped.
        if (call->state == CrossCall::State::running) {
            call->result = result;
            call->state = CrossCall::State::done;
        }
        queue.lastActivity = now();
        system.changed.notify_all();
    }
}

// Runs the job on the thread that owns the window: directly when that is the current thread,
// otherwise through the owner's queue. Gives nullopt with lastError set when the window is
// unknown, the owner no longer takes calls or the wait times out.
std::optional<LRESULT> runOnWindowThread(HWND hwnd, std::function<LRESULT()> job) {
    WindowSystem& system = windowSystem();
    std::unique_lock lock(system.mutex);
    const WindowRecord* window = findWindow(system, hwnd);
    if (window == nullptr) {
        lastError = ERROR_INVALID_WINDOW_HANDLE;
        return std::nullopt;
    }
    if (isOwnerThread(*window)) {
        lock.unlock();
        return job();
    }
    // A copy, because the window may be destroyed while the call waits, and awaitCall still reads
    // the queue.
    const std::shared_ptr<ThreadQueue> owner = window->owner;
    if (owner->threadEnded || owner->loopEnded) {
        lastError = ERROR_INVALID_THREAD_ID;
        return std::nullopt;
    }
    const std::shared_ptr<CrossCall> call = queueCall(system, *owner, std::move(job));
    return awaitCall(lock, system, *owner, call);
}

// Only sleeps until there is work or the deadline passes; it handles nothing itself. The caller
// must pump afterwards, or calls from other threads stay unanswered.
void waitForMessages(SteadyTime deadline) {
    const std::shared_ptr<ThreadQueue>& queue = currentQueue();
    WindowSystem& system = windowSystem();
    std::unique_lock lock(system.mutex);
    queue->waiting = true;
    system.changed.wait_until(lock, deadline, [&] { return hasWork(system, *queue); });
    queue->waiting = false;
    queue->lastActivity = now();
}

LRESULT callProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    WNDPROC procedure = nullptr;
    {
        WindowSystem& system = windowSystem();
        std::lock_guard lock(system.mutex);
        const WindowRecord* window = findWindow(system, hwnd);
        if (window == nullptr) {
            lastError = ERROR_INVALID_WINDOW_HANDLE;
            return 0;
        }
        // Copied under the lock and called without it, so the procedure is free to call back into
        // the window system or destroy its own window.
        procedure = window->procedure;
    }
    return procedure != nullptr ? procedure(hwnd, message, wParam, lParam) : 0;
}

} // namespace detail

using namespace detail;

DWORD GetLastError() {
    return lastError;
}
void SetLastError(DWORD error) {
    lastError = error;
}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // The texts of WM_SETTEXT and WM_GETTEXT travel as copies, so that a call given up on
    // never writes into the caller's memory.
    if (message == WM_SETTEXT) {
        // The job holds a share of this string, so the text stays valid for the window procedure
        // even after the sender has timed out and returned.
        auto text = std::make_shared<std::string>(lParam != 0 ? reinterpret_cast<const char*>(lParam) : "");
        const auto result = runOnWindowThread(hwnd, [=] {
            return callProcedure(hwnd, message, wParam, reinterpret_cast<LPARAM>(text->c_str()));
        });
        return result.value_or(0);
    }
    if (message == WM_GETTEXT) {
        // Here lParam points to a std::string, not to a character buffer. The procedure fills the
        // shared copy, and the caller's string is written only on the caller's thread after
        // success.
        auto text = std::make_shared<std::string>();
        const auto result = runOnWindowThread(
            hwnd, [=] { return callProcedure(hwnd, message, wParam, reinterpret_cast<LPARAM>(text.get())); });
        if (!result) return 0;
        if (lParam != 0) *reinterpret_cast<std::string*>(lParam) = *text;
        return *result;
    }
    const auto result = runOnWindowThread(hwnd, [=] { return callProcedure(hwnd, message, wParam, lParam); });
    return result.value_or(0);
}

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG msg;
    msg.hwnd = hwnd;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = static_cast<DWORD>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now().time_since_epoch()).count());
    // Only a thread message needs a queue of the posting thread. Posting to a window must not
    // create one, so own may be null in that case.
    const std::shared_ptr<ThreadQueue>& own = hwnd == nullptr ? currentQueue() : threadQueue.queue;
    WindowSystem& system = windowSystem();
    std::lock_guard lock(system.mutex);
    ThreadQueue* target = own.get();
    if (hwnd != nullptr) {
        const WindowRecord* window = findWindow(system, hwnd);
        if (window == nullptr) {
            lastError = ERROR_INVALID_WINDOW_HANDLE;
            return 0;
        }
        target = window->owner.get();
    }
    target->posted.push_back(msg);
    system.changed.notify_all();
    return 1;
}

void PostQuitMessage(int exitCode) {
    const std::shared_ptr<ThreadQueue>& queue = currentQueue();
    WindowSystem& system = windowSystem();
    std::lock_guard lock(system.mutex);
    // Kept as a flag instead of a queued message, which lets takeMessage deliver it last. A second
    // call before the quit is taken replaces the exit code.
    queue->quitPending = true;
    queue->quitCode = exitCode;
    system.changed.notify_all();
}

void setIdleHook(IdleHook hook) { idleHook = hook; }

BOOL GetMessage(MSG* msg, HWND filter, UINT filterMin, UINT filterMax) {
    const std::shared_ptr<ThreadQueue>& queue = currentQueue();
    WindowSystem& system = windowSystem();
    std::unique_lock lock(system.mutex);
    if (msg == nullptr || (filter != nullptr && findWindow(system, filter) == nullptr)) {
        lastError = ERROR_INVALID_WINDOW_HANDLE;
        return -1;
    }
    // A thread that starts a new loop after a quit takes calls from other threads again.
    queue->loopEnded = false;
    for (;;) {
        queue->lastActivity = now();
        // Sent calls come before posted messages in each round, so a sender does not wait behind a
        // long queue.
        serveCalls(lock, *queue);
        if (takeMessage(system, *queue, filter, filterMin, filterMax, true, *msg))
            return msg->message == WM_QUIT ? 0 : 1;
        const IdleHook idle = idleHook.load();
        if (idle != nullptr) {
            // A display shows the windows: it runs while the thread has nothing else to do,
            // and it is asked again at its own pace for the events of the screen.
            lock.unlock();
            idle();
            lock.lock();
            // Work that arrived while the lock was released has already sent its notification.
            // Without this check the thread would go to sleep on it.
            if (hasWork(system, *queue)) continue;
        }
        queue->waiting = true;
        if (idle != nullptr) {
            system.changed.wait_for(lock, idlePollInterval);
        } else {
            system.changed.wait(lock);
        }
        queue->waiting = false;
    }
}

BOOL PeekMessage(MSG* msg, HWND filter, UINT filterMin, UINT filterMax, UINT removeFlags) {
    const std::shared_ptr<ThreadQueue>& queue = currentQueue();
    WindowSystem& system = windowSystem();
    std::unique_lock lock(system.mutex);
    if (msg == nullptr) return 0;
    queue->loopEnded = false;
    queue->lastActivity = now();
    // Peeking never waits for messages, but it does answer calls from other threads, so window
    // procedures may run in here even when it returns 0.
    serveCalls(lock, *queue);
    return takeMessage(system, *queue, filter, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0, *msg)
               ? 1
               : 0;
}

BOOL TranslateMessage(const MSG* msg) {
    if (msg == nullptr || msg->message != WM_KEYDOWN) return 0;
    switch (msg->wParam) {
    case VK_RETURN:
    case VK_BACK:
    case VK_TAB:
    case VK_ESCAPE:
        // These key codes equal their control characters, such as 13 for Enter, so wParam passes
        // unchanged. The WM_CHAR goes behind the messages already posted.
        return PostMessage(msg->hwnd, WM_CHAR, msg->wParam, msg->lParam);
    default:
        return 0;
    }
}

LRESULT DispatchMessage(const MSG* msg) {
    if (msg == nullptr || msg->hwnd == nullptr) return 0;
    WindowSystem& system = windowSystem();
    WNDPROC procedure = nullptr;
    unsigned long paintsBefore = 0;
    {
        std::lock_guard lock(system.mutex);
        const WindowRecord* window = findWindow(system, msg->hwnd);
        if (window == nullptr || !isOwnerThread(*window)) {
            lastError = window == nullptr ? ERROR_INVALID_WINDOW_HANDLE : ERROR_ACCESS_DENIED;
            return 0;
        }
        procedure = window->procedure;
        paintsBefore = window->paintsBegun;
    }
    const LRESULT result =
        procedure != nullptr ? procedure(msg->hwnd, msg->message, msg->wParam, msg->lParam) : 0;
    if (msg->message == WM_PAINT) {
        std::lock_guard lock(system.mutex);
        WindowRecord* window = findWindow(system, msg->hwnd);
        // No BeginPaint happened during the procedure, so the window is validated here; otherwise
        // takeMessage would offer WM_PAINT for ever. The window is looked up again because the
        // procedure may have destroyed it.
        if (window != nullptr && window->paintsBegun == paintsBefore) {
            window->invalid.clear();
            window->eraseNeeded = false;
        }
    }
    return result;
}

} // namespace kiv::platform
