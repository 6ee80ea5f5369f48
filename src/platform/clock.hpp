#pragma once
// The one source of time of the program: the UTC wall clock, the steady clock and
// sleeping. Tests replace it with a ManualClock, on which sleeping moves virtual time.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>

namespace kiv::platform {

class Clock {
public:
    virtual ~Clock() = default;
    virtual std::chrono::system_clock::time_point utcNow() = 0;
    virtual std::chrono::steady_clock::time_point steadyNow() = 0;
    virtual void sleepFor(std::chrono::nanoseconds duration) = 0;
};

// The clock in use (the real one unless a test installed another).
Clock& clock();
// Installs a clock; nullptr goes back to the real one. The clock must outlive its use.
void setClock(Clock* replacement);

// Whole seconds since 1970 of the UTC wall clock.
std::int64_t utcSeconds();

// Sleeps for `duration`, in steps of at most `step`, and returns early (true) as soon as
// `stop` says so; false when the whole duration passed.
bool sleepUnlessStopped(std::chrono::nanoseconds duration, const std::function<bool()>& stop,
                        std::chrono::nanoseconds step = std::chrono::milliseconds(50));

// A clock that moves only when told to: advance() or a sleep, which returns at once.
class ManualClock final : public Clock {
public:
    explicit ManualClock(std::chrono::system_clock::time_point start = std::chrono::system_clock::time_point{});
    std::chrono::system_clock::time_point utcNow() override;
    std::chrono::steady_clock::time_point steadyNow() override;
    void sleepFor(std::chrono::nanoseconds duration) override;

    void advance(std::chrono::nanoseconds duration);
    void setUtc(std::chrono::system_clock::time_point utc);

private:
    std::mutex mutex_;
    std::chrono::system_clock::time_point utc_;
    std::chrono::steady_clock::time_point steady_{};
};

} // namespace kiv::platform
