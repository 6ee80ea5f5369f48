#include "airfields/scenery/bgl/bgl_file.hpp"

#include "airfields/scenery/bgl/bgl_airport.hpp"
#include "airfields/scenery/bgl/bgl_ident.hpp"
#include "airfields/scenery/bgl/bgl_ids.hpp"
#include "core/log.hpp"
#include "platform/files.hpp"

#include <exception>
#include <fmt/format.h>
#include <fstream>
#include <limits>
#include <string>
#include <optional>
#include <vector>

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

// An airport record met by a walk, and the next one after it on the same walk.
struct WalkedAirport {
    std::size_t position = 0;
    std::string ident;
    std::size_t next = 0; // index into the list of walked airports; noAirport after the last
};
constexpr std::size_t noAirport = std::numeric_limits<std::size_t>::max();

// The walks of a file's airport sections. Every walk runs from its start to the end of the
// file, and two walks that meet read the same records from there on. So each record is
// walked once: a walk that reaches a record an earlier walk read reads the airports that
// walk found after it again, without walking the records between them.
class SectionWalks {
public:
    SectionWalks(const bgl::BglFile& file, const BglAirportHandlers& handlers)
        : file_(file), handlers_(handlers), firstAirport_(file.wordCount(), unwalked) {}

    void walk(std::size_t position) {
        std::vector<std::size_t> walked;
        std::vector<std::size_t> found; // indices into airports_, in walk order
        std::size_t rest = noAirport;   // the first airport after the records walked now
        while (position < file_.wordCount()) {
            if (firstAirport_[position] != unwalked) {
                rest = firstAirport_[position];
                break;
            }
            walked.push_back(position);
            const bgl::BglRecord record(file_, position);
            if (!record.advances()) break;
            if (record.id() == bgl::airportRecordId || record.id() == bgl::airportV5RecordId) {
                const DecodedIdent ident = lf_decodeIdentifierOrRegionCode(record.u32(identOffset, "airport ident"));
                if (ident.valid) {
                    found.push_back(airports_.size());
                    airports_.push_back({position, ident.text, noAirport});
                    lf_readBglAirport(record, ident.text, handlers_);
                }
            }
            position += static_cast<std::size_t>(record.lengthInWords());
        }
        link(walked, found, rest);
        for (std::size_t next = rest; next != noAirport; next = airports_[next].next)
            lf_readBglAirport(bgl::BglRecord(file_, airports_[next].position), airports_[next].ident, handlers_);
    }

private:
    static constexpr std::size_t unwalked = noAirport - 1;

    // Chains the airports found now before `rest`, and notes for every record walked now
    // the first airport at or after it.
    void link(const std::vector<std::size_t>& walked, const std::vector<std::size_t>& found, std::size_t rest) {
        std::size_t next = rest;
        auto airport = found.rbegin();
        for (auto position = walked.rbegin(); position != walked.rend(); ++position) {
            if (airport != found.rend() && airports_[*airport].position == *position) {
                airports_[*airport].next = next;
                next = *airport++;
            }
            firstAirport_[*position] = next;
        }
    }

    const bgl::BglFile& file_;
    const BglAirportHandlers& handlers_;
    std::vector<WalkedAirport> airports_;
    std::vector<std::size_t> firstAirport_; // by word position: unwalked, noAirport or an index
};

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
    SectionWalks walks(file, handlers);
    for (std::uint32_t i = 0; i < sections; ++i)
        if (const std::optional<std::size_t> start = lf_airportSectionStart(file, i)) walks.walk(*start);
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
