/*
 * Carries out file operations on Windows path texts over the Linux file system. A path runs
 * through nativePath(): parse() picks a base folder and splits the rest into components, then
 * resolve() matches these against what is on disk; windowsPath() goes the other way. The
 * operations then call std::filesystem or POSIX and report failure either as FileSystemError or by
 * their return value. Replacing writes go through a temporary file whose name carries the process
 * id, which later lets removeStaleTemporaries() tell abandoned files from those in use. The
 * counter and the set of cleaned folders are shared by all threads.
 */
#include "platform/files.hpp"

#include "platform/folder_listing.hpp"

#include "platform/machine.hpp"
#include "platform/path.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <mutex>
#include <set>

#include <fmt/format.h>

namespace fs = std::filesystem;

namespace kiv::platform {

using detail::NativeEntry;
using detail::readFolder;
using detail::typeOf;

FileSystemError::FileSystemError(std::string_view operation, std::string_view path, std::error_code code)
    : std::runtime_error(fmt::format("{}: {}: \"{}\"", operation, code.message(), path)), code_(code) {}

namespace {

// Folds a to z only and ignores the locale; bytes of UTF-8 letters outside ASCII pass unchanged,
// so names differing in the case of such letters do not match.
char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Uses lstat, so a symbolic link counts as existing even when its target is gone.
bool existsNoFollow(const fs::path& native) {
    struct stat info {};
    return ::lstat(native.c_str(), &info) == 0;
}

// Windows drops trailing dots and blanks of every path component.
std::string_view windowsComponent(std::string_view component) {
    // These two must survive the trimming below, which would reduce them to nothing, and parse()
    // would then miss the step up.
    if (component == "." || component == "..") return component;
    while (!component.empty() && (component.back() == '.' || component.back() == ' ')) component.remove_suffix(1);
    return component;
}

// The components are views into the text given to parse(), so that text must outlive this object.
struct ParsedPath {
    fs::path base;
    std::vector<std::string_view> components;
};

fs::path driveFolder(char letter) {
    letter = upperAscii(letter);
    if (letter == 'Z') return "/";
    return machineRoot() / "drives" / std::string(1, letter);
}

// Works on the text alone, apart from looking up the current folder. "c:\Data\.\x.\..\y" gives the
// base drives/C and the components Data and y: "." is skipped, "x." is trimmed to "x", and ".."
// takes it away again.
ParsedPath parse(std::string_view text) {
    ParsedPath parsed;
    std::size_t pos = 0;
    if (text.size() >= 2 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':') {
        parsed.base = driveFolder(text[0]);
        pos = 2;
    } else if (text.size() >= 2 && isPathSeparator(text[0]) && isPathSeparator(text[1])) {
        // Server and share become ordinary components below this folder: "\\srv\share\f" lies at
        // unc/srv/share/f.
        parsed.base = machineRoot() / "unc";
        pos = 2;
    } else if (!text.empty() && isPathSeparator(text[0])) {
        // The root of the current folder's drive.
        const std::string current = currentFolder();
        // The text from windowsPath() starts with the drive letter, so its first character selects
        // the drive.
        parsed.base = driveFolder(current[0]);
    } else {
        parsed.base = fs::current_path();
    }
    while (pos < text.size()) {
        std::size_t end = pos;
        while (end < text.size() && !isPathSeparator(text[end])) ++end;
        const std::string_view component = windowsComponent(text.substr(pos, end - pos));
        if (component == "..") {
            if (!parsed.components.empty()) parsed.components.pop_back();
        } else if (!component.empty() && component != ".") {
            parsed.components.push_back(component);
        }
        // Steps over the separator, and past the end after the last component, which ends the
        // loop. Doubled separators yield empty components, which are dropped above.
        pos = end + 1;
    }
    return parsed;
}

// The name in `folder` that equals `component` without regard to case; empty when none.
std::string findIgnoringCase(const fs::path& folder, std::string_view component) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return {};
    std::string best;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        // Linux may hold several names that differ only in case. Taking the smallest in byte order
        // makes the choice independent of the order readdir delivers: of "Model" and "MODEL",
        // "MODEL" wins.
        if (equalsIgnoringCase(name, component) && (best.empty() || name < best)) best = name;
    }
    ::closedir(dir);
    return best;
}

