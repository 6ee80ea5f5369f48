#include "aircraftdata/cfg_folder_listing.hpp"

#include "platform/path.hpp"

#include <system_error>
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

// The type of a name asked for directly. A path longer than the file system takes names
// nothing that exists: it is not found (the section that asked for it is dropped as any
// section whose folder is missing) instead of failing the file with all its other sections.
platform::FileType directTypeOf(std::string_view path) {
    try {
        return platform::fileType(path);
    } catch (const platform::FileSystemError& e) {
        if (e.code() == std::errc::filename_too_long) return platform::FileType::notFound;
        throw;
    }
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
    take(entries);
}

CfgFolderListing::CfgFolderListing(std::string folder, const std::vector<platform::TreeEntry>& entries)
    : folder_(std::move(folder)), listed_(true) {
    take(entries);
}

template <typename Entries> void CfgFolderListing::take(Entries& entries) {
    listable_ = true;
    byName_.reserve(entries.size());
    byUpperName_.reserve(entries.size());
    for (auto& entry : entries) {
        byUpperName_.try_emplace(upperAscii(entry.name), entry.type);
        byName_.emplace(entry.name, entry.type);
    }
}

platform::FileType CfgFolderListing::typeOf(std::string_view name) {
    const std::string_view kept = windowsName(name);
    const bool plainName =
        name.find_first_of("\\/") == std::string_view::npos && !kept.empty() && name != "." && name != "..";
    if (plainName && !listed_) list();
    if (!plainName || !listable_) return directTypeOf(platform::joinPath(folder_, name));
    auto found = byName_.find(std::string(kept));
    if (found == byName_.end()) {
        found = byUpperName_.find(upperAscii(kept));
        if (found == byUpperName_.end()) return platform::FileType::notFound;
    }
    if (found->second == platform::FileType::other) return directTypeOf(platform::joinPath(folder_, name));
    return found->second;
}

} // namespace kiv
