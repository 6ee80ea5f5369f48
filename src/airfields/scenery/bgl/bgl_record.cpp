/*
 * Decodes little-endian values from a file image in memory. The typed readers of a record go
 * through field(), which checks the declared size, then bytesAt(), which checks the buffer; both
 * raise through fail(). bytes() instead shortens its view to what exists. A record keeps a pointer
 * to its file, so the file must outlive it.
 */
#include "airfields/scenery/bgl/bgl_record.hpp"

#include "airfields/scenery/bgl/bgl_ids.hpp"

#include <algorithm>
#include <bit>
#include <fmt/format.h>

namespace kiv::bgl {

BglFile::BglFile(std::string path, std::string bytes) : path_(std::move(path)), bytes_(std::move(bytes)) {
    // Rounds the length up to a multiple of 4: 5 bytes become 8, 8 stay 8.
    bytes_.resize((bytes_.size() + 3) / 4 * 4, '\0');
}

void BglFile::fail(std::string_view what, std::size_t offset, std::string_view reason) const {
    throw BglFormatError(fmt::format("{}: {} at offset {} {}", path_, what, offset, reason));
}

std::uint32_t BglFile::bytesAt(std::size_t offset, std::size_t width, std::string_view what) const {
    // The offset is compared first because the subtraction is unsigned: with 8 bytes and offset 12
    // it would wrap to a huge number and pass.
    if (offset > bytes_.size() || bytes_.size() - offset < width)
        fail(what, offset, fmt::format("lies past the end of the file ({} bytes)", bytes_.size()));
    std::uint32_t value = 0;
    // Runs from the last byte down, so the first ends up lowest: 3D 00 gives 0x003D.
    for (std::size_t i = width; i-- > 0;)
        value = (value << 8) | static_cast<unsigned char>(bytes_[offset + i]);
    return value;
}

std::string_view BglFile::span(std::size_t offset, std::size_t count, std::size_t end) const {
    end = std::min(end, bytes_.size());
    if (offset >= end) return {};
    return std::string_view(bytes_).substr(offset, std::min(count, end - offset));
}

BglRecord::BglRecord(const BglFile& file, std::size_t wordIndex) : file_(&file), wordIndex_(wordIndex) {
    const std::size_t start = byteOffset();
    id_ = static_cast<std::uint16_t>(file.bytesAt(start + recordIdOffset, 2, "record id"));
    size_ = static_cast<std::int32_t>(file.bytesAt(start + recordSizeOffset, 4, "record size"));
}

std::size_t BglRecord::declaredEnd() const {
    // A negative size counts as 0, so bytes() then returns an empty view.
    return byteOffset() + static_cast<std::size_t>(std::max(size_, 0));
}

std::uint32_t BglRecord::field(std::uint32_t offset, std::size_t width, std::string_view what) const {
    const std::size_t at = byteOffset() + offset;
    // The sign is tested before the cast, which would turn a negative size into a huge bound. A
    // field may end exactly at the size.
    if (size_ < 0 || static_cast<std::size_t>(offset) + width > static_cast<std::size_t>(size_))
        file_->fail(what, at,
                    fmt::format("lies outside its record 0x{:04X} of {} bytes at offset {}", id_, size_, byteOffset()));
    return file_->bytesAt(at, width, what);
}

std::uint16_t BglRecord::u16(std::uint32_t offset, std::string_view what) const {
    return static_cast<std::uint16_t>(field(offset, 2, what));
}

std::uint32_t BglRecord::u32(std::uint32_t offset, std::string_view what) const { return field(offset, 4, what); }

std::int32_t BglRecord::i32(std::uint32_t offset, std::string_view what) const {
    return static_cast<std::int32_t>(field(offset, 4, what));
}

float BglRecord::f32(std::uint32_t offset, std::string_view what) const {
    return std::bit_cast<float>(field(offset, 4, what));
}

std::string_view BglRecord::bytes(std::uint32_t offset, std::size_t count) const {
    return file_->span(byteOffset() + offset, count, declaredEnd());
}

} // namespace kiv::bgl
