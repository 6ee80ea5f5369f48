/*
 * Runs the shared count of scan tasks against its limit: gf_waitForWorkerSlot takes a slot,
 * gf_releaseWorkerSlot gives it back. Both counters are globals, so what one test leaves behind
 * reaches the next; a test therefore resets before it takes slots, and sets its own limit after
 * the reset, which would overwrite it.
 */
#include "core/worker_slots.hpp"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace kiv {
namespace {

TEST(WorkerSlots, ResetSetsTheLimitToTheHardwareThreads) {
    runningScanWorkers = 5;
    scanWorkerLimit = 0;
    gf_resetWorkerSlots();
    EXPECT_EQ(runningScanWorkers.load(), 0);
    EXPECT_EQ(scanWorkerLimit.load(), std::max(1, static_cast<int>(std::thread::hardware_concurrency())));
}

TEST(WorkerSlots, TakesTheSlotBeforeReturning) {
    gf_resetWorkerSlots();
    scanWorkerLimit = 4;
    // The wait returns the count from before its own slot was added: 0, 1, 2, 3 under a limit of
    // 4.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(gf_waitForWorkerSlot(), i);
    EXPECT_EQ(runningScanWorkers.load(), 4);
    for (int i = 0; i < 4; ++i) gf_releaseWorkerSlot();
    EXPECT_EQ(runningScanWorkers.load(), 0);
}

TEST(WorkerSlots, WaitsUntilATaskReleasesItsSlot) {
    gf_resetWorkerSlots();
    scanWorkerLimit = 4;
    for (int i = 0; i < 4; ++i) gf_waitForWorkerSlot();
    std::atomic<bool> returned{false};
    std::thread dispatcher([&] {
        gf_waitForWorkerSlot();
        returned = true;
    });
    // Gives the dispatcher time to reach its wait. If it starts late, the check below still holds.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(returned.load()) << "all four slots are taken";
    gf_releaseWorkerSlot();
    dispatcher.join();
    EXPECT_TRUE(returned.load());
    EXPECT_EQ(runningScanWorkers.load(), 4);
}

TEST(WorkerSlots, NeverRunMoreTasksThanTheLimit) {
    gf_resetWorkerSlots();
    scanWorkerLimit = 3;
    std::atomic<int> running{0}, mostAtOnce{0};
    std::vector<std::thread> tasks;
    for (int i = 0; i < 60; ++i) {
        gf_waitForWorkerSlot();
        // Tasks that end at once would, if the slot were taken only after starting them,
        // let the count fall below the tasks that run.
        tasks.emplace_back([&, i] {
            const int now = ++running;
            int seen = mostAtOnce.load();
            // A failed exchange reloads seen, so the loop ends once now is stored or a higher peak
            // is found.
            while (now > seen && !mostAtOnce.compare_exchange_weak(seen, now)) {
            }
            if (i % 2 == 0) std::this_thread::sleep_for(std::chrono::microseconds(300));
            --running;
            gf_releaseWorkerSlot();
        });
    }
    for (std::thread& task : tasks) task.join();
    EXPECT_LE(mostAtOnce.load(), 3);
    EXPECT_EQ(runningScanWorkers.load(), 0);
}

TEST(WorkerSlots, SeesASlotFreedWithoutAWakeUp) {
    gf_resetWorkerSlots();
    scanWorkerLimit = 1;
    gf_waitForWorkerSlot();
    std::thread task([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // Sends no wake-up, so the wait below has to notice the lower count by itself.
        runningScanWorkers.fetch_sub(1);  // a task that lowers the count itself
    });
    EXPECT_EQ(gf_waitForWorkerSlot(), 0);
    task.join();
}

} // namespace
} // namespace kiv
