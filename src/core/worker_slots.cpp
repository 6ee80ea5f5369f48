#include "core/worker_slots.hpp"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace kiv {

std::atomic<int> runningScanWorkers{0};
std::atomic<int> scanWorkerLimit{1};

namespace {

std::mutex slotMutex;
std::condition_variable slotReleased;

// A dispatcher looks at the count again after this long even without a wake-up, so a task
// that lowered the count directly is still seen.
constexpr std::chrono::milliseconds recheckInterval{50};

} // namespace

void gf_resetWorkerSlots() {
    std::lock_guard lock(slotMutex);
    scanWorkerLimit = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    runningScanWorkers = 0;
}

int gf_waitForWorkerSlot() {
    std::unique_lock lock(slotMutex);
    while (runningScanWorkers.load() >= scanWorkerLimit.load()) slotReleased.wait_for(lock, recheckInterval);
    return runningScanWorkers.fetch_add(1);
}

void gf_releaseWorkerSlot() {
    {
        // Lowered under the mutex so that a dispatcher between its test and its wait
        // cannot miss the wake-up.
        std::lock_guard lock(slotMutex);
        runningScanWorkers.fetch_sub(1);
    }
    slotReleased.notify_all();
}

} // namespace kiv
