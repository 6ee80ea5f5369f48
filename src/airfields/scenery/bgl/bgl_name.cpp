/*
 * Reads an airport name from its subrecord, strips the zero padding and converts the rest to UTF-8
 * without control characters.
 */
#include "airfields/scenery/bgl/bgl_name.hpp"

#include "core/log.hpp"
#include "platform/unicode.hpp"

#include <algorithm>
#include <cstdint>

namespace kiv {

namespace {

constexpr std::uint32_t nameOffset = 6;
constexpr std::int32_t maxNameLength = 45;

bool isControlByte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

} // namespace

std::string lf_bglTextAsUtf8(std::string_view bytes) {
    std::string text = platform::isValidUtf8(bytes) ? std::string(bytes) : platform::windows1252ToUtf8(bytes);
    // Bytes of a multi-byte UTF-8 character are all 0x80 or above, so this cannot cut one apart.
    std::erase_if(text, isControlByte);
    return text;
}

std::string lf_decodeAirportNAME(const bgl::BglRecord& record) {
    const auto size16 = static_cast<std::int32_t>(static_cast<std::uint32_t>(record.size()) & 0xFFFF);
    // A size of 20 gives 14 bytes, and a size of 60 is cut from 54 to 45.
    const std::int32_t length = std::min(size16 - static_cast<std::int32_t>(nameOffset), maxNameLength);
    // A negative length must not reach the cast to size_t below.
    if (length <= 0) return {};
    std::string_view bytes = record.bytes(nameOffset, static_cast<std::size_t>(length));
    if (bytes.size() < static_cast<std::size_t>(length)) gf_log("lf_decodeAirportNAMEEXCEPTION");
    while (!bytes.empty() && bytes.back() == '\0') bytes.remove_suffix(1);
    return lf_bglTextAsUtf8(bytes);
}

} // namespace kiv
