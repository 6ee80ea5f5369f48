#pragma once
// The hand-over of the Traffic Reader's batches to the live-aircraft side. A live batch
// waits in a one-batch slot that the main loop empties (two records a pass); the history
// batches of the reader's start go at once, record by record, to the live-aircraft intake,
// a hook that the live-aircraft side fills.

#include "traffic/realtraffic/traffic_records.hpp"

#include <chrono>
#include <functional>
#include <mutex>
#include <vector>

namespace kiv {

// Lead of a live batch: its median report is due this many seconds after hand-over.
inline constexpr int liveBatchDelay_s = 30;
// A report further than this from its batch's median keeps the batch's spacing only up to it.
inline constexpr std::int64_t maxReportOffset_ticks = 300 * 100;

// Guards trafficSlot, mainLoopRunning and mainLoopStarted.
extern std::mutex trafficHandOverMutex;
// At most one live batch, waiting for the main loop.
extern std::vector<TrafficRecord> trafficSlot;
// The main loop runs its passes with a running flight: live batches may be handed over.
extern bool mainLoopRunning;

// The main loop owns the live list: the history batches, which the reader hands into the
// live list itself, are dropped from then on.
extern bool mainLoopStarted;

// Sets mainLoopRunning under the hand-over mutex.
void gf_setMainLoopRunning(bool running);
// Sets mainLoopStarted under the hand-over mutex.
void gf_setMainLoopStarted(bool started);

// Receives each record of a history batch, on the reader's thread.
using TrafficIntake = std::function<void(const TrafficRecord&)>;
// Installs the live-aircraft intake (an empty function drops history records).
void gf_setTrafficIntake(TrafficIntake intake);
// Hands one record to the installed intake.
void lf_toTrafficIntake(const TrafficRecord& record);

// The due tick of every record of a batch: delay × 100 + passCount, plus the record's
// report time less the batch's median at a resolution of 0.1 s (clamped to ±300 s).
// Records without a report time take the base and stay out of the median.
void gf_stampDueTicks(std::vector<TrafficRecord>& batch, int delaySeconds, std::int32_t passCount);

// Waits until the Traffic Reader has handed over its history, at most `limit`, and ends
// early when `giveUp` (when given) turns true; true when the history was handed over.
bool gf_waitForHistoryHandOver(std::chrono::milliseconds limit, bool (*giveUp)() = nullptr);

} // namespace kiv
