#pragma once
// The airport record of an airport section: 0x003C with a 56-byte header, or 0x00AB, the
// Prepar3D v5/v6 form, with a 60-byte header. The fields the scan reads:
//
//   offset  width  meaning
//   0x00    u16    0x003C or 0x00AB
//   0x02    i32    size of the record, its subrecords included
//   0x14    i32    altitude in millimetres
//   0x28    u32    ident, packed (bgl_ident.hpp)
//   56 / 60 -      the subrecords: name 0x0019, helipad 0x0026, parking list 0x003D / 0x00AD
//
// LEAR's record starts 3C 00 FC 36 00 00 (0x36FC = 14076 bytes); its altitude 750050 mm
// is 2461 ft.

#include "airfields/scenery/bgl/bgl_airport_data.hpp"
#include "airfields/scenery/bgl/bgl_record.hpp"

#include <cstdint>

namespace kiv {

// Feet from the record's millimetres, to the nearest foot; 0 outside -20 to 10000 ft.
std::int32_t lf_airportAltitudeFt(std::int32_t altitude_mm);

// Reads the airport whose record is given and whose ident is valid: its altitude, then its
// subrecords in order until the record ends, a subrecord's size would not move the walk
// on, or the first parking list of the record's own form has been read. The first name
// stays, a second different one clears it, a third sets it again. Hands the airport to
// the handlers.
void lf_readBglAirport(const bgl::BglRecord& record, const std::string& ident, const BglAirportHandlers& handlers);

} // namespace kiv
