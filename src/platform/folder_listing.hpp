#pragma once
// Native folder listings, shared by the file layer and its tree walk. Platform code only.

#include "platform/files.hpp"

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace kiv::platform::detail {

struct NativeEntry {
    std::string name;
    FileType type;
    bool realDirectory;  // a folder that is no symbolic link: walks descend into it
};

FileType typeOf(const std::filesystem::file_status& status);

// The entries of a native folder, sorted as NTFS lists them; `error` is set when the
// folder cannot be read.
std::vector<NativeEntry> readFolder(const std::filesystem::path& native, std::error_code& error);

} // namespace kiv::platform::detail
