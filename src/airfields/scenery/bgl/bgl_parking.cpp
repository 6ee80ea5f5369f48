/*
 * Walks a parking list and appends a stand for each entry that passes the tests on radius, type,
 * position and name. Entries vary in length, because each is followed by its own airline codes, so
 * the walk takes the code count from the entry's first word to find the next one.
 */
#include "airfields/scenery/bgl/bgl_parking.hpp"

#include "airfields/scenery/bgl/bgl_coordinates.hpp"
#include "airfields/scenery/bgl/bgl_ids.hpp"
#include "airfields/scenery/bgl/bgl_stand_names.hpp"
#include "airfields/scenery/scan_log.hpp"

#include <fmt/format.h>

namespace kiv {

namespace {

constexpr std::uint32_t entryCountOffset = 0x06;
constexpr std::uint32_t firstEntryOffset = 0x08;
constexpr std::uint32_t radiusOffset = 0x04;
constexpr std::uint32_t headingOffset = 0x08;
constexpr std::uint32_t longitudeOffset = 0x1C;
constexpr std::uint32_t latitudeOffset = 0x20;
constexpr std::uint32_t entrySize = 36;
constexpr std::uint32_t v5EntryExtra = 4;
constexpr std::uint32_t airlineCodeSize = 4;

constexpr double minRadius_m = 1;
constexpr double maxRadius_m = 200;
constexpr std::uint32_t cargoType = 5;
constexpr std::uint32_t lastRampType = 7;
constexpr std::uint32_t lastStandType = 11;

// The packed first word of an entry.
struct EntryWord {
    std::uint32_t nameCode;
    std::uint32_t type;
    std::uint32_t number;
    std::uint32_t airlineCodes;
};

// Bits 6 and 7 are ignored. The word 0x0201750B gives name code 11, type 5, number 23 and 2
// airline codes.
EntryWord lf_unpackEntryWord(std::uint32_t word) {
    return {word & 0x3F, (word >> 8) & 0xF, (word >> 12) & 0xFFF, word >> 24};
}

// The airline codes that lie inside the list, each without its padding.
std::vector<std::string> lf_readAirlineCodes(const bgl::BglRecord& list, std::uint32_t offset, std::uint32_t count) {
    std::vector<std::string> codes;
    const std::string_view bytes = list.bytes(offset, std::size_t{count} * airlineCodeSize);
    // The view may be shorter than asked for, so only complete codes are taken: 10 bytes left for
    // 3 codes give 2.
    for (std::size_t at = 0; at + airlineCodeSize <= bytes.size(); at += airlineCodeSize) {
        std::string_view code = bytes.substr(at, airlineCodeSize);
        // Without a zero byte, find returns npos and all four characters stay.
        code = code.substr(0, code.find('\0'));
        codes.emplace_back(code);
    }
    return codes;
}

// The stand of the entry at `offset`, when its radius, type, position and name allow one.
void lf_decodeParkingEntry(const bgl::BglRecord& list, std::uint32_t offset, const EntryWord& word,
                           std::uint32_t codesOffset, BglAirport& airport, BglAirportState& state) {
    const double radius_m = list.f32(offset + radiusOffset, "parking radius");
    // A radius that is not a number fails both tests and is skipped as well.
    if (!(radius_m > minRadius_m && radius_m < maxRadius_m)) {
        gf_addScanLogLine(fmt::format("skipped position with radius {:.1F} meters, in {}", radius_m, airport.bglPath));
        return;
    }
    const std::string baseName = lf_parkingNamePrefix(word.nameCode) + std::to_string(word.number);
    // The type has four bits, so this drops 0 and 12 to 15, without a line in the scan log.
    if (word.type < 1 || word.type > lastStandType) return;
    const LatLon position{bgl::lf_decodeLatitude(list.u32(offset + latitudeOffset, "parking latitude")),
                          bgl::lf_decodeLongitude(list.u32(offset + longitudeOffset, "parking longitude"))};
    if (!bgl::lf_isUsablePosition(position)) {
        gf_addScanLogLine(fmt::format("lat/lon: {}, incorrect (skipped) ", gf_latLonText(position)));
        return;
    }
    bool lettered = false;
    // The name is asked for only after the other tests, so an entry skipped by them never takes a
    // name from a later stand.
    std::optional<std::string> name = lf_giveStandName(baseName, state, lettered);
    if (!name) {
        gf_addScanLogLine(
            fmt::format("{}Warning more then 6 the same ids {}, in {}", "===> ", baseName, airport.bglPath));
        return;
    }
    BglStand stand;
    stand.name = std::move(*name);
    stand.lat = position.lat;
    stand.lon = position.lon;
    stand.heading_rad = bgl::lf_headingRadians(list.f32(offset + headingOffset, "parking heading"));
    stand.radius_m = radius_m;
    // The two flags overlap: type 5 is both cargo and ramp, while types 8 to 11 are neither.
    stand.cargo = word.type == cargoType;
    stand.ramp = word.type <= lastRampType;
    stand.duplicateName = lettered;
    stand.airlineCodes = lf_readAirlineCodes(list, codesOffset, word.airlineCodes);
    airport.stands.push_back(std::move(stand));
}

} // namespace

void lf_decodeTaxiwayParking(const bgl::BglRecord& list, BglAirport& airport, BglAirportState& state) {
    const std::uint32_t extra = list.id() == bgl::parkingListV5RecordId ? v5EntryExtra : 0;
    const std::uint16_t count = list.u16(entryCountOffset, "parking count");
    std::uint32_t offset = firstEntryOffset;
    // The offset moves on for skipped entries too. With at most 65535 entries of up to 1060 bytes
    // each, it stays far below the 32-bit limit.
    for (std::uint16_t i = 0; i < count; ++i) {
        const EntryWord word = lf_unpackEntryWord(list.u32(offset, "parking entry"));
        // The codes begin after the fixed part, which is 4 bytes longer in the v5 list. There, a
        // first entry at 8 with 2 codes has them at 48, and the next entry starts at 56.
        const std::uint32_t codesOffset = offset + entrySize + extra;
        lf_decodeParkingEntry(list, offset, word, codesOffset, airport, state);
        offset = codesOffset + word.airlineCodes * airlineCodeSize;
    }
}

} // namespace kiv
