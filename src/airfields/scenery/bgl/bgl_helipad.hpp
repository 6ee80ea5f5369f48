#pragma once
// The helipad subrecord (0x0026) of an airport record; the fields the scan reads:
//
//   offset  width  meaning
//   0x00    u16    0x0026
//   0x02    i32    size of the subrecord (36)
//   0x0C    u32    longitude, packed
//   0x10    u32    latitude, packed
//   0x1C    float  width in metres
//   0x20    float  heading in degrees
//
// Every helipad is a stand "helipad1", "helipad2", ... of its airport, of half its width.

#include "airfields/scenery/bgl/bgl_airport_data.hpp"
#include "airfields/scenery/bgl/bgl_record.hpp"

namespace kiv {

// Appends the helipad's stand to the airport, unless its position is unusable or another
// helipad of the airport lies at exactly the same position (both logged in the scan log;
// a skipped helipad uses up no number).
void lf_decodeHelipad(const bgl::BglRecord& record, BglAirport& airport, BglAirportState& state);

} // namespace kiv
