/*
 * Turns a finished batch of the Traffic Reader into records with a due tick and passes them on by
 * one of two ways. handOverBatch stamps the batch, then swaps a live batch into trafficSlot or
 * feeds a history batch record by record to the installed intake. The flags and the slot share
 * trafficHandOverMutex, while the intake has its own mutex, taken second on the history path. Code
 * that needs both must keep that order.
 */
#include "traffic/realtraffic/traffic_handover.hpp"

#include "core/main_loop_state.hpp"
#include "platform/clock.hpp"
#include "traffic/realtraffic/rt_api_client.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kiv {

std::mutex trafficHandOverMutex;
// The reserved room circulates: the first swap gives it to the reader's batch, which then fills
// without regrowing up to 384 records.
std::vector<TrafficRecord> trafficSlot = [] {
    std::vector<TrafficRecord> slot;
    slot.reserve(384);
    return slot;
}();
bool mainLoopRunning = false;
bool mainLoopStarted = false;

namespace {
std::mutex intakeMutex;
TrafficIntake trafficIntake;
} // namespace

void gf_setMainLoopRunning(bool running) {
    const std::lock_guard lock(trafficHandOverMutex);
    mainLoopRunning = running;
}

void gf_setMainLoopStarted(bool started) {
    const std::lock_guard lock(trafficHandOverMutex);
    mainLoopStarted = started;
}

void gf_setTrafficIntake(TrafficIntake intake) {
    const std::lock_guard lock(intakeMutex);
    trafficIntake = std::move(intake);
}

// The hook runs with intakeMutex held, so once gf_setTrafficIntake returns, the former intake is
// no longer running. An intake that calls gf_setTrafficIntake itself would deadlock.
void lf_toTrafficIntake(const TrafficRecord& record) {
    const std::lock_guard lock(intakeMutex);
    if (trafficIntake) trafficIntake(record);
}

void gf_stampDueTicks(std::vector<TrafficRecord>& batch, int delaySeconds, std::int32_t passCount) {
    std::vector<double> times;
    times.reserve(batch.size());
    for (const TrafficRecord& record : batch)
        if (record.reportTime > 0) times.push_back(record.reportTime);
    // One second is 100 ticks. With delay 30 and passCount 5000 the base is 8000; a report 12.34 s
    // after the median gives 123 tenths, offset 1230 and due tick 9230.
    const std::int64_t base = std::int64_t{delaySeconds} * 100 + passCount;
    double median = 0;
    if (!times.empty()) {
        // Reorders only the copied times, so the batch keeps its order. With an even count the
        // upper of the two middle times is taken.
        std::nth_element(times.begin(), times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2), times.end());
        median = times[times.size() / 2];
    }
    for (TrafficRecord& record : batch) {
        std::int64_t offset = 0;
        if (record.reportTime > 0) {
            const double tenths = std::trunc(10 * std::clamp(record.reportTime - median, -1e6, 1e6));
            offset = std::clamp<std::int64_t>(10 * static_cast<std::int64_t>(tenths), -maxReportOffset_ticks,
                                              maxReportOffset_ticks);
        }
        record.sample.dueTick = static_cast<std::int32_t>(
            std::clamp<std::int64_t>(base + offset, std::numeric_limits<std::int32_t>::min(),
                                     std::numeric_limits<std::int32_t>::max()));
    }
}

void TrafficReader::handOverBatch(int delaySeconds) {
    if (batch.empty()) {
        dataTime = 0;
        return;
    }
    gf_stampDueTicks(batch, delaySeconds, mainLoopPassCount.load());
    // The delay value alone marks a batch as live, so no history batch may use liveBatchDelay_s.
    if (delaySeconds == liveBatchDelay_s) {
        const std::lock_guard lock(trafficHandOverMutex);
        // The slot is empty: swapping hands the records over and gives the batch the slot's room.
        if (mainLoopRunning && trafficSlot.empty()) trafficSlot.swap(batch);
    } else {
        // Held for the whole batch: the main loop does not start while history goes in.
        const std::lock_guard lock(trafficHandOverMutex);
        if (!mainLoopStarted)
            for (const TrafficRecord& record : batch)
                lf_toTrafficIntake(record);
    }
    // Reached on both ways: a live batch that found the slot full or the main loop not running is
    // dropped here, not kept for later.
    batch.clear();
}

bool gf_waitForHistoryHandOver(std::chrono::milliseconds limit, bool (*giveUp)()) {
    platform::sleepUnlessStopped(
        limit, [giveUp] { return trafficReader.historyHandedOver.load() || (giveUp != nullptr && giveUp()); },
        std::chrono::milliseconds(10));
    // The flag is read again because the wait may also end by the limit or giveUp. The reader sets
    // it after a failed history request too, so true means that the history stage is over.
    return trafficReader.historyHandedOver.load();
}

} // namespace kiv
