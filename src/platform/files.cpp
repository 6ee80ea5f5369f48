#include "platform/files.hpp"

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
#include <condition_variable>
#include <mutex>
#include <queue>
#include <thread>

#include <fmt/format.h>

namespace fs = std::filesystem;

namespace kiv::platform {

FileSystemError::FileSystemError(std::string_view operation, std::string_view path, std::error_code code)
    : std::runtime_error(fmt::format("{}: {}: \"{}\"", operation, code.message(), path)), code_(code) {}

namespace {

char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool existsNoFollow(const fs::path& native) {
    struct stat info {};
    return ::lstat(native.c_str(), &info) == 0;
}

// Windows drops trailing dots and blanks of every path component.
std::string_view windowsComponent(std::string_view component) {
    if (component == "." || component == "..") return component;
    while (!component.empty() && (component.back() == '.' || component.back() == ' ')) component.remove_suffix(1);
    return component;
}

struct ParsedPath {
    fs::path base;
    std::vector<std::string_view> components;
};

fs::path driveFolder(char letter) {
    letter = upperAscii(letter);
    if (letter == 'Z') return "/";
    return machineRoot() / "drives" / std::string(1, letter);
}

ParsedPath parse(std::string_view text) {
    ParsedPath parsed;
    std::size_t pos = 0;
    if (text.size() >= 2 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':') {
        parsed.base = driveFolder(text[0]);
        pos = 2;
    } else if (text.size() >= 2 && isPathSeparator(text[0]) && isPathSeparator(text[1])) {
        parsed.base = machineRoot() / "unc";
        pos = 2;
    } else if (!text.empty() && isPathSeparator(text[0])) {
        // The root of the current folder's drive.
        const std::string current = currentFolder();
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
        if (equalsIgnoringCase(name, component) && (best.empty() || name < best)) best = name;
    }
    ::closedir(dir);
    return best;
}

fs::path resolve(const ParsedPath& parsed) {
    fs::path direct = parsed.base;
    for (const std::string_view component : parsed.components) direct /= component;
    if (parsed.components.empty() || existsNoFollow(direct)) return direct;

    fs::path resolved = parsed.base;
    std::size_t i = 0;
    for (; i < parsed.components.size(); ++i) {
        fs::path exact = resolved / parsed.components[i];
        if (existsNoFollow(exact)) {
            resolved = std::move(exact);
            continue;
        }
        const std::string match = findIgnoringCase(resolved, parsed.components[i]);
        if (match.empty()) break;
        resolved /= match;
    }
    for (; i < parsed.components.size(); ++i) resolved /= parsed.components[i];
    return resolved;
}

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

struct NativeEntry {
    std::string name;
    FileType type;
    bool realDirectory;  // a folder that is no symbolic link: walks descend into it
};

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

std::atomic<unsigned> temporaryCounter{0};

} // namespace

bool lessIgnoringCase(std::string_view a, std::string_view b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return upperAscii(x) < upperAscii(y); });
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return upperAscii(x) == upperAscii(y); });
}

fs::path nativePath(std::string_view path) { return resolve(parse(path)); }

