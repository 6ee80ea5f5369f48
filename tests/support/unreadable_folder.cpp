/*
 * Takes away a folder's permission bits and the thread's capabilities to ignore them, then tries
 * the folder to see whether that worked. The destructor raises the capabilities first and then
 * opens the folder again.
 */
#include "support/unreadable_folder.hpp"

#include <cerrno>
#include <dirent.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace kiv::test {

namespace {

// Both numbers are below 32, so the bits lie in the first of the two data words: 1 << 1 and 1 << 2
// give 6.
constexpr unsigned overrideCapabilities = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

// Sets or clears the calling thread's effective capabilities that bypass file permissions;
// false when the system refuses.
bool setPermissionOverride(bool on) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0) return false;
    // Only the effective set changes. The permitted set keeps the bits, which is what allows
    // raising them again later.
    if (on)
        data[0].effective |= data[0].permitted & overrideCapabilities;
    else
        data[0].effective &= ~overrideCapabilities;
    return ::syscall(SYS_capset, &header, data) == 0;
}

bool canRead(const std::filesystem::path& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return false;
    ::closedir(dir);
    return true;
}

bool canSearch(const std::filesystem::path& folder) {
    struct stat info {};
    // The probe need not exist: in a searchable folder stat fails with ENOENT, and only EACCES
    // shows that searching is denied.
    return ::stat((folder / "probe").c_str(), &info) == 0 || errno != EACCES;
}

} // namespace

UnreadableFolder::UnreadableFolder(std::filesystem::path folder, Lock lock) : folder_(std::move(folder)) {
    std::filesystem::permissions(folder_, lock == Lock::all ? std::filesystem::perms::none
                                                            : std::filesystem::perms::owner_read);
    overrideDropped_ = setPermissionOverride(false);
    // Judged by trying, not by the mode. For Lock::search, listing must still work while searching
    // fails.
    locked_ = lock == Lock::all ? !canRead(folder_) : canRead(folder_) && !canSearch(folder_);
}

UnreadableFolder::~UnreadableFolder() {
    if (overrideDropped_) setPermissionOverride(true);
    // A destructor must not throw, so a failure to set the mode (0755) is swallowed.
    std::error_code ignored;
    std::filesystem::permissions(folder_,
                                 std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                     std::filesystem::perms::group_exec |
                                     std::filesystem::perms::others_read |
                                     std::filesystem::perms::others_exec,
                                 ignored);
}

} // namespace kiv::test
