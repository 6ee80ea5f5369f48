#include "platform/folder_listing.hpp"

#include <dirent.h>

#include <algorithm>
#include <cerrno>

namespace fs = std::filesystem;

namespace kiv::platform::detail {

FileType typeOf(const fs::file_status& status) {
    switch (status.type()) {
    case fs::file_type::not_found:
    case fs::file_type::none:
        return FileType::notFound;
    case fs::file_type::regular:
        return FileType::regular;
    case fs::file_type::directory:
        return FileType::directory;
    default:
        return FileType::other;
    }
}

namespace {

// The type of an entry the listing gave no type for, or a link's: asked for with status
// requests (links followed for the type, as fileType gives it: a link to nothing is not
// found, one whose status fails otherwise is `other`; the link itself decides whether
// walks descend).
NativeEntry statusOfEntry(const fs::path& path, std::string name) {
    std::error_code statusError;
    std::error_code ownError;
    const fs::file_status status = fs::status(path, statusError);
    const fs::file_status own = fs::symlink_status(path, ownError);
    const bool failed = statusError && statusError != std::errc::no_such_file_or_directory &&
                        statusError != std::errc::not_a_directory;
    return {std::move(name), failed ? FileType::other : typeOf(status), own.type() == fs::file_type::directory};
}

// The entries of a native folder, sorted as NTFS lists them. The listing's own types serve
// for folders and regular files, so a walk of a large tree needs no request per entry.
} // namespace

std::vector<NativeEntry> readFolder(const fs::path& native, std::error_code& error) {
    std::vector<NativeEntry> entries;
    DIR* dir = ::opendir(native.c_str());
    if (dir == nullptr) {
        error.assign(errno, std::generic_category());
        return entries;
    }
    for (errno = 0; const dirent* found = ::readdir(dir); errno = 0) {
        const std::string_view name = found->d_name;
        if (name == "." || name == "..") continue;
        if (found->d_type == DT_DIR)
            entries.push_back({std::string(name), FileType::directory, true});
        else if (found->d_type == DT_REG)
            entries.push_back({std::string(name), FileType::regular, false});
        else if (found->d_type == DT_LNK || found->d_type == DT_UNKNOWN)
            entries.push_back(statusOfEntry(native / name, std::string(name)));
        else
            entries.push_back({std::string(name), FileType::other, false});
    }
    if (errno != 0) error.assign(errno, std::generic_category());
    ::closedir(dir);
    if (error) return entries;
    std::sort(entries.begin(), entries.end(), [](const NativeEntry& a, const NativeEntry& b) {
        if (equalsIgnoringCase(a.name, b.name)) return a.name < b.name;
        return lessIgnoringCase(a.name, b.name);
    });
    return entries;
}

} // namespace kiv::platform::detail