std::string windowsPath(const fs::path& native) {
    const fs::path absolute = fs::absolute(native).lexically_normal();
    const fs::path drives = machineRoot() / "drives";
    const fs::path relative = absolute.lexically_relative(drives);
    std::string text;
    if (!relative.empty() && *relative.begin() != ".." && relative.begin()->string().size() == 1 &&
        relative != ".") {
        auto it = relative.begin();
        text = it->string() + ":";
        for (++it; it != relative.end(); ++it)
            if (!it->empty()) text += "\\" + it->string();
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
    std::error_code error;
    fs::copy_file(nativePath(from), nativePath(to),
                  overwrite ? fs::copy_options::overwrite_existing : fs::copy_options::none, error);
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
    for (const NativeEntry& entry : native) entries.push_back({joinPath(folder, entry.name), entry.name, entry.type});
    return entries;
}

namespace {

// The threads that read a walk's listings ahead, and how many entries of a folder ahead of
// the walk's position they look for sub-folders.
constexpr unsigned readAheadThreads = 4;
constexpr std::size_t readAheadWindow = 32;

// The listing of one sub-folder that a walk asked for ahead of its descent.
struct AheadListing {
    enum class State { queued, reading, done, dropped };

    fs::path native;
    std::size_t depth = 0;  // how deep the folder lies below the root
    std::size_t index = 0;  // its place among its parent's entries
    State state = State::queued;
    std::vector<NativeEntry> entries;
    std::error_code error;
};

using AheadListingPtr = std::shared_ptr<AheadListing>;

// The order in which the walk will descend: the folders of the deepest level first (the
// walk finishes a sub-tree before it goes on), and at one depth in listing order.
struct ReadLater {
    bool operator()(const AheadListingPtr& a, const AheadListingPtr& b) const {
        if (a->depth != b->depth) return a->depth < b->depth;
        return a->index > b->index;
    }
};

} // namespace

// Reads listings on threads of its own, started at the first request; the walk takes each
// listing when it descends and reads one itself that no thread has started yet (so a walk
// also works when no thread can be started). All listing state is guarded by one mutex.
class TreeWalk::ReadAhead {
public:
    ReadAhead() = default;
    ~ReadAhead() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        queued_.notify_all();
        for (std::thread& thread : threads_) thread.join();
    }
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    AheadListingPtr request(fs::path native, std::size_t depth, std::size_t index) {
        auto listing = std::make_shared<AheadListing>();
        listing->native = std::move(native);
        listing->depth = depth;
        listing->index = index;
        if (!started_) startThreads();
        {
            std::lock_guard lock(mutex_);
            queue_.push(listing);
        }
        queued_.notify_one();
        return listing;
    }

    // The folder's entries, as readFolder gives them.
    std::vector<NativeEntry> take(AheadListing& listing, std::error_code& error) {
        std::unique_lock lock(mutex_);
        if (listing.state == AheadListing::State::queued) {
            listing.state = AheadListing::State::dropped;
            lock.unlock();
            return readFolder(listing.native, error);
        }
        done_.wait(lock, [&listing] { return listing.state == AheadListing::State::done; });
        error = listing.error;
        return std::move(listing.entries);
    }

    // The walk does not descend: a listing not started yet is not read.
    void drop(AheadListing& listing) {
        std::lock_guard lock(mutex_);
        if (listing.state == AheadListing::State::queued) listing.state = AheadListing::State::dropped;
    }

private:
    void startThreads() {
        started_ = true;
        const unsigned count = std::clamp(std::thread::hardware_concurrency(), 1u, readAheadThreads);
        try {
            while (threads_.size() < count) threads_.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
            // Fewer threads, or none: the walk reads what they do not.
        }
    }

    void work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            queued_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_) return;
            const AheadListingPtr listing = queue_.top();
            queue_.pop();
            if (listing->state != AheadListing::State::queued) continue;
            listing->state = AheadListing::State::reading;
            lock.unlock();
            std::error_code error;
            std::vector<NativeEntry> entries = readFolder(listing->native, error);
            lock.lock();
            listing->entries = std::move(entries);
            listing->error = error;
            listing->state = AheadListing::State::done;
            done_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable queued_;
    std::condition_variable done_;
    std::priority_queue<AheadListingPtr, std::vector<AheadListingPtr>, ReadLater> queue_;
    bool stopping_ = false;
    bool started_ = false;  // touched by the walk's thread only
    std::vector<std::thread> threads_;
};

struct TreeWalk::Level {
    fs::path native;
    std::string text;
    std::vector<NativeEntry> entries;
    std::size_t next = 0;
    std::vector<AheadListingPtr> ahead;  // by entry: the sub-folder listings asked for
    std::size_t requested = 0;           // the entries before this one were looked at for them
};

TreeWalk::TreeWalk(std::string_view root) : readAhead_(std::make_unique<ReadAhead>()) {
    Level level{nativePath(root), std::string(root), {}, 0, {}, 0};
    std::error_code error;
    level.entries = readFolder(level.native, error);
    if (error) throw FileSystemError("directory_iterator", root, error);
    levels_.push_back(std::move(level));
    requestAhead();
}

