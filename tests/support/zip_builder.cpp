/*
 * Builds zip archives in memory with libzip and returns their bytes. The archive is written into a
 * growing buffer source, which gets its contents only when zip_close succeeds and is read back
 * afterwards. Errors from libzip become exceptions that carry its message. A second builder
 * damages the first entry's data and leaves the headers as they are.
 */
#include "support/zip_builder.hpp"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include <zip.h>

namespace kiv::test {

namespace {

[[noreturn]] void fail(const std::string& what, zip_error_t* error) {
    throw std::runtime_error("zip builder: " + what + ": " + zip_error_strerror(error));
}

std::string readSource(zip_source_t* source) {
    if (zip_source_open(source) != 0) fail("reopen", zip_source_error(source));
    // The size is found by seeking to the end and asking for the position; then reading starts
    // over from 0.
    zip_source_seek(source, 0, SEEK_END);
    const zip_int64_t size = zip_source_tell(source);
    zip_source_seek(source, 0, SEEK_SET);
    std::string bytes(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size > 0 && zip_source_read(source, bytes.data(), static_cast<zip_uint64_t>(size)) != size)
        fail("read back", zip_source_error(source));
    zip_source_close(source);
    return bytes;
}

} // namespace

std::string buildZip(const std::vector<ZipFixtureEntry>& entries) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (source == nullptr) fail("buffer", &error);
    zip_t* archive = zip_open_from_source(source, ZIP_TRUNCATE, &error);
    if (archive == nullptr) {
        // A failed open leaves the source with the caller; a successful one hands it to the
        // archive.
        zip_source_free(source);
        fail("open", &error);
    }
    zip_source_keep(source); // the bytes are read back after zip_close
    for (const ZipFixtureEntry& entry : entries) {
        // A trailing slash marks a folder, and its content is ignored. The check for an empty name
        // comes first, because back() needs a character.
        if (!entry.name.empty() && entry.name.back() == '/') {
            if (zip_dir_add(archive, entry.name.c_str(), ZIP_FL_ENC_UTF_8) < 0)
                fail("folder " + entry.name, zip_get_error(archive));
            continue;
        }
        // The entries outlive zip_close, so libzip may read the contents in place.
        zip_source_t* content = zip_source_buffer(archive, entry.content.data(), entry.content.size(), 0);
        if (content == nullptr || zip_file_add(archive, entry.name.c_str(), content, ZIP_FL_ENC_UTF_8) < 0) {
            // zip_file_add takes over the content source only when it succeeds.
            if (content != nullptr) zip_source_free(content);
            fail("file " + entry.name, zip_get_error(archive));
        }
    }
    if (zip_close(archive) != 0) {
        // The text belongs to the archive, so it is copied before zip_discard frees it. A failed
        // zip_close does not free the archive itself.
        std::string text = zip_strerror(archive);
        zip_discard(archive);
        zip_source_free(source);
        throw std::runtime_error("zip builder: close: " + text);
    }
    std::string bytes = readSource(source);
    zip_source_free(source);
    return bytes;
}

std::string buildZipWithDamagedEntry(const std::vector<ZipFixtureEntry>& entries) {
    std::string bytes = buildZip(entries);
    // The first local header starts at 0: 30 fixed bytes, then the name and the extra field.
    if (bytes.size() < 30 || std::memcmp(bytes.data(), "PK\x03\x04", 4) != 0)
        throw std::runtime_error("zip builder: no local header to damage");
    // Two bytes, low one first: 05 01 gives 5 + 256 = 261. The cast to unsigned char keeps bytes
    // from 0x80 up from turning negative.
    const auto le16 = [&bytes](std::size_t at) {
        return static_cast<std::size_t>(static_cast<unsigned char>(bytes[at])) |
               static_cast<std::size_t>(static_cast<unsigned char>(bytes[at + 1])) << 8;
    };
    // The name's length stands at 26 and the extra field's at 28. With the name "a.txt" and no
    // extra field the data starts at 30 + 5 + 0 = 35, and byte 36 is changed.
    const std::size_t data = 30 + le16(26) + le16(28);
    if (data + 2 >= bytes.size()) throw std::runtime_error("zip builder: entry too small to damage");
    // XOR with a value other than 0 always changes the byte, and the archive keeps its length.
    bytes[data + 1] = static_cast<char>(bytes[data + 1] ^ 0x5A);
    return bytes;
}

} // namespace kiv::test
