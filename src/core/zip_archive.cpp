/*
 * Reads zip archives through libzip and writes nothing back. The constructor opens the archive,
 * and from then on the object owns the libzip handle until it is destroyed or moved from.
 * entries() lists the contents, and an entry from that list goes back into readText() or
 * streamEntry(), which open it by its index. readText() is streamEntry() with a sink that appends,
 * so both share the same length check.
 */
#include "core/zip_archive.hpp"

#include "platform/zip_file.hpp"

#include <algorithm>
#include <memory>
#include <utility>

#include <fmt/format.h>

namespace kiv {

namespace {

std::string errorText(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    // The error object owns the message, so it is copied into a string before zip_error_fini
    // releases it.
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

// Lets a unique_ptr close an open entry, also when an exception leaves streamEntry() in the middle
// of a read.
struct ZipFileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

} // namespace

ZipArchive::ZipArchive(std::string_view path) : path_(path) {
    int code = ZIP_ER_OK;
    archive_ = platform::openZipReadOnly(path, code);
    if (archive_ == nullptr)
        throw ZipError(fmt::format("cannot open zip archive \"{}\": {}", path_, errorText(code)));
}

ZipArchive::~ZipArchive() {
    // Read-only: nothing is written back, so discarding is the whole close.
    if (archive_ != nullptr) zip_discard(archive_);
}

// The source is left with a null handle, so its destructor has nothing to discard and the archive
// is closed once.
ZipArchive::ZipArchive(ZipArchive&& other) noexcept
    : path_(std::move(other.path_)), archive_(std::exchange(other.archive_, nullptr)) {}

ZipArchive& ZipArchive::operator=(ZipArchive&& other) noexcept {
    // Without this test, assigning an object to itself would discard the handle and then store it
    // again.
    if (this != &other) {
        if (archive_ != nullptr) zip_discard(archive_);
        path_ = std::move(other.path_);
        archive_ = std::exchange(other.archive_, nullptr);
    }
    return *this;
}

std::vector<ZipEntry> ZipArchive::entries() const {
    const zip_int64_t count = zip_get_num_entries(archive_, 0);
    std::vector<ZipEntry> list;
    // libzip gives 0 for an empty archive and -1 for a null handle, as in a moved-from object;
    // both yield an empty list.
    if (count <= 0) return list;
    list.reserve(static_cast<std::size_t>(count));
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive_, static_cast<zip_uint64_t>(i), 0, &stat) != 0)
            throw ZipError(fmt::format("cannot read entry {} of zip archive \"{}\": {}", i, path_,
                                       zip_strerror(archive_)));
        // A deleted entry cannot occur in a read-only archive; an entry without a name is skipped.
        if ((stat.valid & ZIP_STAT_NAME) == 0 || stat.name == nullptr) continue;
        ZipEntry entry;
        // The archive position, not the place in this list: the two drift apart once a nameless
        // entry has been skipped.
        entry.index = static_cast<std::uint64_t>(i);
        entry.name = stat.name;
        entry.size = (stat.valid & ZIP_STAT_SIZE) != 0 ? stat.size : 0;
        entry.isDirectory = !entry.name.empty() && entry.name.back() == '/';
        list.push_back(std::move(entry));
    }
    return list;
}

std::string ZipArchive::readText(const ZipEntry& entry) const {
    std::string text;
    // The stated size only reserves room; the data read decide the length.
    text.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(entry.size, 64u * 1024 * 1024)));
    streamEntry(entry, [&text](std::string_view chunk) { text.append(chunk); });
    return text;
}

void ZipArchive::streamEntry(const ZipEntry& entry, const std::function<void(std::string_view)>& sink,
                             std::size_t chunkSize) const {
    // A buffer of 0 bytes would make the first read return 0, which the loop takes for the end of
    // the entry.
    if (chunkSize == 0) chunkSize = defaultChunkSize;
    std::unique_ptr<zip_file_t, ZipFileCloser> file(zip_fopen_index(archive_, entry.index, 0));
    if (!file)
        throw ZipError(fmt::format("cannot open entry \"{}\" of zip archive \"{}\": {}", entry.name, path_,
                                   zip_strerror(archive_)));
    std::string buffer(chunkSize, '\0');
    std::uint64_t total = 0;
    for (;;) {
        const zip_int64_t got = zip_fread(file.get(), buffer.data(), buffer.size());
        if (got < 0)
            throw ZipError(fmt::format("cannot read entry \"{}\" of zip archive \"{}\": {}", entry.name,
                                       path_, zip_file_strerror(file.get())));
        if (got == 0) break;
        total += static_cast<std::uint64_t>(got);
        // The view points into the buffer that the next read overwrites, so a sink that needs the
        // bytes later must copy them.
        sink(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
    }
    // By now the sink has received all the data, so a caller has to discard its result on this
    // error. An entry stated as 100 bytes that yields 60 ends here.
    if (total != entry.size)
        throw ZipError(fmt::format("entry \"{}\" of zip archive \"{}\" holds {} bytes instead of {}",
                                   entry.name, path_, total, entry.size));
}

} // namespace kiv
