#pragma once
// BGL files built in memory for tests: airport records with name, helipad and parking
// subrecords in any order, in airport sections of a file with the real header and section
// tables. Sizes are written as the records' real lengths unless a test overwrites them.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kiv::test {

struct BglParkingSpec {
    std::uint32_t nameCode = 10;  // 10 GATE, 1 PARKING, 12.. GATE_A..
    std::uint32_t type = 8;       // 1..7 ramps (5 cargo), 8..11 gates and docks
    std::uint32_t number = 1;
    float radius_m = 20;
    float heading_deg = 90;
    double lat = 50.0;
    double lon = 8.5;
    std::vector<std::string> airlineCodes;
};

struct BglHelipadSpec {
    double lat = 50.0;
    double lon = 8.5;
    float width_m = 30;
    float heading_deg = 0;
};

// The packed forms of an ident and of positions.
std::uint32_t bglIdentValue(std::string_view ident);
std::uint32_t bglPackedLatitude(double lat);
std::uint32_t bglPackedLongitude(double lon);

// One record or subrecord: the 6-byte header and the body, padded with zero bytes to whole words.
std::string bglRecord(std::uint16_t id, std::string_view body);
std::string bglNameSubrecord(std::string_view bytes);
std::string bglHelipadSubrecord(const BglHelipadSpec& helipad);
// A 0x003D list, or with v5Form an 0x00AD list with its longer entries.
std::string bglParkingList(const std::vector<BglParkingSpec>& entries, bool v5Form);
// A 0x003C airport record, or with v5Form an 0x00AB one, holding the subrecords in order.
std::string bglAirportRecord(std::string_view ident, bool v5Form, std::int32_t altitude_mm,
                             const std::vector<std::string>& subrecords);

// Overwrites the size field of the record that starts at `offset` of `bytes`.
void setBglRecordSize(std::string& bytes, std::size_t offset, std::int32_t size);

struct BglSectionSpec {
    std::uint32_t type = 3;   // 3 airport section
    std::uint32_t flags = 1;  // 16-byte subsection entries; 0x10000 set makes them 20 bytes
    std::string records;      // the section's records, one after the other
};

// A whole file: header (size 0x38), section table, one subsection table per section and
// the sections' records, in that order.
std::string bglFile(const std::vector<BglSectionSpec>& sections);
// A file with one airport section holding the records.
std::string bglAirportFile(const std::vector<std::string>& airportRecords);

// Where the records of the section begin in a file that bglFile built.
std::size_t bglSectionDataOffset(const std::string& file, std::size_t section);

} // namespace kiv::test
