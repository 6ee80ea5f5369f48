#include "aircraftdata/cfg_folder_listing.hpp"

#include "platform/path.hpp"

#include <vector>

namespace kiv {

namespace {

std::string upperAscii(std::string_view text) {
    std::string upper(text);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

// The name as Windows keeps it: without trailing dots and blanks.
std::string_view windowsName(std::string_view name) {
    while (!name.empty() && (name.back() == '.' || name.back() == ' '))
        name.remove_suffix(1);
    return name;
}

} // namespace

void CfgFolderListing::list() {
    listed_ = true;
    std::vector<platform::FolderEntry> entries;
    try {
        entries = platform::listFolder(folder_);
    } catch (const platform::FileSystemError&) {
        return; // every name is asked for directly
    }
    listable_ = true;
    byName_.reserve(entries.size());
    byUpperName_.reserve(entries.size());
    for (platform::FolderEntry& entry : entries) {
        byUpperName_.try_emplace(upperAscii(entry.name), entry.type);
        byName_.emplace(std::move(entry.name), entry.type);
    }
}

platform::FileType CfgFolderListing::typeOf(std::string_view name) {
    const std::string_view kept = windowsName(name);
    const bool plainName =
        name.find_first_of("\\/") == std::string_view::npos && !kept.empty() && name != "." && name != "..";
    if (plainName && !listed_) list();
    if (!plainName || !listable_) return platform::fileType(platform::joinPath(folder_, name));
    auto found = byName_.find(std::string(kept));
    if (found == byName_.end()) {
        found = byUpperName_.find(upperAscii(kept));
        if (found == byUpperName_.end()) return platform::FileType::notFound;
    }
    if (found->second == platform::FileType::other)
        return platform::fileType(platform::joinPath(folder_, name));
    return found->second;
}

} // namespace kiv
