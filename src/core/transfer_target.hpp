#pragma once
// The local file a download writes into. The downloader creates it before the transfer
// starts, so a transfer that fails, is stopped or is cut by an exception would leave an
// empty or partial file behind: this owner removes it on every path out of its scope
// unless the caller keeps it.
//
//   TransferTarget target("EDDF.xml");
//   if (download(url, target.path())) { read(target.path()); target.keep(); }
//   // else the file goes with `target`

#include "platform/files.hpp"

#include <string>
#include <utility>

namespace kiv {

class TransferTarget {
public:
    explicit TransferTarget(std::string path) : path_(std::move(path)) {}
    // Quiet: an error while removing must not replace an exception under way.
    ~TransferTarget() {
        if (settled_) return;
        try {
            platform::remove(path_);
        } catch (...) {
        }
    }
    TransferTarget(const TransferTarget&) = delete;
    TransferTarget& operator=(const TransferTarget&) = delete;

    const std::string& path() const { return path_; }
    // The file stays.
    void keep() { settled_ = true; }
    // Removes the file now, when it is there; raises the file system's error ("remove").
    void remove() {
        settled_ = true;
        platform::remove(path_);
    }

private:
    std::string path_;
    bool settled_ = false;
};

} // namespace kiv
