#include "core/background_job.hpp"

#include "core/transfer_limits.hpp"
#include "support/standin_server.hpp"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include <curl/curl.h>
#include <gtest/gtest.h>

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

template <class Result>
std::optional<Result> lf_waitForResult(BackgroundJob<Result>& job) {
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

    ASSERT_TRUE(job.start([](const std::atomic<bool>&) { return 7; })) << "free again once the result was taken";
    EXPECT_EQ(lf_waitForResult(job), 7);
}

TEST(BackgroundJob, StopEndsTheWorkAndDropsItsResult) {
    BackgroundJob<std::string> job;
    std::atomic<bool> sawStop{false};
    ASSERT_TRUE(job.start([&sawStop](const std::atomic<bool>& stop) {
        while (!stop) std::this_thread::sleep_for(1ms);
        sawStop = true;
        return std::string("late");
    }));
    job.stop();
    EXPECT_TRUE(sawStop) << "stop returns only after the work has ended";
    EXPECT_FALSE(job.busy());
    EXPECT_FALSE(job.takeResult());
    job.stop(); // stopping an idle job does nothing

    ASSERT_TRUE(job.start([](const std::atomic<bool>& stop) { return std::string(stop ? "stopped" : "fresh"); }));
    EXPECT_EQ(lf_waitForResult(job), "fresh") << "a new job starts with its stop flag cleared";
}

TEST(BackgroundJob, AnExceptionOfTheWorkReachesTheCaller) {
    BackgroundJob<int> job;
    ASSERT_TRUE(job.start([](const std::atomic<bool>&) -> int { throw std::runtime_error("no reply"); }));
    while (!job.finished()) std::this_thread::sleep_for(1ms);
    EXPECT_THROW(job.takeResult(), std::runtime_error);
    EXPECT_FALSE(job.busy());
}

TEST(BackgroundJob, TheDestructorStopsABusyJob) {
    std::atomic<bool> ended{false};
    {
        BackgroundJob<int> job;
        job.start([&ended](const std::atomic<bool>& stop) {
            while (!stop) std::this_thread::sleep_for(1ms);
            ended = true;
            return 0;
        });
    }
    EXPECT_TRUE(ended);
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
    while (!transferring) std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(200ms);
    EXPECT_FALSE(job.finished()) << "the stalled transfer is still waiting";
    const auto before = std::chrono::steady_clock::now();
    job.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 5s);
}

TEST(BackgroundJob, AStopFlagThatStaysClearLetsTheTransferFinish) {
    test::CannedServer server("HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello");
    BackgroundJob<CURLcode> job;
    ASSERT_TRUE(job.start([&](const std::atomic<bool>& stop) {
        CURL* handle = curl_easy_init();
        curl_easy_setopt(handle, CURLOPT_URL, server.baseUrl().c_str());
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, +[](char*, std::size_t size, std::size_t count, void*) {
            return size * count;
        });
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
