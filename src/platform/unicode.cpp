/*
 * Converts text between UTF-8, UTF-16 and Windows-1252 one code point at a time. Everything that
 * becomes UTF-8 goes through appendCodePoint, apart from ASCII runs in UTF-16 input, which are
 * copied directly. Both readers of UTF-8 share decodeUtf8At, so validation and conversion accept
 * the same input. The functions hold no shared state; the strict converters throw at the first bad
 * sequence.
 */
#include "platform/unicode.hpp"

namespace kiv::platform {

namespace {

// Writes one to four bytes, the lead byte carrying the length and each later byte six bits: U+20AC
// becomes E2 82 AC. The value is not checked here, so callers must pass neither a surrogate nor
// anything above U+10FFFF.
void appendCodePoint(char32_t cp, std::string& out) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

[[noreturn]] void invalidUtf16() {
    throw Utf8ConversionException(noUnicodeTranslation, "Invalid UTF-16 sequence found in input string.");
}

[[noreturn]] void invalidUtf8() {
    throw Utf8ConversionException(noUnicodeTranslation, "Invalid UTF-8 sequence found in input string.");
}

} // namespace

void appendUtf16AsUtf8(std::u16string_view text, std::string& out) {
    // Each UTF-16 unit yields at least one byte, so this is a lower bound that fits pure ASCII
    // exactly; other text may make the string grow.
    out.reserve(out.size() + text.size());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        // Runs of ASCII, the bulk of every configuration file, go through without decoding.
        while (i < n && text[i] < 0x80) out += static_cast<char>(text[i++]);
        // The ASCII run may have reached the end, and reading text[i] below would then pass it.
        if (i == n) break;
        const char16_t unit = text[i++];
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            // The test for the end comes first, so that a high surrogate in last place is rejected
            // without reading past the text.
            if (i == n || text[i] < 0xDC00 || text[i] > 0xDFFF) invalidUtf16();
            // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // U+1F600.
            const char32_t cp = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (text[i++] - 0xDC00);
            appendCodePoint(cp, out);
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            invalidUtf16();
        } else {
            appendCodePoint(unit, out);
        }
    }
}

std::string utf16ToUtf8(std::u16string_view text) {
    std::string out;
    appendUtf16AsUtf8(text, out);
    return out;
}

namespace {

// The code point of the UTF-8 sequence at `i`, and its length in bytes; false for a broken
// sequence, an overlong form, a surrogate or a value beyond U+10FFFF.
bool decodeUtf8At(std::string_view text, std::size_t i, char32_t& cp, std::size_t& length) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
        cp = lead;
        length = 1;
        return true;
    }
    // C0 and C1 could only start overlong forms, so they are refused here and two-byte results
    // need no later check.
    if (lead >= 0xC2 && lead <= 0xDF) {
        cp = lead & 0x1F;
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        cp = lead & 0x0F;
        length = 3;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        cp = lead & 0x07;
        length = 4;
    } else {
        return false;
    }
    // Has to precede the loop, which reads length - 1 bytes after the lead without checking the
    // end.
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80) return false;
        cp = (cp << 6) | (next & 0x3F);
    }
    // Catches what the lead byte alone cannot: E0 80 80 decodes to 0 and is overlong, and ED A0 80
    // decodes to the surrogate D800.
    return !((length == 3 && cp < 0x800) || (length == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
             (cp >= 0xD800 && cp <= 0xDFFF));
}

// Windows-1252 bytes 0x80 to 0x9F; 0 where the code page leaves a byte undefined.
constexpr char16_t windows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

} // namespace

std::u16string utf8ToUtf16(std::string_view text) {
    std::u16string out;
    // No code point needs more UTF-16 units than it has UTF-8 bytes, so the string never outgrows
    // this.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        std::size_t length = 0;
        if (!decodeUtf8At(text, i, cp, length)) invalidUtf8();
        if (cp >= 0x10000) {
            // The reverse of the pair decoding: U+1F600 leaves 0xF600, whose upper bits give D83D
            // and lower ten bits DE00.
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
        i += length;
    }
    return out;
}

bool isValidUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        std::size_t length = 0;
        if (!decodeUtf8At(text, i, cp, length)) return false;
        i += length;
    }
    return true;
}

std::string windows1252ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // From 0xA0 upwards the byte equals its code point; only 0x80 to 0x9F need the table,
        // where 0x80 becomes U+20AC.
        if (byte < 0x80 || byte >= 0xA0)
            appendCodePoint(byte, out);
        else if (windows1252High[byte - 0x80] != 0)
            appendCodePoint(windows1252High[byte - 0x80], out);
    }
    return out;
}

} // namespace kiv::platform
