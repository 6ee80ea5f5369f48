#pragma once
// The stand-in Windows machine: the folder named by SKYVANE_MACHINE (default
// ~/.local/share/skyvane/machine) holds the drives (drives/C, drives/D, ...) and the
// registry (registry.ini). The user's roaming application-data folder is
// C:\Users\pilot\AppData\Roaming on every stand-in machine.

#include <filesystem>
#include <string>

namespace kiv::platform {

inline constexpr const char* roamingAppDataText = "C:\\Users\\pilot\\AppData\\Roaming";

// The machine folder, created on first use.
std::filesystem::path machineRoot();

// Why the machine folder cannot be used: SKYVANE_MACHINE names something that is not a
// folder, or a folder that cannot be made. Empty when it can be used (it is then made).
std::string machineFolderProblem();

// Points the platform at another machine folder (tests); an empty path goes back to
// SKYVANE_MACHINE or the default.
void setMachineRoot(const std::filesystem::path& root);

// What SHGetFolderPath(CSIDL_APPDATA) gives: the roaming application-data folder of the
// current user, created when missing; empty when it cannot be made.
std::string roamingAppDataFolder();

} // namespace kiv::platform