fs::path resolve(const ParsedPath& parsed) {
    fs::path direct = parsed.base;
    for (const std::string_view component : parsed.components) direct /= component;
    // The path as spelled is tried first with a single lstat; folders are searched only when that
    // fails.
    if (parsed.components.empty() || existsNoFollow(direct)) return direct;

    fs::path resolved = parsed.base;
    std::size_t i = 0;
    for (; i < parsed.components.size(); ++i) {
        // An exact name takes precedence over one that matches only without regard to case, at
        // each level.
        fs::path exact = resolved / parsed.components[i];
        if (existsNoFollow(exact)) {
            resolved = std::move(exact);
            continue;
        }
        const std::string match = findIgnoringCase(resolved, parsed.components[i]);
        // Nothing below a missing component can exist, so the search ends and the rest is appended
        // as spelled. With only Data on drive C, "C:\data\New\f.txt" becomes Data/New/f.txt, and a
        // file created there keeps the caller's spelling.
        if (match.empty()) break;
        resolved /= match;
    }
    for (; i < parsed.components.size(); ++i) resolved /= parsed.components[i];
    return resolved;
}


// Takes the error by value, because the lstat below may change errno. A missing file gives 2 when
// its parent exists and 3 when the parent is missing too.
int windowsErrorNumber(int error, const fs::path& native) {
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return existsNoFollow(native.parent_path()) ? 2 : 3;
    case EACCES:
    case EPERM:
    case EISDIR:
        return 5;
    default:
        return error;
    }
}


// Together with the process id in the name, this keeps temporary files of concurrent writes to the
// same target apart.
std::atomic<unsigned> temporaryCounter{0};

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // One call may take only part of the bytes, so the loop goes on with the remainder. An
        // interrupted call is repeated; a result of 0 counts as failure, so the loop cannot spin
        // without progress.
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Makes a rename in the folder durable; a failure only costs durability, not the file.
void syncFolder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

// The writing process of a temporary file "<target>.<pid>-<n>.tmp"; 0 for any other name.
pid_t temporaryFileWriter(std::string_view name) {
    // Reads the name from its end, since the target's own name may contain dots, dashes and
    // digits. "a.xml.4711-3.tmp" loses ".tmp", then "-3", and the digits after the last dot give
    // 4711. "notes-3.tmp" has no process id before the dash and gives 0.
    constexpr std::string_view suffix = ".tmp";
    if (!name.ends_with(suffix)) return 0;
    name.remove_suffix(suffix.size());
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    const auto digitsAtEnd = [&](std::string_view text) {
        std::size_t count = 0;
        while (count < text.size() && isDigit(text[text.size() - 1 - count])) ++count;
        return count;
    };
    const std::size_t counterDigits = digitsAtEnd(name);
    if (counterDigits == 0 || counterDigits == name.size() || name[name.size() - counterDigits - 1] != '-') return 0;
    name.remove_suffix(counterDigits + 1);
    const std::size_t pidDigits = digitsAtEnd(name);
    // Nine digits at most keep the number within a 32-bit pid_t, and at least one character of the
    // target's name must stand before the dot.
    if (pidDigits == 0 || pidDigits > 9 || pidDigits + 1 >= name.size() || name[name.size() - pidDigits - 1] != '.')
        return 0;
    return static_cast<pid_t>(std::stol(std::string(name.substr(name.size() - pidDigits))));
}

// Signal 0 delivers nothing and only tests for the process. A refusal with EPERM means it exists
// under another user, so only ESRCH counts as gone. The id must be positive, as 0 and negative
// values address process groups.
bool processIsGone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// Guards cleanedFolders, which keeps each folder passed to removeStaleTemporaries() until the
// process ends.
std::mutex cleanedFoldersMutex;
std::set<fs::path> cleanedFolders;

} // namespace

void removeStaleTemporaries(const fs::path& folder) {
    {
        std::lock_guard lock(cleanedFoldersMutex);
        // The folder is marked before it is scanned and the lock is dropped before any disk
        // access. Other threads may therefore write into the folder during the scan; the process
        // id check below spares their files.
        if (!cleanedFolders.insert(folder).second) return;
    }
    std::error_code error;
    // An unreadable folder or a failing step ends the scan silently, so cleaning up does not make
    // the write that triggered it fail.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const pid_t writer = temporaryFileWriter(it->path().filename().native());
        // Ours from this process may be in the middle of a write; another living process's too.
        if (writer <= 0 || writer == ::getpid() || !processIsGone(writer)) continue;
        std::error_code ignored;
        if (it->is_regular_file(ignored)) fs::remove(it->path(), ignored);
    }
}

