#include "platform/unicode.hpp"

namespace kiv::platform {

namespace {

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
    out.reserve(out.size() + text.size());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        // Runs of ASCII, the bulk of every configuration file, go through without decoding.
        while (i < n && text[i] < 0x80) out += static_cast<char>(text[i++]);
        if (i == n) break;
        const char16_t unit = text[i++];
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (i == n || text[i] < 0xDC00 || text[i] > 0xDFFF) invalidUtf16();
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

std::u16string utf8ToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const auto lead = static_cast<unsigned char>(text[i]);
        char32_t cp = 0;
        std::size_t length = 0;
        if (lead < 0x80) {
            out += static_cast<char16_t>(lead);
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            cp = lead & 0x1F;
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            cp = lead & 0x0F;
            length = 3;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            cp = lead & 0x07;
            length = 4;
        } else {
            invalidUtf8();
        }
        if (i + length > n) invalidUtf8();
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) invalidUtf8();
            cp = (cp << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and values beyond U+10FFFF are invalid.
        if ((length == 3 && cp < 0x800) || (length == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            invalidUtf8();
        if (cp >= 0x10000) {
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

} // namespace kiv::platform
