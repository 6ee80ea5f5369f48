#include "platform/single_instance.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include <fmt/format.h>

namespace kiv::platform {

std::string namedMutexLockPath(std::string_view name, std::string_view machineVariable) {
    std::string key(name);
    // The folder itself, so that one relative SKYVANE_MACHINE seen from two current folders
    // names two machines.
    if (!machineVariable.empty()) {
        std::error_code error;
        const std::filesystem::path folder = std::filesystem::absolute(machineVariable, error);
        key += error ? std::string(machineVariable) : folder.lexically_normal().string();
    }
    std::string safe;
    for (const char c : name)
        safe += (std::isalnum(static_cast<unsigned char>(c)) || c == '_') ? c : '_';
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string folder = (runtime != nullptr && *runtime != '\0') ? runtime : "/tmp";
    return fmt::format("{}/{}-{:016x}.lock", folder, safe, std::hash<std::string>{}(key));
}

bool acquireNamedMutex(std::string_view name) {
    const char* machine = std::getenv("SKYVANE_MACHINE");
    const std::string lockPath = namedMutexLockPath(name, machine != nullptr ? machine : "");
    const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return true;  // no lock folder: do not keep the program from running
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    return true;  // the descriptor stays open, and the lock held, until the process ends
}

} // namespace kiv::platform
