#pragma once
// The name subrecord (0x0019) of an airport record:
//
//   offset  width        meaning
//   0       u16          0x0019
//   2       i32          size of the subrecord
//   6       size - 6     the name, padded with zero bytes; at most 45 bytes are read
//
// Files compiled by the Prepar3D v5 SDK hold UTF-8 ("Pista de aviaci\xC3\xB3n general"),
// older ones Windows-1252 ("Z\xFCrich"); the program keeps names as UTF-8.

#include "airfields/scenery/bgl/bgl_record.hpp"

#include <string>
#include <string_view>

namespace kiv {

// The name of a name subrecord as UTF-8. The length is min(low 16 bits of the size - 6,
// 45) bytes; trailing zero bytes are removed. A name that runs past the end of its
// subrecord or the file keeps the bytes read up to there, and the log says so.
std::string lf_decodeAirportNAME(const bgl::BglRecord& record);

// A name's bytes as UTF-8: kept as they are when they are valid UTF-8, otherwise read as
// Windows-1252; control characters are dropped either way.
std::string lf_bglTextAsUtf8(std::string_view bytes);

} // namespace kiv
