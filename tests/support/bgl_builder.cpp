/*
 * Builds BGL bytes from the inside out: subrecords are joined into a body, bglRecord puts id and
 * size in front and pads the whole, and bglFile places the finished records behind the header and
 * its tables. Numbers are written low byte first whatever the host's byte order. Sizes and offsets
 * come from the lengths of the strings, so a record has to be complete before it is wrapped in
 * another. Only setBglRecordSize changes a size afterwards, without moving any bytes.
 */
#include "support/bgl_builder.hpp"

#include <bit>
#include <cmath>
#include <stdexcept>

namespace kiv::test {

namespace {

constexpr std::uint32_t headerSize = 0x38;
constexpr std::uint32_t sectionEntrySize = 20;
constexpr std::uint32_t subsectionEntrySize = 16;

void putU16(std::string& bytes, std::uint16_t value) {
    bytes += static_cast<char>(value & 0xFF);
    bytes += static_cast<char>(value >> 8);
}

void putU32(std::string& bytes, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
}

void putFloat(std::string& bytes, float value) { putU32(bytes, std::bit_cast<std::uint32_t>(value)); }

// Overwrites four bytes that must already exist; the string is neither grown nor checked.
void setU32(std::string& bytes, std::size_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::uint32_t getU32(const std::string& bytes, std::size_t offset) {
    std::uint32_t value = 0;
    // Without the cast to unsigned char, a byte from 0x80 up could be sign-extended and set all
    // the higher bits.
    for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
    return value;
}

// Digits give 2 to 11, letters 12 to 37 and a space 0. Lower-case letters raise like any other
// character.
std::uint32_t identDigit(char c) {
    if (c >= '0' && c <= '9') return static_cast<std::uint32_t>(c - 46);
    if (c >= 'A' && c <= 'Z') return static_cast<std::uint32_t>(c - 53);
    if (c == ' ') return 0;
    throw std::invalid_argument("ident character");
}

// Rounds the length up to a multiple of four: 11 bytes become 12, and 12 stay 12.
void padToWords(std::string& bytes) { bytes.resize((bytes.size() + 3) / 4 * 4, '\0'); }

} // namespace

// Reads the ident as a number in base 38 and leaves the low five bits zero. EDDF has the digits
// 16, 15, 15, 17, which make 900199, and the shift gives 28806368. Five characters still fit into
// 32 bits; longer idents can wrap.
std::uint32_t bglIdentValue(std::string_view ident) {
    std::uint32_t value = 0;
    for (const char c : ident) value = value * 38 + identDigit(c);
    return value << 5;
}

// Counts from the north pole southwards: 90 gives 0, 50 gives 119304647 and -90 gives 536870912.
std::uint32_t bglPackedLatitude(double lat) {
    return static_cast<std::uint32_t>(std::llround((90.0 - lat) * 536870912.0 / 180.0));
}

// Counts eastwards from -180, which gives 0; longitude 0 gives 402653184.
std::uint32_t bglPackedLongitude(double lon) {
    return static_cast<std::uint32_t>(std::llround((lon + 180.0) * 805306368.0 / 360.0));
}

std::string bglRecord(std::uint16_t id, std::string_view body) {
    std::string bytes;
    putU16(bytes, id);
    // Holds the place of the size, which is known only after padding. A body of 5 bytes makes 11,
    // is padded to 12, and 12 is what gets written.
    putU32(bytes, 0);
    bytes += body;
    padToWords(bytes);
    setU32(bytes, 2, static_cast<std::uint32_t>(bytes.size()));
    return bytes;
}

std::string bglNameSubrecord(std::string_view bytes) {
    std::string body(bytes);
    // Padding alone would not always end the text: a two-character name fills 8 bytes with the
    // header and gets none.
    body += '\0';
    return bglRecord(0x0019, body);
}

std::string bglHelipadSubrecord(const BglHelipadSpec& helipad) {
    std::string body(6, '\0');  // surface, type and flags
    putU32(body, bglPackedLongitude(helipad.lon));
    putU32(body, bglPackedLatitude(helipad.lat));
    putU32(body, 0);  // altitude
    putFloat(body, helipad.width_m * 1.5f);  // length
    putFloat(body, helipad.width_m);
    putFloat(body, helipad.heading_deg);
    return bglRecord(0x0026, body);
}

std::string bglParkingList(const std::vector<BglParkingSpec>& entries, bool v5Form) {
    std::string body;
    putU16(body, static_cast<std::uint16_t>(entries.size()));
    for (const BglParkingSpec& entry : entries) {
        // From the low end: 6 bits name code, 2 bits set to 3, 4 bits type, 12 bits number, 8 bits
        // count of airline codes. The default entry gives 0x18CA.
        putU32(body, (entry.nameCode & 0x3F) | (3u << 6) | ((entry.type & 0xF) << 8) |
                         ((entry.number & 0xFFF) << 12) |
                         (static_cast<std::uint32_t>(entry.airlineCodes.size()) << 24));
        putFloat(body, entry.radius_m);
        putFloat(body, entry.heading_deg);
        body.append(16, '\0');  // tee offsets
        putU32(body, bglPackedLongitude(entry.lon));
        putU32(body, bglPackedLatitude(entry.lat));
        if (v5Form) putU32(body, 0x00030AAB);
        for (const std::string& code : entry.airlineCodes) {
            // Each code takes exactly four bytes, cut or filled with zeros, so the count above
            // tells how long the entry is.
            std::string padded = code.substr(0, 4);
            padded.resize(4, '\0');
            body += padded;
        }
    }
    return bglRecord(v5Form ? 0x00AD : 0x003D, body);
}

std::string bglAirportRecord(std::string_view ident, bool v5Form, std::int32_t altitude_mm,
                             const std::vector<std::string>& subrecords) {
    std::string body(v5Form ? 54 : 50, '\0');
    // The offsets are those within the finished record; 6 is taken off because bglRecord adds its
    // header later.
    setU32(body, 0x14 - 6, static_cast<std::uint32_t>(altitude_mm));
    setU32(body, 0x28 - 6, bglIdentValue(ident));
    for (const std::string& subrecord : subrecords) body += subrecord;
    return bglRecord(v5Form ? 0x00AB : 0x003C, body);
}

void setBglRecordSize(std::string& bytes, std::size_t offset, std::int32_t size) {
    // The size field straddles the record's first two words.
    bytes[offset + 2] = static_cast<char>(size & 0xFF);
    bytes[offset + 3] = static_cast<char>((size >> 8) & 0xFF);
    bytes[offset + 4] = static_cast<char>((size >> 16) & 0xFF);
    bytes[offset + 5] = static_cast<char>((static_cast<std::uint32_t>(size) >> 24) & 0xFF);
}

std::string bglFile(const std::vector<BglSectionSpec>& sections) {
    const auto count = static_cast<std::uint32_t>(sections.size());
    std::string bytes(headerSize, '\0');
    setU32(bytes, 0, 0x19920201);
    setU32(bytes, 4, headerSize);
    setU32(bytes, 20, count);
    // With one section the section table starts at 56, the subsection table at 76 and the records
    // at 92.
    const std::uint32_t tables = headerSize + count * sectionEntrySize;
    std::uint32_t data = tables + count * subsectionEntrySize;
    std::string sectionTable;
    std::string subsectionTables;
    for (std::uint32_t i = 0; i < count; ++i) {
        const BglSectionSpec& section = sections[i];
        putU32(sectionTable, section.type);
        putU32(sectionTable, section.flags);
        putU32(sectionTable, 1);
        putU32(sectionTable, tables + i * subsectionEntrySize);
        putU32(sectionTable, subsectionEntrySize);
        putU32(subsectionTables, 0);
        putU32(subsectionTables, 1);
        putU32(subsectionTables, data);
        putU32(subsectionTables, static_cast<std::uint32_t>(section.records.size()));
        // Offsets advance in section order, so the records have to be appended below in that same
        // order.
        data += static_cast<std::uint32_t>(section.records.size());
    }
    bytes += sectionTable + subsectionTables;
    for (const BglSectionSpec& section : sections) bytes += section.records;
    return bytes;
}

std::string bglAirportFile(const std::vector<std::string>& airportRecords) {
    BglSectionSpec section;
    for (const std::string& record : airportRecords) section.records += record;
    return bglFile({section});
}

// Follows the tables as a reader would: in a file with one section, the value at 68 is 76, and the
// value at 84 is 92. The section index must be below the count given to bglFile.
std::size_t bglSectionDataOffset(const std::string& file, std::size_t section) {
    const std::uint32_t table = getU32(file, headerSize + section * sectionEntrySize + 12);
    return getU32(file, table + 8);
}

} // namespace kiv::test
