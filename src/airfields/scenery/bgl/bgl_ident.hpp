#pragma once
// The ident of an airport record: the u32 at +0x28, shifted right by 5 bits and written in
// base 38, most significant digit first. Digit 0 is a blank (no valid ident holds one),
// 2 to 11 are '0' to '9', and 1 and 12 to 37 are the characters digit + 53 (12 is 'A',
// 37 is 'Z'). KTST is stored as 0x0263DFE1: 0x0263DFE1 >> 5 = 1253119 = 22, 31, 30, 31 in base 38.

#include <cstdint>
#include <string>

namespace kiv {

struct DecodedIdent {
    std::string text;
    bool valid = false;  // exactly four characters, none of them a blank
};

DecodedIdent lf_decodeIdentifierOrRegionCode(std::uint32_t value);

} // namespace kiv
