/*
 * Lists a folder tree on several threads that share one stack of folders still to list. The root
 * is listed and visited first, on the calling thread; then that thread and its helpers loop,
 * popping a folder, listing it, pushing the sub-folders the caller accepts and visiting the
 * folder. A count of unfinished folders tells them when to stop, and the helpers are joined before
 * the constructor returns. Sub-folders are stored at the index of their entry, so the tree comes
 * out the same whichever thread was faster.
 */
#include "platform/folder_tree.hpp"

#include "platform/folder_listing.hpp"
#include "platform/path.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace fs = std::filesystem;

namespace kiv::platform {

namespace {

// Closes a file descriptor when it goes.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        // A failed open leaves -1 here, and there is nothing to close then.
        if (fd_ >= 0) ::close(fd_);
    }
    // A copy would close the same descriptor a second time.
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Reads the whole file with plain read(2) calls: no stream buffers on the way.
std::optional<std::string> readWhole(const fs::path& native) {
    const FileDescriptor file(::open(native.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) return std::nullopt;
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) return std::nullopt;
    std::string bytes(static_cast<std::size_t>(status.st_size), '\0');
    std::size_t size = 0;
    for (;;) {
        // Also runs for a file that did not change: a read into no room returns 0 and would pass
        // for the end of the file. For 10000 bytes the first full read fills the buffer, it grows
        // to 14096, the next read returns 0, and the text is cut back to 10000.
        if (size == bytes.size()) bytes.resize(bytes.size() + 4096); // the file grew
        const ssize_t got = ::read(file.get(), bytes.data() + size, bytes.size() - size);
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (got == 0) break;
        size += static_cast<std::size_t>(got);
    }
    bytes.resize(size);
    return bytes;
}

} // namespace

TreeFolder::TreeFolder(fs::path native, std::string path) : native_(std::move(native)), path_(std::move(path)) {}

std::string TreeFolder::entryPath(std::size_t index) const {
    return joinPath(path_, entries_.at(index).name);
}

std::optional<std::string> TreeFolder::readEntry(std::size_t index) const {
    return readWhole(native_ / entries_.at(index).name);
}

const TreeFolder* TreeFolder::child(std::size_t index) const {
    // The list is empty until a sub-folder is accepted, so the index is checked against it and not
    // against the entries. Files and refused folders hold null.
    return index < children_.size() ? children_[index].get() : nullptr;
}

void TreeFolder::checkListed() const {
    if (error_) throw FileSystemError("directory_iterator", path_, error_);
}

// The shared stack of folders still to list, and the threads that list them.
class FolderTree::Lister {
public:
    Lister(const Descend& descend, const Visit& visit) : descend_(descend), visit_(visit) {}

    void run(TreeFolder& root, std::size_t threads) {
        // Runs before any helper exists, so a root that cannot be read raises with no thread left
        // to join.
        process(root);
        std::vector<std::thread> helpers;
        try {
            while (helpers.size() + 1 < threads) helpers.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
            // Fewer threads, or only this one: the work gets done all the same.
        }
        work();
        for (std::thread& helper : helpers) helper.join();
    }

private:
    void work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            // An empty stack alone does not end the work: a folder still being listed may push
            // more. Only when nothing is pending either does the thread leave.
            changed_.wait(lock, [this] { return !stack_.empty() || pending_ == 0; });
            if (stack_.empty()) return;
            TreeFolder* folder = stack_.back();
            stack_.pop_back();
            lock.unlock();
            std::error_code error;
            std::vector<detail::NativeEntry> entries = detail::readFolder(folder->native_, error);
            if (error)
                folder->error_ = error;
            else
                take(*folder, entries);
            lock.lock();
            // The folder counts as pending until here, after take has added its sub-folders, so
            // the count cannot reach 0 too early. One last folder with two sub-folders takes it
            // from 1 to 3, then to 2. The thread that reaches 0 wakes the waiting ones so that
            // they can leave.
            if (--pending_ == 0) changed_.notify_all();
        }
    }

    // Lists one folder on this thread (the root) and visits it.
    void process(TreeFolder& folder) {
        std::error_code error;
        std::vector<detail::NativeEntry> entries = detail::readFolder(folder.native_, error);
        if (error) throw FileSystemError("directory_iterator", folder.path_, error);
        take(folder, entries);
    }

    // Keeps the listing, hands the sub-folders to the other threads, then visits the folder.
    void take(TreeFolder& folder, std::vector<detail::NativeEntry>& entries) {
        folder.entries_.reserve(entries.size());
        std::vector<TreeFolder*> found;
        for (std::size_t index = 0; index < entries.size(); ++index) {
            detail::NativeEntry& entry = entries[index];
            if (entry.realDirectory) {
                std::string path = joinPath(folder.path_, entry.name);
                if (descend_(path)) {
                    // Sized once for all entries, so that a child has the same index as its entry.
                    if (folder.children_.empty()) folder.children_.resize(entries.size());
                    folder.children_[index] = std::make_unique<TreeFolder>(folder.native_ / entry.name, std::move(path));
                    found.push_back(folder.children_[index].get());
                }
            }
            // Moves the name away, so the child's paths have to be built before this.
            folder.entries_.push_back({std::move(entry.name), entry.type, entry.realDirectory});
        }
        if (!found.empty()) {
            {
                std::lock_guard lock(mutex_);
                // The first sub-folder on top: the threads go roughly in the walk's order.
                stack_.insert(stack_.end(), found.rbegin(), found.rend());
                pending_ += found.size();
            }
            if (found.size() > 1)
                changed_.notify_all();
            else
                changed_.notify_one();
        }
        // Comes after the push, so other threads can list the sub-folders while this one is busy
        // in the visitor.
        visit_(folder);
    }

    const Descend& descend_;
    const Visit& visit_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<TreeFolder*> stack_;
    std::size_t pending_ = 0; // folders on the stack or being listed
};

FolderTree::FolderTree(std::string_view root, std::size_t threads, const Descend& descend, const Visit& visit)
    : root_(std::make_unique<TreeFolder>(nativePath(root), std::string(root))) {
    Lister lister(descend, visit);
    lister.run(*root_, std::max<std::size_t>(threads, 1));
}

FolderTree::~FolderTree() = default;

} // namespace kiv::platform
