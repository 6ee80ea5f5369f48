#pragma once
// One blocking piece of work (a transfer) run on a thread of its own, so that the 10 ms
// main loop never waits for it. The loop starts the job, looks on each pass whether its
// result is in (takeResult never blocks) and handles the result itself when it is.
//
// The work gets a stop flag and must end soon after it is set: a download ends through
// Downloader::stopWhen, another transfer through gf_stopTransferWhen
// (core/transfer_limits.hpp), a wait through sleepUnlessStopped.
// stop() only sets the flag and returns at once: the loop never waits for a transfer to
// notice it. The stopped run ends on its own; its result is dropped, and the next run of
// the job waits for it on its own thread before it begins, so two runs of one job never
// overlap (they may write the same file or use the same handle). stopAndJoin() waits until
// every thread of the job has ended, so that whatever the work touches may be reset
// afterwards (at the exit and the restart). The destructor does the same.
//
//   BackgroundJob<Reply> job;
//   job.start([](const std::atomic<bool>& stop) { return fetchReply(stop); });
//   ... each pass: if (std::optional<Reply> reply = job.takeResult()) handle(*reply);

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

namespace kiv {

template <class Result>
class BackgroundJob {
public:
    using Work = std::function<Result(const std::atomic<bool>& stop)>;

    BackgroundJob() = default;
    ~BackgroundJob() { stopAndJoin(); }
    BackgroundJob(const BackgroundJob&) = delete;
    BackgroundJob& operator=(const BackgroundJob&) = delete;

    // Runs `work` on a new thread, once a stopped run of the job has ended. False, and
    // nothing started, while a job is busy.
    bool start(Work work) {
        if (busy()) return false;
        auto run = std::make_shared<Run>();
        thread_ = std::thread([run, work = std::move(work), stopped = std::move(stopped_)]() mutable {
            if (stopped.joinable()) stopped.join();
            run->execute(work);
        });
        run_ = std::move(run);
        return true;
    }

    // From start() until the result is taken or the job is stopped.
    bool busy() const { return thread_.joinable(); }

    // The work has returned and its result waits to be taken.
    bool finished() const { return busy() && run_->done.load(std::memory_order_acquire); }

    // The work is under way: started, and not returned yet.
    bool running() const { return busy() && !finished(); }

    // The result once the work has returned (the thread is joined then and the job is free
    // for the next start); nothing while it runs or when no job was started. An exception
    // the work threw is thrown here, on the caller's thread.
    std::optional<Result> takeResult() {
        if (!finished()) return std::nullopt;
        thread_.join();
        const std::shared_ptr<Run> run = std::exchange(run_, nullptr);
        if (run->failure) std::rethrow_exception(run->failure);
        return std::move(run->result);
    }

    // Asks the work to end and drops its result, without waiting: the job is free at once.
    // Does nothing when no job is busy.
    void stop() {
        if (!busy()) return;
        run_->stop = true;
        run_.reset();
        // The run started with the thread of the run stopped before it, so none is kept here.
        stopped_ = std::move(thread_);
    }

    // Stops the job and waits until its threads have ended: a stopped run ends soon after
    // its flag is set.
    void stopAndJoin() {
        stop();
        if (stopped_.joinable()) stopped_.join();
    }

private:
    // One run's flag and result, shared with its thread, which may outlive the run's place
    // in the job once it is stopped.
    struct Run {
        void execute(const Work& work) {
            try {
                result.emplace(work(stop));
            } catch (...) {
                failure = std::current_exception();
            }
            done.store(true, std::memory_order_release);
        }

        std::atomic<bool> stop{false};
        std::atomic<bool> done{false};
        std::optional<Result> result; // written by the run's thread before done is set
        std::exception_ptr failure;   // likewise
    };

    std::shared_ptr<Run> run_; // the busy run
    std::thread thread_;       // its thread
    std::thread stopped_;      // the thread of the last stopped run, until a new run or a join takes it
};

} // namespace kiv
