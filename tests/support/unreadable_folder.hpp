#pragma once
// A folder that the test's thread cannot read or search (or only not search, so that it
// can be listed while the status of everything in it fails), for the failures of walks and
// status requests. Tests often run as root, which reads every folder; for the life of the
// object the calling thread gives up its right to override file permissions (threads it
// starts meanwhile inherit that). Everything is put back at the end.

#include <filesystem>

namespace kiv::test {

class UnreadableFolder {
public:
    enum class Lock { all, search };
    explicit UnreadableFolder(std::filesystem::path folder, Lock lock = Lock::all);
    ~UnreadableFolder();
    UnreadableFolder(const UnreadableFolder&) = delete;
    UnreadableFolder& operator=(const UnreadableFolder&) = delete;

    // False when the folder could still be read or searched (the test should be skipped).
    bool locked() const { return locked_; }

private:
    std::filesystem::path folder_;
    bool overrideDropped_ = false;
    bool locked_ = false;
};

} // namespace kiv::test
