#pragma once
// Every section type, record id and fixed size of the BGL files that the airport scan reads.
// A compiled scenery file holds a 56-byte header, a table of sections, and for each
// section a table of subsections that point at the records. Records and the subrecords
// inside an airport record start with the same 6-byte header:
//
//   offset  width  meaning
//   0       u16    record id
//   2       i32    size of the whole record in bytes, its subrecords included

#include <cstdint>

namespace kiv::bgl {

// File header.
inline constexpr std::uint32_t fileHeaderSize = 0x38;  // the only header size that is read
inline constexpr std::uint32_t headerSizeOffset = 4;
inline constexpr std::uint32_t sectionCountOffset = 20;
inline constexpr std::uint32_t minimumFileWords = 15;  // a shorter file holds nothing to read
inline constexpr std::uint32_t minimumProbedFileSize = 15;  // bytes the section test asks for

// Section table, right after the header: one 20-byte entry per section.
inline constexpr std::uint32_t sectionEntrySize = 20;
inline constexpr std::uint32_t sectionTypeOffset = 0;
inline constexpr std::uint32_t sectionFlagsOffset = 4;
inline constexpr std::uint32_t subsectionTableOffset = 12;
inline constexpr std::uint32_t airportSectionType = 3;
// Airport sections with 16-byte subsection entries are read; the word at +8 of the first
// entry is the file offset of the section's records.
inline constexpr std::uint32_t readSubsectionEntrySize = 16;
inline constexpr std::uint32_t subsectionDataOffset = 8;

// Record header.
inline constexpr std::uint32_t recordIdOffset = 0;
inline constexpr std::uint32_t recordSizeOffset = 2;
inline constexpr std::uint32_t recordHeaderSize = 6;

// Records of an airport section.
inline constexpr std::uint16_t airportRecordId = 0x003C;     // header of 56 bytes
inline constexpr std::uint16_t airportV5RecordId = 0x00AB;   // the Prepar3D v5/v6 form, header of 60 bytes
inline constexpr std::uint32_t airportHeaderSize = 56;
inline constexpr std::uint32_t airportV5HeaderSize = 60;

// Subrecords of an airport record that the scan reads; all others are skipped by their size.
inline constexpr std::uint16_t nameRecordId = 0x0019;
inline constexpr std::uint16_t helipadRecordId = 0x0026;
inline constexpr std::uint16_t parkingListRecordId = 0x003D;    // in a 0x003C airport
inline constexpr std::uint16_t parkingListV5RecordId = 0x00AD;  // in a 0x00AB airport

} // namespace kiv::bgl
