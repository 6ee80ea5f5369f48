/*
 * Checks that a mutex name can be held once per machine folder, with a relative folder resolved
 * against the current one. Nothing is released in between, so each expectation builds on the locks
 * taken before it.
 */
#include "platform/single_instance.hpp"
#include "support/sandbox.hpp"

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace kiv::platform {
namespace {

using test::Sandbox;

// Sets an environment variable for one test and puts the old value back.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::string& value) : name_(name) {
        // Copied before setenv, which may invalidate the pointer that getenv returned.
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable() {
        if (old_.empty()) ::unsetenv(name_);
        else ::setenv(name_, old_.c_str(), 1);
    }
    void set(const std::string& value) const { ::setenv(name_, value.c_str(), 1); }

private:
    // Only the pointer is kept, so the name must outlive the object; the callers pass literals.
    const char* name_;
    std::string old_;
};

TEST(SingleInstance, OneHolderPerMutexNameAndMachineFolder) {
    Sandbox box;
    const ScopedVariable lockFolder("XDG_RUNTIME_DIR", box.root().string());
    const ScopedVariable machine("SKYVANE_MACHINE", "machine");
    std::filesystem::create_directories(box.root() / "a");
    std::filesystem::create_directories(box.root() / "b");

    std::filesystem::current_path(box.root() / "a");
    EXPECT_TRUE(acquireNamedMutex("SKVN_single_instance"));
    EXPECT_FALSE(acquireNamedMutex("SKVN_single_instance")) << "held for the same machine";
    EXPECT_TRUE(acquireNamedMutex("SKVN_other_mutex"));

    // The same relative text seen from another current folder is another machine.
    std::filesystem::current_path(box.root() / "b");
    EXPECT_TRUE(acquireNamedMutex("SKVN_single_instance"));
    machine.set((box.root() / "a" / "machine").string());
    EXPECT_FALSE(acquireNamedMutex("SKVN_single_instance")) << "the first machine, spelled in full";
    // The current folder belongs to the whole process, so the test leaves b before it ends.
    std::filesystem::current_path(box.program());
}

} // namespace
} // namespace kiv::platform
