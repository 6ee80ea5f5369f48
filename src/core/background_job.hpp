#pragma once
// One blocking piece of work (a transfer) run on a thread of its own, so that the 10 ms
// main loop never waits for it. The loop starts the job, looks on each pass whether its
// result is in (takeResult never blocks) and handles the result itself when it is.
//
// The work gets a stop flag and must end soon after it is set: a transfer ends through
// gf_stopTransferWhen (core/transfer_limits.hpp), a wait through sleepUnlessStopped.
// stop() sets the flag and joins the thread, so whatever the work touches may be reset
// once stop() has returned (at the exit and the restart). The destructor stops too.
//
//   BackgroundJob<Reply> job;
//   job.start([](const std::atomic<bool>& stop) { return fetchReply(stop); });
//   ... each pass: if (std::optional<Reply> reply = job.takeResult()) handle(*reply);

#include <atomic>
#include <exception>
#include <functional>
#include <optional>
#include <thread>
#include <utility>

namespace kiv {

template <class Result>
class BackgroundJob {
public:
    using Work = std::function<Result(const std::atomic<bool>& stop)>;

    BackgroundJob() = default;
    ~BackgroundJob() { stop(); }
    BackgroundJob(const BackgroundJob&) = delete;
    BackgroundJob& operator=(const BackgroundJob&) = delete;

    // Runs `work` on a new thread. False, and nothing started, while a job is busy.
    bool start(Work work) {
        if (busy()) return false;
        stop_ = false;
        done_ = false;
        result_.reset();
        failure_ = nullptr;
        thread_ = std::thread([this, work = std::move(work)] { run(work); });
        return true;
    }

    // From start() until the result is taken or the job is stopped.
    bool busy() const { return thread_.joinable(); }

    // The work has returned and its result waits to be taken.
    bool finished() const { return busy() && done_.load(std::memory_order_acquire); }

    // The result once the work has returned (the thread is joined then and the job is free
    // for the next start); nothing while it runs or when no job was started. An exception
    // the work threw is thrown here, on the caller's thread.
    std::optional<Result> takeResult() {
        if (!finished()) return std::nullopt;
        thread_.join();
        if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
        return std::exchange(result_, std::nullopt);
    }

    // Asks the work to end, waits until its thread has ended and drops its result. Does
    // nothing when no job is busy.
    void stop() {
        if (!busy()) return;
        stop_ = true;
        thread_.join();
        result_.reset();
        failure_ = nullptr;
    }

private:
    void run(const Work& work) {
        try {
            result_.emplace(work(stop_));
        } catch (...) {
            failure_ = std::current_exception();
        }
        done_.store(true, std::memory_order_release);
    }

    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> done_{false};
    std::optional<Result> result_;  // written by the work's thread before done_ is set
    std::exception_ptr failure_;    // likewise
};

} // namespace kiv