bool lessIgnoringCase(std::string_view a, std::string_view b) {
    // Folding to upper case matters for characters between the two alphabets: '_' sorts after the
    // letters, so "aab" comes before "a_b". Folding to lower case would reverse that.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return upperAscii(x) < upperAscii(y); });
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    // The sizes are compared first, because std::equal takes its length from the first range and
    // would read past a shorter second one.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return upperAscii(x) == upperAscii(y); });
}

// The views made by parse() point into the argument, which lives through the call. The result
// reflects the disk at this moment; names created or removed later can change it.
fs::path nativePath(std::string_view path) { return resolve(parse(path)); }

std::string windowsPath(const fs::path& native) {
    const fs::path absolute = fs::absolute(native).lexically_normal();
    const fs::path drives = machineRoot() / "drives";
    const fs::path relative = absolute.lexically_relative(drives);
    std::string text;
    // A drive is a first component of one character. The drives folder itself gives ".", which
    // also has one character and is therefore excluded and written as a Z: path.
    if (!relative.empty() && *relative.begin() != ".." && relative.begin()->string().size() == 1 &&
        relative != ".") {
        auto it = relative.begin();
        text = it->string() + ":";
        for (++it; it != relative.end(); ++it)
            if (!it->empty()) text += "\\" + it->string();
        // A bare "C:" would not name the root, so drives/C becomes "C:\", while drives/C/Data/x
        // becomes "C:\Data\x".
        if (text.size() == 2) text += "\\";
        return text;
    }
    text = "Z:";
    for (auto it = absolute.begin(); it != absolute.end(); ++it) {
        const std::string part = it->string();
        if (part == "/" || part.empty()) continue;
        text += "\\" + part;
    }
    if (text.size() == 2) text += "\\";
    return text;
}

std::string currentFolder() { return windowsPath(fs::current_path()); }

FileType fileType(std::string_view path) {
    std::error_code error;
    const fs::file_status status = fs::status(nativePath(path), error);
    // A missing entry sets an error code as well, but here it is an answer rather than a failure.
    // Other errors, such as a refused access, are raised.
    if (error && error != std::errc::no_such_file_or_directory && error != std::errc::not_a_directory)
        throw FileSystemError("status", path, error);
    return typeOf(status);
}

bool exists(std::string_view path) {
    std::error_code error;
    const fs::file_status status = fs::status(nativePath(path), error);
    if (error && error != std::errc::no_such_file_or_directory && error != std::errc::not_a_directory)
        throw FileSystemError("exists", path, error);
    return fs::exists(status);
}

bool isDirectory(std::string_view path) { return fileType(path) == FileType::directory; }

bool isRegularFile(std::string_view path) { return fileType(path) == FileType::regular; }

std::uintmax_t fileSize(std::string_view path) {
    std::error_code error;
    const std::uintmax_t size = fs::file_size(nativePath(path), error);
    if (error) throw FileSystemError("file_size", path, error);
    return size;
}

bool createDirectory(std::string_view path) {
    std::error_code error;
    const bool created = fs::create_directory(nativePath(path), error);
    if (error) throw FileSystemError("create_directory", path, error);
    return created;
}

bool createDirectories(std::string_view path) {
    std::error_code error;
    const bool created = fs::create_directories(nativePath(path), error);
    if (error) throw FileSystemError("create_directories", path, error);
    return created;
}

bool remove(std::string_view path) {
    std::error_code error;
    const bool removed = fs::remove(nativePath(path), error);
    if (error) throw FileSystemError("remove", path, error);
    return removed;
}

std::uintmax_t removeAll(std::string_view path) {
    std::error_code error;
    const std::uintmax_t count = fs::remove_all(nativePath(path), error);
    if (error) throw FileSystemError("remove_all", path, error);
    return count;
}

void copyFile(std::string_view from, std::string_view to, bool overwrite) {
    if (overwrite) {
        // copyFileReplacing() returns only a bool, so the cause is taken from errno. Clearing it
        // first keeps a value from an earlier call out of the report, and EIO is used when nothing
        // has set it.
        errno = 0;
        if (!copyFileReplacing(from, to))
            throw FileSystemError("copy_file", from, std::error_code(errno != 0 ? errno : EIO, std::generic_category()));
        return;
    }
    std::error_code error;
    fs::copy_file(nativePath(from), nativePath(to), fs::copy_options::none, error);
    if (error) throw FileSystemError("copy_file", from, error);
}

