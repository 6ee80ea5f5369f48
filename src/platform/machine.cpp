/*
 * Chooses the machine folder once, makes its C drive, and hands the path to the rest of the
 * platform code. The choice and the mark that it was made are shared by all threads under one
 * mutex, which machineRoot releases before its callers go on.
 */
#include "platform/machine.hpp"

#include "platform/files.hpp"

#include <cstdlib>
#include <mutex>
#include <system_error>

#include <fmt/format.h>

namespace kiv::platform {

namespace {

std::mutex machineMutex;
std::filesystem::path chosenRoot;
bool rootMade = false;

std::filesystem::path defaultRoot() {
    if (const char* named = std::getenv("SKYVANE_MACHINE"); named != nullptr && *named != '\0')
        return std::filesystem::absolute(named);
    const char* home = std::getenv("HOME");
    const std::filesystem::path base = (home != nullptr && *home != '\0') ? home : "/tmp";
    return base / ".local" / "share" / "skyvane" / "machine";
}

} // namespace

std::filesystem::path machineRoot() {
    std::lock_guard lock(machineMutex);
    if (chosenRoot.empty()) chosenRoot = defaultRoot();
    if (!rootMade) {
        // A failure is not raised and not tried again until setMachineRoot clears the mark;
        // machineFolderProblem finds it by looking for the folder.
        std::error_code ignored;
        std::filesystem::create_directories(chosenRoot / "drives" / "C", ignored);
        rootMade = true;
    }
    return chosenRoot;
}

std::string machineFolderProblem() {
    // Tries to make the folder first, so the check below sees the result.
    const std::filesystem::path root = machineRoot();
    std::error_code error;
    if (std::filesystem::is_directory(root / "drives" / "C", error)) return {};
    const char* named = std::getenv("SKYVANE_MACHINE");
    const std::string source = (named != nullptr && *named != '\0') ? "SKYVANE_MACHINE names" : "the machine folder";
    if (std::filesystem::exists(root, error) && !std::filesystem::is_directory(root, error))
        return fmt::format("{} \"{}\", which is not a folder", source, root.string());
    return fmt::format("{} \"{}\" cannot be made", source, root.string());
}

void setMachineRoot(const std::filesystem::path& root) {
    std::lock_guard lock(machineMutex);
    // An empty path makes the next machineRoot call read the environment again. Others are made
    // absolute, so a later change of working directory does not move them.
    chosenRoot = root.empty() ? std::filesystem::path() : std::filesystem::absolute(root);
    rootMade = false;
}

std::string roamingAppDataFolder() {
    std::error_code error;
    std::filesystem::create_directories(nativePath(roamingAppDataText), error);
    if (error) return {};
    return roamingAppDataText;
}

} // namespace kiv::platform
