#pragma once
// A BGL file held whole in memory, and bounded readers of its records. The file is read
// as 32-bit little-endian words (a last partial word is filled up with zero bytes), and
// records are addressed by word: a record's size in bytes divided by 4, the remainder
// dropped, is how far the next record lies. A record reader reads only inside its
// record's declared size and inside the file: a field outside either raises
// BglFormatError, which names the file and the offset, so that no size a file claims can
// make a read leave the buffer.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kiv::bgl {

// A field that lies outside its record or past the end of the file.
class BglFormatError : public std::out_of_range {
public:
    using std::out_of_range::out_of_range;
};

class BglFile {
public:
    // The file's bytes, held padded to whole words; the path names the file in errors.
    BglFile(std::string path, std::string bytes);

    const std::string& path() const { return path_; }
    std::size_t wordCount() const { return bytes_.size() / 4; }

    // A little-endian value of `width` (at most 4) bytes at the byte offset, which must lie
    // inside the file; `what` names the field in the error.
    std::uint32_t bytesAt(std::size_t offset, std::size_t width, std::string_view what) const;

    // The bytes from `offset` on, at most `count` and no further than `end` or the file's end.
    std::string_view span(std::size_t offset, std::size_t count, std::size_t end) const;

    // Raises BglFormatError for a field at `offset` of `width` bytes: `what` names it.
    [[noreturn]] void fail(std::string_view what, std::size_t offset, std::string_view reason) const;

private:
    std::string path_;
    std::string bytes_;
};

// One record or subrecord: its header and the bytes its size declares.
class BglRecord {
public:
    // Reads the header of the record that starts at the word; BglFormatError when the
    // header itself lies past the end of the file.
    BglRecord(const BglFile& file, std::size_t wordIndex);

    std::uint16_t id() const { return id_; }
    std::int32_t size() const { return size_; }  // declared, in bytes; may be 0, negative or too large
    std::size_t wordIndex() const { return wordIndex_; }
    std::size_t byteOffset() const { return wordIndex_ * 4; }
    // The record's length in whole words (size / 4, toward zero; negative for a negative size).
    std::int64_t lengthInWords() const { return size_ / 4; }
    // Where the walk goes next, or no further than here when the size does not move it on.
    bool advances() const { return lengthInWords() > 0; }
    const BglFile& file() const { return *file_; }

    // Fields at byte offsets from the record's start; each must lie inside the record's
    // declared size and inside the file.
    std::uint16_t u16(std::uint32_t offset, std::string_view what) const;
    std::uint32_t u32(std::uint32_t offset, std::string_view what) const;
    std::int32_t i32(std::uint32_t offset, std::string_view what) const;
    float f32(std::uint32_t offset, std::string_view what) const;

    // Up to `count` bytes from the offset on, as many as lie inside the record and the file.
    std::string_view bytes(std::uint32_t offset, std::size_t count) const;

private:
    std::uint32_t field(std::uint32_t offset, std::size_t width, std::string_view what) const;
    std::size_t declaredEnd() const;

    const BglFile* file_;
    std::size_t wordIndex_;
    std::uint16_t id_;
    std::int32_t size_;
};

} // namespace kiv::bgl
