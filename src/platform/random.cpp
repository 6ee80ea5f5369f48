/*
 * Gives each thread its own random engine, made on the thread's first call. With a seed setting, a
 * shared atomic counter gives each new engine a different seed.
 */
#include "platform/random.hpp"

#include <atomic>
#include <cstdlib>
#include <optional>
#include <string>

namespace kiv::platform {

namespace {

std::optional<std::uint32_t> seedSetting() {
    const char* text = std::getenv("SKYVANE_SEED");
    if (text == nullptr || *text == '\0') return std::nullopt;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    // Text without a leading number counts as no setting.
    if (end == text) return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

std::atomic<std::uint32_t> threadsSeeded{0};

std::uint32_t nextSeed() {
    static const std::optional<std::uint32_t> base = seedSetting();
    // With a setting of 42 the first three threads get 42, 7961 and 15880; the sum wraps in 32
    // bits.
    if (base) return *base + 7919u * threadsSeeded.fetch_add(1);
    std::random_device device;
    return device();
}

} // namespace

std::mt19937& threadRandomEngine() {
    thread_local std::mt19937 engine(nextSeed());
    return engine;
}

} // namespace kiv::platform
