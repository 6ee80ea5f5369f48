#pragma once
// Every reply of the RealTraffic service is read into a JSON value here, with bounds on
// what the value may hold. A reply is at most tens of MB of text (rt_api_client.hpp), but
// the JSON library's values take many times the bytes of their text: 30 MB of "[0,0,0,...]"
// would take half a gigabyte. The bounds lie far above any real reply:
//   - the largest real replies hold about 8,000 values (a live reply of 165 rows of 48
//     items); a history reply of five snapshots of 1,000 rows each, more than the widest
//     query box (200 nm across) holds over the busiest airspace, holds about 250,000;
//   - the longest real text is a weather report of a few hundred characters.
// At the bounds a value takes at most some 60 MB, so the readers can parse at the same
// time without exhausting the memory.

#include <cstddef>
#include <string_view>

#include <nlohmann/json.hpp>

namespace kiv {

inline constexpr std::size_t maximumReplyValues = 500000;
inline constexpr std::size_t maximumReplyText_chars = 65536;

// The reply as a JSON value. Raises the JSON library's parse error for a text that is no
// JSON, and std::length_error ("the reply holds more than 500000 values", "the reply holds
// a text of more than 65536 characters") for a reply beyond the bounds: every value
// (object, array, text, number, true, false, null) counts as one, and a key is a text. The
// readers report either failure as a reply that could not be read.
nlohmann::json gf_parseRtReply(std::string_view body);

} // namespace kiv
