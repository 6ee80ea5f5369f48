#pragma once
// The slots of the scan tasks (livery scan and airport scan): at most scanWorkerLimit
// tasks run at once. A dispatcher takes a slot with gf_waitForWorkerSlot before it starts
// a task, and the task gives it back with gf_releaseWorkerSlot exactly once when it ends,
// whether it succeeded or failed.

#include <atomic>

namespace kiv {

// The scan tasks running now.
extern std::atomic<int> runningScanWorkers;
// The scan tasks allowed at once; set by gf_resetWorkerSlots.
extern std::atomic<int> scanWorkerLimit;

// Sets the limit to the machine's hardware threads (at least 1) and the running count to
// 0. The start-up worker calls it each time it starts, while no scan task runs.
void gf_resetWorkerSlots();

// Waits, without spinning, until fewer tasks run than the limit allows, then takes a slot
// (the running count is raised before this returns, so the task is counted before it
// starts). Returns the number of tasks that ran before the slot was taken.
int gf_waitForWorkerSlot();

// Gives a slot back and wakes a waiting dispatcher.
void gf_releaseWorkerSlot();

// Held by a dispatcher from gf_waitForWorkerSlot until the task's thread has started and
// taken the slot over (started()); a dispatcher that fails before gives the slot back.
class SlotUntilStarted {
public:
    SlotUntilStarted() = default;
    ~SlotUntilStarted() {
        if (!started_) gf_releaseWorkerSlot();
    }
    SlotUntilStarted(const SlotUntilStarted&) = delete;
    SlotUntilStarted& operator=(const SlotUntilStarted&) = delete;
    void started() { started_ = true; }

private:
    bool started_ = false;
};

} // namespace kiv
