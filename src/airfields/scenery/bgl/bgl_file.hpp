#pragma once
// A BGL file's header and section table, and the walk over the records of its airport
// sections.
//
//   header   offset  width  meaning
//            4       u32    header size; a file is read only when it is 0x38
//            20      u32    number of sections
//   section  56 + 20 i     one entry per section:
//            +0      u32    type; 3 is an airport section
//            +4      u32    flags; ((flags & 0x10000) | 0x40000) >> 14 is the size of the
//                           subsection entries, 16 or 20; only 16 is read
//            +12     u32    file offset of the subsection table, whose first entry holds
//                           the file offset of the section's records at +8
//
// KTST_TestAirport_v5.BGL: header size 0x38, 6 sections; the first, type 3 with flags 1,
// has its subsection table at 176, and that points at the airport record at 272.

#include "airfields/scenery/bgl/bgl_airport_data.hpp"
#include "airfields/scenery/bgl/bgl_record.hpp"

#include <string>
#include <string_view>

namespace kiv {

// True when the file holds a section of type 3 within a section table that ends before
// the end of the file. A file that cannot be read is false. The header size is not tested.
bool lf_bglHasAirportSection(std::string_view path);

// Walks the records from each airport section's first subsection to the end of the file
// (over the sections that follow as well) and reads every airport record with a valid
// ident. A record whose size would not move the walk on ends the walk of its section. A
// file whose header size is not 0x38 or that has fewer than 15 words gives nothing. Raises
// BglFormatError when a field lies outside its record or the file.
void lf_readBglAirports(const bgl::BglFile& file, const BglAirportHandlers& handlers);

// The work of one scan task: reads the whole file and its airports. A file that cannot be
// read gives nothing. A failure is logged with the path ("Exception in
// lf_toParkingPositions: {}") and raised again; the airports handed over before it stay.
void lf_toParkingPositions(const std::string& path, const BglAirportHandlers& handlers);

} // namespace kiv
