/*
 * Unpacks an airport ident by repeated division by 38. Digits come out last character first, so
 * each is put in front of the text.
 */
#include "airfields/scenery/bgl/bgl_ident.hpp"

#include "core/log.hpp"

#include <exception>
#include <fmt/format.h>

namespace kiv {

namespace {

constexpr std::uint32_t identBase = 38;
constexpr std::size_t identLength = 4;

char lf_identCharacter(std::uint32_t digit) {
    if (digit == 0) return ' ';
    if (digit >= 2 && digit <= 11) return static_cast<char>(digit + 46);
    return static_cast<char>(digit + 53);
}

} // namespace

DecodedIdent lf_decodeIdentifierOrRegionCode(std::uint32_t value) {
    DecodedIdent ident;
    try {
        // A value below the base gives no characters at all.
        std::uint32_t rest = value >> 5;
        if (rest >= identBase)
            for (; rest > 0; rest /= identBase)
                ident.text.insert(ident.text.begin(), lf_identCharacter(rest % identBase));
    } catch (const std::exception&) {
        gf_log(fmt::format("! Exception in {}", "lf_decodeIdentifierOrRegionCode"));
    }
    // Four characters need a shifted value from 54872 (38 cubed) to 2085135; larger ones give five
    // or six and are not valid.
    ident.valid = ident.text.size() == identLength && ident.text.find(' ') == std::string::npos;
    return ident;
}

} // namespace kiv
