/*
 * Builds one airport from its record by stepping through the subrecords, passing names, helipads
 * and the parking list to their decoders, and hands the result to the handlers. The decoders share
 * one BglAirportState that lives only for this airport, so duplicates are judged within the
 * airport. The parking list ends the walk, which means subrecords after it are not read.
 */
#include "airfields/scenery/bgl/bgl_airport.hpp"

#include "airfields/scenery/bgl/bgl_helipad.hpp"
#include "airfields/scenery/bgl/bgl_ids.hpp"
#include "airfields/scenery/bgl/bgl_name.hpp"
#include "airfields/scenery/bgl/bgl_parking.hpp"
#include "airfields/scenery/bgl/bgl_stand_names.hpp"

#include <algorithm>
#include <cmath>

namespace kiv {

namespace {

constexpr std::uint32_t altitudeOffset = 0x14;
constexpr double feetPerMetre = 3.2808399;
constexpr std::int32_t lowestAltitude_ft = -20;
constexpr std::int32_t highestAltitude_ft = 10000;

// A first name stays; a different second one clears it, a third sets it again.
void lf_collectName(std::string& collected, const std::string& name) {
    // Empty stands for both no name yet and a cleared one, so the names A, B, A end as A.
    if (collected.empty())
        collected = name;
    else if (collected != name)
        collected.clear();
}

// Reads one subrecord; false when it was the parking list that ends the airport.
bool lf_readAirportSubrecord(const bgl::BglRecord& subrecord, std::uint16_t parkingListId, BglAirport& airport,
                             BglAirportState& state) {
    const std::uint16_t id = subrecord.id();
    if (id == bgl::nameRecordId) {
        lf_collectName(airport.name, lf_decodeAirportNAME(subrecord));
    } else if (id == bgl::helipadRecordId) {
        lf_decodeHelipad(subrecord, airport, state);
    } else if (id == parkingListId) {
        lf_decodeTaxiwayParking(subrecord, airport, state);
        // Runs after the whole list is decoded, so it sees all stands read for the airport, the
        // helipads before the list included.
        if (state.nameTaken) lf_reletterDuplicateIds(airport.stands);
        return false;
    }
    // Other ids are stepped over, among them a parking list of the other form, such as 0x00AD in a
    // 0x003C airport.
    return true;
}

} // namespace

int BglAirport::helipadCount() const {
    return static_cast<int>(std::ranges::count_if(stands, [](const BglStand& stand) { return stand.heli; }));
}

std::int32_t lf_airportAltitudeFt(std::int32_t altitude_mm) {
    const double feet = std::round(static_cast<double>(altitude_mm) * feetPerMetre / 1000);
    // The test sees the rounded value: -6218 mm is -20.4 ft, rounds to -20 and is kept, while
    // 3049000 mm gives 10003 and becomes 0.
    if (feet < lowestAltitude_ft || feet > highestAltitude_ft) return 0;
    return static_cast<std::int32_t>(feet);
}

void lf_readBglAirport(const bgl::BglRecord& record, const std::string& ident, const BglAirportHandlers& handlers) {
    if (handlers.begins) handlers.begins(ident);
    BglAirport airport;
    airport.ident = ident;
    airport.bglPath = record.file().path();
    airport.altitude_ft = lf_airportAltitudeFt(record.i32(altitudeOffset, "airport altitude"));
    BglAirportState state;
    const bool v5Form = record.id() == bgl::airportV5RecordId;
    const std::uint16_t parkingListId = v5Form ? bgl::parkingListV5RecordId : bgl::parkingListRecordId;
    // Positions count 4-byte words: a record of 14076 bytes spans 3519 words, the first 14 of them
    // header, or 15 in the v5 form.
    const std::int64_t end = static_cast<std::int64_t>(record.wordIndex()) + record.lengthInWords();
    auto position = static_cast<std::int64_t>(record.wordIndex() +
                                              (v5Form ? bgl::airportV5HeaderSize : bgl::airportHeaderSize) / 4);
    while (position < end) {
        const bgl::BglRecord subrecord(record.file(), static_cast<std::size_t>(position));
        // A subrecord that does not advance is still decoded once; stopping after it keeps the
        // loop from running forever.
        if (!lf_readAirportSubrecord(subrecord, parkingListId, airport, state) || !subrecord.advances()) break;
        position += subrecord.lengthInWords();
    }
    if (handlers.read) handlers.read(airport);
}

} // namespace kiv
