#pragma once
// A zip archive opened read-only: the list of its entries and their contents, read whole
// or streamed in chunks. The archive is closed when the object goes. Every failure raises
// ZipError with a text that names the archive (and the entry).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct zip;

namespace kiv {

class ZipError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ZipEntry {
    std::uint64_t index = 0;  // position in the archive's central directory
    std::string name;         // as stored, with '/' between folders
    std::uint64_t size = 0;   // uncompressed size in bytes
    bool isDirectory = false; // the name ends in '/'
};

class ZipArchive {
public:
    static constexpr std::size_t defaultChunkSize = 512 * 1024;

    // Opens the archive at a Windows path, without the consistency check.
    explicit ZipArchive(std::string_view path);
    ~ZipArchive();
    ZipArchive(ZipArchive&& other) noexcept;
    ZipArchive& operator=(ZipArchive&& other) noexcept;
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    const std::string& path() const { return path_; }

    // Every entry, in archive order.
    std::vector<ZipEntry> entries() const;

    // The whole uncompressed content of an entry.
    std::string readText(const ZipEntry& entry) const;

    // Hands the content to `sink` in chunks of at most `chunkSize` bytes, in order. An
    // exception of the sink ends the reading and passes on.
    void streamEntry(const ZipEntry& entry, const std::function<void(std::string_view chunk)>& sink,
                     std::size_t chunkSize = defaultChunkSize) const;

private:
    std::string path_;
    zip* archive_ = nullptr;
};

} // namespace kiv
