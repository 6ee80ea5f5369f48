#pragma once
// The named mutex that keeps one instance of the program running: an exclusive flock
// on a lock file named after the mutex (and after SKYVANE_MACHINE when it is set, so
// that separate stand-in machines do not block each other), held until the process ends.

#include <string>
#include <string_view>

namespace kiv::platform {

// The lock file of the named mutex for a process whose SKYVANE_MACHINE has the given value
// (empty: not set), in $XDG_RUNTIME_DIR or /tmp.
std::string namedMutexLockPath(std::string_view name, std::string_view machineVariable);

// True when this process now holds the named mutex; false when another process holds it.
bool acquireNamedMutex(std::string_view name);

} // namespace kiv::platform
