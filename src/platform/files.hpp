#pragma once
// The file layer of the stand-in Windows machine. Every operation takes a Windows path
// text and maps it onto the Linux file system:
//   X:\a\b      ->  $SKYVANE_MACHINE/drives/X/a/b   (Z: is the Linux root, as under Wine)
//   a\b         ->  the current folder (the program folder) / a / b
// Each component is matched case-insensitively against what exists, with Windows' rule
// that trailing dots and blanks of a component are dropped ("model." is the folder
// "model"). Listings and walks give Windows texts back, sorted by name without regard
// to case, as NTFS lists them. Failures of the system raise FileSystemError, naming the
// operation and the path as the program spelled it.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace kiv::platform {

class FileSystemError : public std::runtime_error {
public:
    FileSystemError(std::string_view operation, std::string_view path, std::error_code code);
    const std::error_code& code() const noexcept { return code_; }

private:
    std::error_code code_;
};

enum class FileType { notFound, regular, directory, other };

// Where a Windows path text lies on this machine. Platform code and tests only.
std::filesystem::path nativePath(std::string_view path);

// The Windows text of a Linux path: under a drive folder of the machine "X:\...", else "Z:\...".
std::string windowsPath(const std::filesystem::path& native);

// The Windows text of the current folder.
std::string currentFolder();

FileType fileType(std::string_view path);  // raises "status" for errors other than a missing entry
bool exists(std::string_view path);         // raises "exists"
bool isDirectory(std::string_view path);    // raises "status"
bool isRegularFile(std::string_view path);  // raises "status"
std::uintmax_t fileSize(std::string_view path);  // raises "file_size"

// Creates one folder level; false when a folder of that name exists already. Raises "create_directory".
bool createDirectory(std::string_view path);
// Creates the folder with its missing parents; false when it existed. Raises "create_directories".
bool createDirectories(std::string_view path);
// Removes a file or an empty folder; false when nothing was there. Raises "remove".
bool remove(std::string_view path);
// Removes a file or a folder with everything in it; the number of entries removed. Raises "remove_all".
std::uintmax_t removeAll(std::string_view path);
// Copies a file; with overwrite an existing target is replaced, else it raises. Raises "copy_file".
// A replacing copy is written beside the target and renamed over it (copyFileReplacing):
// a cut copy leaves the old target, never part of the new one.
void copyFile(std::string_view from, std::string_view to, bool overwrite);
// Renames a file or folder, replacing an existing file of the new name. Raises "rename".
void rename(std::string_view from, std::string_view to);

struct FolderEntry {
    std::string path;  // the folder's text joined with the entry's name
    std::string name;
    FileType type;     // the entry's status (links followed)
};

// The entries directly in a folder, sorted by name without regard to case. Raises "directory_iterator".
std::vector<FolderEntry> listFolder(std::string_view folder);

// A depth-first walk below a folder, in the order recursive_directory_iterator gives on
// NTFS: a folder's entries sorted by name, a sub-folder descended into right after it
// was delivered. The root is resolved once; below it the walk is native. A few threads of
// the walk read the listings of the sub-folders ahead, so that a large tree is not listed
// folder after folder; a folder's listing is its state when that thread read it.
class TreeWalk {
public:
    explicit TreeWalk(std::string_view root);  // raises "directory_iterator" when the root cannot be read
    ~TreeWalk();
    TreeWalk(const TreeWalk&) = delete;
    TreeWalk& operator=(const TreeWalk&) = delete;

    // The next entry, or false at the end. Raises "directory_iterator" when a folder that
    // is descended into cannot be read.
    bool next(FolderEntry& entry);
    // Do not descend into the entry that next() delivered last.
    void skipChildren();
    // How many folders deep the last entry lies (0 for the root's own entries).
    int depth() const;

private:
    struct Level;
    class ReadAhead;
    // Asks for the listings of the sub-folders among the next entries of the deepest level.
    void requestAhead();

    std::vector<Level> levels_;
    std::unique_ptr<ReadAhead> readAhead_;
    bool descendPending_ = false;
};

// The whole content of a file; nullopt when it cannot be opened or read.
std::optional<std::string> readFile(std::string_view path);

// Up to `count` bytes from the start of a file. Returns 0, or the Windows error number
// when the file cannot be opened (2 not found, 3 path not found, 5 access denied).
int readFileHead(std::string_view path, std::size_t count, std::string& bytes);

// Creates or truncates a file and writes the bytes; false when that fails.
bool writeFile(std::string_view path, std::string_view bytes);

// Writes the bytes to a temporary file "<file>.<pid>-<n>.tmp" in the same folder, flushes
// it to disk and renames it over the file, so that a failed or cut write or a power loss
// never leaves half a file; false when that fails. The first such write into a folder
// removes the temporary files there that a process which has ended left behind.
bool writeFileReplacing(std::string_view path, std::string_view bytes);

// Copies a small file the same way: the target is the old file or the whole copy, never
// part of it. False when the source cannot be read or the target not written.
bool copyFileReplacing(std::string_view from, std::string_view to);

// Removes from a Linux folder the temporary files of replacing writes whose process has
// ended; once per folder and process. Files of living processes (this one too) stay.
void removeStaleTemporaries(const std::filesystem::path& folder);

// Binary streams on a Windows path (the program converts line ends itself).
std::ifstream openInputStream(std::string_view path);
std::ofstream openOutputStream(std::string_view path, bool append = false);

// ASCII case-insensitive order of names, as NTFS sorts them.
bool lessIgnoringCase(std::string_view a, std::string_view b);
bool equalsIgnoringCase(std::string_view a, std::string_view b);

} // namespace kiv::platform
