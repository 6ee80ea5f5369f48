#pragma once
// The taxiway parking list of an airport record: 0x003D in a 0x003C airport, 0x00AD in a
// 0x00AB airport.
//
//   list    offset  width  meaning
//           0x00    u16    0x003D or 0x00AD
//           0x02    i32    size of the list
//           0x06    u16    number of entries
//           0x08    -      the entries, one after the other
//
//   entry   0x00    u32    bits 0-5 name code, 8-11 type, 12-23 number, 24-31 airline codes
//           0x04    float  radius in metres
//           0x08    float  heading in degrees
//           0x1C    u32    longitude, packed
//           0x20    u32    latitude, packed
//           0x24    4 x n  the airline codes, 4 characters each padded with zero bytes
//                          (0x28 in an 0x00AD entry, which is 4 bytes longer)
//
// KTST's gate 1 (GATE_SMALL, radius 20 m, heading 90, BAW, AAL and UAL) is the 0x00AD entry
// 0x030018CA 41A00000 42B40000 ... 'BAW\0' 'AAL\0' 'UAL\0'. Types 1 to 11 make stands:
// 5 is a cargo ramp, 1 to 7 are ramps, 8 to 11 gates and docks.

#include "airfields/scenery/bgl/bgl_airport_data.hpp"
#include "airfields/scenery/bgl/bgl_record.hpp"

namespace kiv {

// Appends a stand for every usable entry of the list, named as bgl_stand_names.hpp says;
// entries with an unusable radius or position and names taken seven times are logged in
// the scan log and dropped, entries of other types dropped without a line.
void lf_decodeTaxiwayParking(const bgl::BglRecord& list, BglAirport& airport, BglAirportState& state);

} // namespace kiv
