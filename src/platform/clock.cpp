/*
 * Holds one process-wide pointer to the clock in use and sends time queries and sleeps through it.
 * utcSeconds() and sleepUnlessStopped() fetch the clock with clock(), so they follow whatever
 * setClock() installed.
 */
#include "platform/clock.hpp"

#include <thread>

namespace kiv::platform {

namespace {

class RealClock final : public Clock {
public:
    std::chrono::system_clock::time_point utcNow() override { return std::chrono::system_clock::now(); }
    std::chrono::steady_clock::time_point steadyNow() override { return std::chrono::steady_clock::now(); }
    void sleepFor(std::chrono::nanoseconds duration) override { std::this_thread::sleep_for(duration); }
};

RealClock realClock;
// Atomic, with release on store and acquire on load: a thread that sees a new clock also sees the
// state it had when installed.
std::atomic<Clock*> currentClock{&realClock};

} // namespace

Clock& clock() { return *currentClock.load(std::memory_order_acquire); }

void setClock(Clock* replacement) {
    currentClock.store(replacement != nullptr ? replacement : &realClock, std::memory_order_release);
}

std::int64_t utcSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(clock().utcNow().time_since_epoch()).count();
}

bool sleepUnlessStopped(std::chrono::nanoseconds duration, const std::function<bool()>& stop,
                        std::chrono::nanoseconds step) {
    // Fetched once, so the end time and the later readings come from the same clock even if
    // another is installed meanwhile.
    Clock& source = clock();
    const auto end = source.steadyNow() + duration;
    while (true) {
        // Asked before the time is checked, so a stop wins even with a duration of 0.
        if (stop && stop()) return true;
        const auto now = source.steadyNow();
        if (now >= end) return false;
        // The last step is cut to the time left: 120 ms in steps of 50 ms sleeps 50, 50 and 20.
        source.sleepFor(std::min<std::chrono::nanoseconds>(step, end - now));
    }
}

ManualClock::ManualClock(std::chrono::system_clock::time_point start) : utc_(start) {}

std::chrono::system_clock::time_point ManualClock::utcNow() {
    std::lock_guard lock(mutex_);
    return utc_;
}

std::chrono::steady_clock::time_point ManualClock::steadyNow() {
    std::lock_guard lock(mutex_);
    return steady_;
}

void ManualClock::sleepFor(std::chrono::nanoseconds duration) { advance(duration); }

void ManualClock::advance(std::chrono::nanoseconds duration) {
    std::lock_guard lock(mutex_);
    utc_ += std::chrono::duration_cast<std::chrono::system_clock::duration>(duration);
    steady_ += duration;
}

// Leaves the steady time alone, so a jump of the wall clock does not shorten or lengthen a running
// wait.
void ManualClock::setUtc(std::chrono::system_clock::time_point utc) {
    std::lock_guard lock(mutex_);
    utc_ = utc;
}

} // namespace kiv::platform
