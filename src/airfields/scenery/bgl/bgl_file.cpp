#include "airfields/scenery/bgl/bgl_file.hpp"

#include "airfields/scenery/bgl/bgl_airport.hpp"
#include "airfields/scenery/bgl/bgl_ident.hpp"
#include "airfields/scenery/bgl/bgl_ids.hpp"
#include "core/log.hpp"
#include "platform/files.hpp"

#include <exception>
#include <fmt/format.h>
#include <fstream>
#include <optional>

namespace kiv {

namespace {

constexpr std::uint32_t identOffset = 0x28;

std::uint32_t lf_subsectionEntrySize(std::uint32_t flags) { return ((flags & 0x10000) | 0x40000) >> 14; }

std::uint32_t lf_littleEndian(std::string_view bytes, std::size_t offset) {
    std::uint32_t value = 0;
    for (std::size_t i = 4; i-- > 0;)
        value = (value << 8) | (offset + i < bytes.size() ? static_cast<unsigned char>(bytes[offset + i]) : 0u);
    return value;
}

// The word at which the records of section i begin, or no value when the section is not
// an airport section with 16-byte subsection entries.
std::optional<std::size_t> lf_airportSectionStart(const bgl::BglFile& file, std::uint32_t i) {
    const std::size_t entry = bgl::fileHeaderSize + std::size_t{i} * bgl::sectionEntrySize;
    const std::uint32_t type = file.bytesAt(entry + bgl::sectionTypeOffset, 4, "section type");
    const std::uint32_t flags = file.bytesAt(entry + bgl::sectionFlagsOffset, 4, "section flags");
    if (type != bgl::airportSectionType || lf_subsectionEntrySize(flags) != bgl::readSubsectionEntrySize)
        return std::nullopt;
    const std::uint32_t table = file.bytesAt(entry + bgl::subsectionTableOffset, 4, "subsection table");
    return file.bytesAt(std::size_t{table} + bgl::subsectionDataOffset, 4, "subsection data") / 4;
}

void lf_walkAirportSection(const bgl::BglFile& file, std::size_t position, const BglAirportHandlers& handlers) {
    while (position < file.wordCount()) {
        const bgl::BglRecord record(file, position);
        if (!record.advances()) return;
        if (record.id() == bgl::airportRecordId || record.id() == bgl::airportV5RecordId) {
            const DecodedIdent ident = lf_decodeIdentifierOrRegionCode(record.u32(identOffset, "airport ident"));
            if (ident.valid) lf_readBglAirport(record, ident.text, handlers);
        }
        position += static_cast<std::size_t>(record.lengthInWords());
    }
}

} // namespace

bool lf_bglHasAirportSection(std::string_view path) {
    try {
        std::ifstream in = platform::openInputStream(path);
        if (!in) return false;
        in.seekg(0, std::ios::end);
        const std::streamoff size = in.tellg();
        if (size < static_cast<std::streamoff>(bgl::minimumProbedFileSize)) return false;
        std::string head(bgl::fileHeaderSize, '\0');
        in.seekg(0);
        in.read(head.data(), static_cast<std::streamsize>(head.size()));
        const std::uint32_t sections = lf_littleEndian(head, bgl::sectionCountOffset);
        const std::uintmax_t tableEnd = bgl::fileHeaderSize + std::uintmax_t{sections} * bgl::sectionEntrySize;
        if (sections == 0 || tableEnd >= static_cast<std::uintmax_t>(size)) return false;
        std::string entry(bgl::sectionEntrySize, '\0');
        in.clear();
        in.seekg(bgl::fileHeaderSize);
        for (std::uint32_t i = 0; i < sections; ++i) {
            if (!in.read(entry.data(), static_cast<std::streamsize>(entry.size()))) return false;
            if (lf_littleEndian(entry, bgl::sectionTypeOffset) == bgl::airportSectionType) return true;
        }
        return false;
    } catch (const std::exception&) {
        return false;
    }
}

void lf_readBglAirports(const bgl::BglFile& file, const BglAirportHandlers& handlers) {
    if (file.wordCount() < bgl::minimumFileWords) return;
    if (file.bytesAt(bgl::headerSizeOffset, 4, "header size") != bgl::fileHeaderSize) return;
    const std::uint32_t sections = file.bytesAt(bgl::sectionCountOffset, 4, "section count");
    for (std::uint32_t i = 0; i < sections; ++i)
        if (const std::optional<std::size_t> start = lf_airportSectionStart(file, i))
            lf_walkAirportSection(file, *start, handlers);
}

void lf_toParkingPositions(const std::string& path, const BglAirportHandlers& handlers) {
    try {
        std::optional<std::string> bytes = platform::readFile(path);
        if (!bytes) return;
        const bgl::BglFile file(path, std::move(*bytes));
        lf_readBglAirports(file, handlers);
    } catch (const std::exception&) {
        gf_logMarked(fmt::format("Exception in lf_toParkingPositions: {}", path));
        throw;
    }
}

} // namespace kiv
