#include "core/background_job.hpp"
#include "core/transfer_limits.hpp"
#include "support/standin_server.hpp"

#include <chrono>
#include <condition_variable>
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace kiv {
namespace {

using namespace std::chrono_literals;

// A gate the work waits at until the test opens it.
struct Gate {
    void open() {
        std::lock_guard lock(mutex);
        opened = true;
        changed.notify_all();
    }
    void waitOpen() {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return opened; });
    }
    std::mutex mutex;
    std::condition_variable changed;
    bool opened = false;
};

template <class Result> std::optional<Result> lf_waitForResult(BackgroundJob<Result>& job) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
        if (std::optional<Result> result = job.takeResult()) return result;
        std::this_thread::sleep_for(1ms);
    }
    return std::nullopt;
}

TEST(BackgroundJob, TheResultIsTakenOnlyOnceTheWorkHasReturned) {
    BackgroundJob<int> job;
    Gate gate;
    EXPECT_FALSE(job.takeResult()) << "no job was started";
    ASSERT_TRUE(job.start([&gate](const std::atomic<bool>&) {
        gate.waitOpen();
        return 42;
    }));
    EXPECT_TRUE(job.busy());
    EXPECT_FALSE(job.start([](const std::atomic<bool>&) { return 1; })) << "a second job while one is busy";
    for (int pass = 0; pass < 20; ++pass) {
        EXPECT_FALSE(job.takeResult()) << "the poll must not wait for the work";
        std::this_thread::sleep_for(1ms);
    }
    gate.open();
    EXPECT_EQ(lf_waitForResult(job), 42);
    EXPECT_FALSE(job.busy());
    EXPECT_FALSE(job.takeResult()) << "a result is taken once";

    ASSERT_TRUE(job.start([](const std::atomic<bool>&) { return 7; }))
        << "free again once the result was taken";
    EXPECT_EQ(lf_waitForResult(job), 7);
}

// A stop returns at once, also while the work does not heed it yet (a transfer notices its
// stop flag only at libcurl's next call, up to a second later): the job is free at once,
// the stopped run's result is never taken, and the next run begins only once the stopped
// one has ended, since both may use the same file.
TEST(BackgroundJob, AStopReturnsAtOnceAndTheNextRunWaitsForTheStoppedOne) {
    BackgroundJob<std::string> job;
    Gate stoppedRunMayEnd;
    std::atomic<bool> stoppedRunEnded{false};
    std::atomic<bool> nextRunBeganLate{false};
    ASSERT_TRUE(job.start([&](const std::atomic<bool>& stop) {
        stoppedRunMayEnd.waitOpen();
        stoppedRunEnded = static_cast<bool>(stop);
        return std::string("late");
    }));
    {
        // The work is held at its gate: a stop that waited for it would return only once
        // this watchdog has opened the gate.
        std::atomic<bool> stopReturned{false};
        std::atomic<bool> openedByWatchdog{false};
        std::thread watchdog([&] {
            for (int i = 0; i < 10000 && !stopReturned; ++i)
                std::this_thread::sleep_for(1ms);
            if (stopReturned) return;
            openedByWatchdog = true;
            stoppedRunMayEnd.open();
        });
        job.stop();
        stopReturned = true;
        watchdog.join();
        ASSERT_FALSE(openedByWatchdog) << "the stop waited for the work";
    }
    EXPECT_FALSE(job.busy());
    EXPECT_FALSE(job.takeResult());
    job.stop(); // stopping an idle job does nothing

    ASSERT_TRUE(job.start([&](const std::atomic<bool>& stop) {
        nextRunBeganLate = stoppedRunEnded.load();
        return std::string(stop ? "stopped" : "fresh");
    }));
    for (int pass = 0; pass < 20; ++pass) {
        EXPECT_FALSE(job.takeResult()) << "the next run waits for the stopped one";
        std::this_thread::sleep_for(1ms);
    }
    stoppedRunMayEnd.open();
    EXPECT_EQ(lf_waitForResult(job), "fresh") << "a new run starts with its stop flag clear";
    EXPECT_TRUE(nextRunBeganLate);
}

// The exit and the restart wait for a run, also one stopped before on the main loop,
// before they reset what it touches; so does the job's end.
TEST(BackgroundJob, StopAndJoinAndTheDestructorWaitUntilTheRunHasEnded) {
    for (const bool stoppedBefore : {false, true})
        for (const bool byDestructor : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "stopped before: " << stoppedBefore << ", by the destructor: " << byDestructor);
            std::atomic<bool> ended{false};
            {
                BackgroundJob<int> job;
                ASSERT_TRUE(job.start([&ended](const std::atomic<bool>& stop) {
                    while (!stop)
                        std::this_thread::sleep_for(1ms);
                    std::this_thread::sleep_for(20ms);
                    ended = true;
                    return 0;
                }));
                if (stoppedBefore) job.stop();
                if (!byDestructor) {
                    job.stopAndJoin();
                    EXPECT_TRUE(ended);
                    EXPECT_FALSE(job.busy());
                }
            }
            EXPECT_TRUE(ended);
        }
}

TEST(BackgroundJob, AnExceptionOfTheWorkReachesTheCaller) {
    BackgroundJob<int> job;
    ASSERT_TRUE(job.start([](const std::atomic<bool>&) -> int { throw std::runtime_error("no reply"); }));
    while (!job.finished())
        std::this_thread::sleep_for(1ms);
    EXPECT_THROW(job.takeResult(), std::runtime_error);
    EXPECT_FALSE(job.busy());
}

// A transfer to a server that never answers ends soon after the stop, long before its
// time-outs (30 s without a byte).
TEST(BackgroundJob, StopEndsATransferToAStalledServer) {
    test::StalledServer server;
    BackgroundJob<CURLcode> job;
    std::atomic<bool> transferring{false};
    ASSERT_TRUE(job.start([&](const std::atomic<bool>& stop) {
        CURL* handle = curl_easy_init();
        curl_easy_setopt(handle, CURLOPT_URL, server.baseUrl().c_str());
        gf_applyTransferLimits(handle);
        gf_stopTransferWhen(handle, stop);
        transferring = true;
        const CURLcode code = curl_easy_perform(handle);
        curl_easy_cleanup(handle);
        return code;
    }));
    while (!transferring)
        std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(200ms);
    EXPECT_FALSE(job.finished()) << "the stalled transfer is still waiting";
    const auto before = std::chrono::steady_clock::now();
    job.stopAndJoin();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 5s);
}

TEST(BackgroundJob, AStopFlagThatStaysClearLetsTheTransferFinish) {
    test::CannedServer server("HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello");
    BackgroundJob<CURLcode> job;
    ASSERT_TRUE(job.start([&](const std::atomic<bool>& stop) {
        CURL* handle = curl_easy_init();
        curl_easy_setopt(handle, CURLOPT_URL, server.baseUrl().c_str());
        curl_easy_setopt(
            handle, CURLOPT_WRITEFUNCTION,
            +[](char*, std::size_t size, std::size_t count, void*) { return size * count; });
        gf_applyTransferLimits(handle);
        gf_stopTransferWhen(handle, stop);
        const CURLcode code = curl_easy_perform(handle);
        curl_easy_cleanup(handle);
        return code;
    }));
    EXPECT_EQ(lf_waitForResult(job), CURLE_OK);
}

} // namespace
} // namespace kiv
