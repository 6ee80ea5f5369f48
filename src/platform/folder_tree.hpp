#pragma once
// A whole folder tree listed by several threads at once. Each thread takes a folder from a
// shared stack, lists it, pushes the sub-folders it is to descend into and hands the
// listed folder to the caller's visitor on the same thread, so that the files a folder
// holds are read while the folder's listing is still at hand. When the constructor
// returns, every folder is listed and visited, and the tree keeps the listings in the
// order a sequential walk gives them (a folder's entries sorted as NTFS lists them, each
// sub-folder right after its entry), so that the caller can merge what it found in that
// order whatever order the threads took.

#include "platform/files.hpp"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace kiv::platform {

struct TreeEntry {
    std::string name;
    FileType type;      // the entry's status (links followed); `other` when the listing could not tell
    bool realDirectory; // a folder that is no symbolic link: a walk may descend into it
};

// What the caller's visitor attaches to a folder.
class TreeFolderWork {
public:
    virtual ~TreeFolderWork() = default;
};

// One folder of the tree.
class TreeFolder {
public:
    TreeFolder(std::filesystem::path native, std::string path);

    const std::string& path() const { return path_; }
    const std::vector<TreeEntry>& entries() const { return entries_; }
    // The folder's text joined with the entry's name.
    std::string entryPath(std::size_t index) const;
    // The whole content of a file entry; nullopt when it cannot be opened or read.
    std::optional<std::string> readEntry(std::size_t index) const;
    // The listed sub-folder of an entry; nullptr when the walk did not descend into it.
    const TreeFolder* child(std::size_t index) const;
    // Raises "directory_iterator" when the folder could not be listed (it has no entries).
    void checkListed() const;

    // Set by the visitor on the thread that visited the folder; read after the walk.
    std::unique_ptr<TreeFolderWork> work;

private:
    friend class FolderTree;

    std::filesystem::path native_;
    std::string path_;
    std::vector<TreeEntry> entries_;
    std::vector<std::unique_ptr<TreeFolder>> children_; // by entry; empty when none was descended into
    std::error_code error_;
};

class FolderTree {
public:
    // Whether to descend into the sub-folder with this path text. Called on any thread.
    using Descend = std::function<bool(const std::string& path)>;
    // Called once for every folder that was listed, on the thread that listed it; must not raise.
    using Visit = std::function<void(TreeFolder& folder)>;

    // Lists the tree on `threads` threads, this one among them (fewer when no more can be
    // started). Raises "directory_iterator" when the root cannot be read; a sub-folder that
    // cannot be read is kept without entries (TreeFolder::checkListed) and not visited.
    FolderTree(std::string_view root, std::size_t threads, const Descend& descend, const Visit& visit);
    ~FolderTree();
    FolderTree(const FolderTree&) = delete;
    FolderTree& operator=(const FolderTree&) = delete;

    const TreeFolder& root() const { return *root_; }

private:
    class Lister;
    std::unique_ptr<TreeFolder> root_;
};

} // namespace kiv::platform
