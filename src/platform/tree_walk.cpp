#include "platform/files.hpp"

#include "platform/folder_listing.hpp"
#include "platform/path.hpp"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <queue>
#include <thread>

namespace fs = std::filesystem;

namespace kiv::platform {

using detail::NativeEntry;
using detail::readFolder;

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
    std::vector<AheadListingPtr> ahead;  // by entry so far looked at: its listing, for a sub-folder
};

TreeWalk::TreeWalk(std::string_view root) : readAhead_(std::make_unique<ReadAhead>()) {
    Level level{nativePath(root), std::string(root), {}, 0, {}};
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
    while (level.ahead.size() < end) {
        const std::size_t index = level.ahead.size();
        const NativeEntry& entry = level.entries[index];
        level.ahead.push_back(entry.realDirectory
                                  ? readAhead_->request(level.native / entry.name, levels_.size(), index)
                                  : nullptr);
    }
}

bool TreeWalk::next(FolderEntry& entry) {
    if (descendPending_) {
        descendPending_ = false;
        Level& parent = levels_.back();
        const std::size_t index = parent.next - 1;
        const NativeEntry& folder = parent.entries[index];
        Level child{parent.native / folder.name, joinPath(parent.text, folder.name), {}, 0, {}};
        std::error_code error;
        // Every sub-folder up to the walk's position has been asked for.
        const AheadListingPtr listing = std::move(parent.ahead[index]);
        child.entries = readAhead_->take(*listing, error);
        if (error) throw FileSystemError("directory_iterator", child.text, error);
        levels_.push_back(std::move(child));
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

} // namespace kiv::platform