TreeWalk::~TreeWalk() = default;

void TreeWalk::requestAhead() {
    Level& level = levels_.back();
    const std::size_t end = std::min(level.entries.size(), level.next + readAheadWindow);
    if (level.ahead.size() < end) level.ahead.resize(end);
    for (; level.requested < end; ++level.requested) {
        const NativeEntry& entry = level.entries[level.requested];
        if (entry.realDirectory)
            level.ahead[level.requested] =
                readAhead_->request(level.native / entry.name, levels_.size(), level.requested);
    }
}

bool TreeWalk::next(FolderEntry& entry) {
    if (descendPending_) {
        descendPending_ = false;
        Level& parent = levels_.back();
        const std::size_t index = parent.next - 1;
        const NativeEntry& folder = parent.entries[index];
        Level child{parent.native / folder.name, joinPath(parent.text, folder.name), {}, 0, {}, 0};
        std::error_code error;
        const AheadListingPtr listing = std::move(parent.ahead[index]);
        child.entries = listing ? readAhead_->take(*listing, error) : readFolder(child.native, error);
        if (error) throw FileSystemError("directory_iterator", child.text, error);
        levels_.push_back(std::move(child));
        requestAhead();
    }
    while (!levels_.empty() && levels_.back().next == levels_.back().entries.size()) levels_.pop_back();
    if (levels_.empty()) return false;
    Level& level = levels_.back();
    const NativeEntry& found = level.entries[level.next++];
    entry.path = joinPath(level.text, found.name);
    entry.name = found.name;
    entry.type = found.type;
    descendPending_ = found.realDirectory;
    requestAhead();
    return true;
}

void TreeWalk::skipChildren() {
    if (descendPending_) {
        Level& level = levels_.back();
        if (const AheadListingPtr& listing = level.ahead[level.next - 1]) readAhead_->drop(*listing);
    }
    descendPending_ = false;
}

int TreeWalk::depth() const { return levels_.empty() ? 0 : static_cast<int>(levels_.size()) - 1; }

std::optional<std::string> readFile(std::string_view path) {
    std::ifstream in = openInputStream(path);
    if (!in.is_open()) return std::nullopt;
    std::string content;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size > 0) {
        content.resize(static_cast<std::size_t>(size));
        in.seekg(0, std::ios::beg);
        in.read(content.data(), size);
        if (!in) return std::nullopt;
    }
    return content;
}

int readFileHead(std::string_view path, std::size_t count, std::string& bytes) {
    const fs::path native = nativePath(path);
    const int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return windowsErrorNumber(errno, native);
    struct stat info {};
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
    bytes.resize(got);
    ::close(fd);
    return 0;
}

bool writeFile(std::string_view path, std::string_view bytes) {
    std::ofstream out = openOutputStream(path);
    if (!out.is_open()) return false;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return !out.fail();
}

bool writeFileReplacing(std::string_view path, std::string_view bytes) {
    const fs::path target = nativePath(path);
    fs::path temporary = target;
    temporary += fmt::format(".{}-{}.tmp", ::getpid(), temporaryCounter.fetch_add(1));
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out.is_open()) return false;
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (out.fail()) {
            std::error_code ignored;
            fs::remove(temporary, ignored);
            return false;
        }
    }
    std::error_code error;
    fs::rename(temporary, target, error);
    if (error) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return false;
    }
    return true;
}

std::ifstream openInputStream(std::string_view path) {
    const fs::path native = nativePath(path);
    // Windows refuses to open a folder as a file; Linux would open it and fail on reading.
    struct stat info {};
    if (::stat(native.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return std::ifstream();
    return std::ifstream(native, std::ios::in | std::ios::binary);
}

std::ofstream openOutputStream(std::string_view path, bool append) {
    return std::ofstream(nativePath(path), std::ios::out | std::ios::binary | (append ? std::ios::app : std::ios::trunc));
}

} // namespace kiv::platform