void rename(std::string_view from, std::string_view to) {
    std::error_code error;
    fs::rename(nativePath(from), nativePath(to), error);
    if (error) throw FileSystemError("rename", from, error);
}

std::vector<FolderEntry> listFolder(std::string_view folder) {
    std::error_code error;
    const std::vector<NativeEntry> native = readFolder(nativePath(folder), error);
    if (error) throw FileSystemError("directory_iterator", folder, error);
    std::vector<FolderEntry> entries;
    entries.reserve(native.size());
    // The paths are built on the folder's text as the caller spelled it, not on the resolved Linux
    // path, so they can be passed back to these functions.
    for (const NativeEntry& entry : native) entries.push_back({joinPath(folder, entry.name), entry.name, entry.type});
    return entries;
}

std::optional<std::string> readFile(std::string_view path) {
    std::ifstream in = openInputStream(path);
    if (!in.is_open()) return std::nullopt;
    std::string content;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    // An empty file skips the read and returns an empty string, which is distinct from nullopt.
    if (size > 0) {
        content.resize(static_cast<std::size_t>(size));
        in.seekg(0, std::ios::beg);
        in.read(content.data(), size);
        // A file that shrinks after its size was taken makes the read come up short, which sets
        // the fail state and gives nullopt instead of a partly filled string.
        if (!in) return std::nullopt;
    }
    return content;
}

int readFileHead(std::string_view path, std::size_t count, std::string& bytes) {
    const fs::path native = nativePath(path);
    const int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return windowsErrorNumber(errno, native);
    struct stat info {};
    // Linux opens a folder for reading and fails only on the read, so it is turned away here with
    // the number for access denied. On an error return the caller's bytes are unchanged.
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd);
        return 5;
    }
    bytes.assign(count, '\0');
    std::size_t got = 0;
    while (got < count) {
        const ssize_t n = ::read(fd, bytes.data() + got, count - got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    // Cuts off the zeros that were not overwritten: asking for 16 bytes of a 10-byte file leaves
    // 10.
    bytes.resize(got);
    ::close(fd);
    return 0;
}

bool writeFile(std::string_view path, std::string_view bytes) {
    std::ofstream out = openOutputStream(path);
    if (!out.is_open()) return false;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffered bytes, so a full disk may show only here; the state is tested
    // afterwards for that reason.
    out.close();
    return !out.fail();
}

bool writeFileReplacing(std::string_view path, std::string_view bytes) {
    const fs::path target = nativePath(path);
    removeStaleTemporaries(target.parent_path());
    fs::path temporary = target;
    // The temporary file sits beside the target because a rename cannot cross file systems.
    temporary += fmt::format(".{}-{}.tmp", ::getpid(), temporaryCounter.fetch_add(1));
    // Removes the temporary file and returns false, so that each failure after its creation can
    // end in one return statement.
    const auto discard = [&temporary] {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return false;
    };
    // O_EXCL makes an existing file of that name an error instead of overwriting it.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    // On disk before the rename: else a power loss after it could leave an empty file in
    // place of the old one.
    const bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
    // close() comes first in the condition so that the descriptor is released even when the write
    // failed; an error it reports counts as a failed write.
    if (::close(fd) != 0 || !written) return discard();
    std::error_code error;
    fs::rename(temporary, target, error);
    if (error) return discard();
    syncFolder(target.parent_path());
    return true;
}

bool copyFileReplacing(std::string_view from, std::string_view to) {
    // The source is in memory in full before the target is touched, so a failed read leaves the
    // target as it was, and source and target may be the same file.
    const std::optional<std::string> content = readFile(from);
    return content && writeFileReplacing(to, *content);
}

std::ifstream openInputStream(std::string_view path) {
    const fs::path native = nativePath(path);
    // Windows refuses to open a folder as a file; Linux would open it and fail on reading.
    struct stat info {};
    // A default-constructed stream is not open, so callers see the same is_open() result as for a
    // missing file.
    if (::stat(native.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return std::ifstream();
    return std::ifstream(native, std::ios::in | std::ios::binary);
}

std::ofstream openOutputStream(std::string_view path, bool append) {
    // Without append, opening alone already empties an existing file, before the first byte is
    // written.
    return std::ofstream(nativePath(path), std::ios::out | std::ios::binary | (append ? std::ios::app : std::ios::trunc));
}

} // namespace kiv::platform
